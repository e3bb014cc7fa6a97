#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ScopedTimer.h"
#include "toolkit/ControlParameter.h"
#include "toolkit/ParameterLockAndHelp.h"
#include "toolkit/PolledParameterAttachment.h"

#include <atomic>
#include <functional>
#include <optional>

class MPF;
class ViewGlob;

// A range slider over a low and a high parameter (the band-split cut-offs) that keeps them at
// least minimumGap apart. A press picks the nearer end within a quarter of the width (the high
// end on a tie); dragging moves it by half the relative mouse travel, or, with Command held,
// by a step that grows with the square of the mouse's speed.
//
// The shown pair is clamped to the gap; the parameters keep whatever a host sets. Host changes
// arrive on any thread and reach the shown pair through the attachments' message-thread poller.
class BiParameterHorizontalSlider : public juce::Component,
                                    public ParameterLockAndHelp,
                                    public ControlParameter
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "bi slider" };

public:
    static constexpr float minimumGap = 0.05f;
    enum DragTarget { dragLow = 0, dragHigh = 1, dragNothing = 2 };

    BiParameterHorizontalSlider (MPF& low, MPF& high, ViewGlob& viewGlob);
    ~BiParameterHorizontalSlider() override;

    std::function<void (juce::String)> onValueText;
    std::function<void()> onGestureEnd;

    // Milliseconds; the drag speed is measured with it. Replaceable, for tests.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    float getLowValue() const noexcept { return lowValue.load (std::memory_order_relaxed); }
    float getHighValue() const noexcept { return highValue.load (std::memory_order_relaxed); }
    int getDragTarget() const noexcept { return dragTarget; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::String getEduTooltipTitle() override { return "DRY/WET BANDSPLIT"; }
    juce::String getEduTooltipDescription() override
    {
        return "Limit the frequency range of the processed signal and replace the rest with dry signal";
    }
    juce::String getEduTooltipNote() override { return {}; }

    int getControlParameterID() const override;

private:
    void showLow (float value);
    void showHigh (float value);
    void updateText();
    // Ends the gesture of the edge being dragged, if any.
    void endDragGesture();

    MPF& lowMpf;
    MPF& highMpf;
    ViewGlob& viewGlob;
    std::atomic<float> lowValue { 0.0f };
    std::atomic<float> highValue { 1.0f };
    PolledParameterAttachment lowAttachment;
    PolledParameterAttachment highAttachment;
    double dragStartX = 0.0;
    double dragStartValue = 0.0;
    double dragValue = 0.0;
    double lastDragX = 0.0;
    double lastDragTime = 0.0;
    int dragTarget = dragNothing;
    double dragFactor = 0.5;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BiParameterHorizontalSlider)
};
