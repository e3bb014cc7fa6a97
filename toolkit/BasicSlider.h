#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/ControlParameter.h"
#include "toolkit/ModUX_Listener.h"
#include "toolkit/ParameterLockAndHelp.h"
#include "toolkit/PolledSliderAttachment.h"
#include "toolkit/ScaledPicture.h"
#include "toolkit/ThemeChangeListener.h"

#include <memory>

class MPF;

// A value field: the parameter's value text, its upper-case name and an up/down arrow in one
// centred row, changed by dragging vertically (or the wheel) anywhere on it. Dropping a
// modulation source on it routes that source onto the parameter.
//
// A host change of the parameter (from any thread) reaches the text through the attachment's
// message-thread poller, within one poll period, and never after the field is gone.
class BasicSlider : public juce::Component,
                    public ModUX_Listener,
                    public ParameterLockAndHelp,
                    public ControlParameter,
                    private juce::Slider::Listener,
                    private ThemeChangeListener
{
public:
    // Takes the mouse like any juce::Slider; its owner draws.
    class ValueOnlySlider : public juce::Slider
    {
    public:
        void paint (juce::Graphics&) override {}
    };

    BasicSlider (MPF& parameter, ViewGlob& viewGlob, juce::String name);
    ~BasicSlider() override;

    // The styled look: the theme's background picture and no frame. Shown from the next repaint.
    void setToFancyMode() { fancyMode = true; }
    bool isFancyMode() const noexcept { return fancyMode; }

    const juce::String& getValueText() const noexcept { return valueText; }
    juce::Slider& getSlider() noexcept { return slider; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::String getEduTooltipTitle() override { return {}; }
    juce::String getEduTooltipNote() override { return {}; }

    int getControlParameterID() const override;

    void dragging (int, juce::Point<int>) override {}
    void dropped (int sourceId, juce::Point<int> screenPosition) override;

private:
    void sliderValueChanged (juce::Slider*) override { updateValueText(); }
    void onThemeChange() override;
    void updateValueText();

    MPF& mpf;
    ValueOnlySlider slider;
    juce::String name;
    juce::String valueText;
    PolledSliderAttachment attachment;
    bool fancyMode = false;
    // Scaled once to the field's size: every field shares one decode of the theme's picture.
    ScaledPicture background;
    std::unique_ptr<juce::Drawable> arrowDrawable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasicSlider)
};
