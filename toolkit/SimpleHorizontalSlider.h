#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ScopedTimer.h"
#include "toolkit/ControlParameter.h"
#include "toolkit/ParameterLockAndHelp.h"
#include "toolkit/PolledSliderAttachment.h"

#include <functional>
#include <optional>

class MPF;
class ViewGlob;

// A horizontal slider over one parameter, drawn as a rounded track with a thick value line and
// a round handle. Horizontal drags move the value relative to where the press began; while held
// it hands its value text to onValueText and tells onGestureEnd at the release.
class SimpleHorizontalSlider : public juce::Slider,
                               public ParameterLockAndHelp,
                               public ControlParameter
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "simple hori" };

public:
    SimpleHorizontalSlider (MPF& parameter, ViewGlob& viewGlob);
    ~SimpleHorizontalSlider() override;

    std::function<void (juce::String)> onValueText;
    std::function<void()> onGestureEnd;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::String getEduTooltipTitle() override;
    juce::String getEduTooltipNote() override { return {}; }

    int getControlParameterID() const override;

private:
    void tellValueText();

    MPF& mpf;
    ViewGlob& viewGlob;
    PolledSliderAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleHorizontalSlider)
};
