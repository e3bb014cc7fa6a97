#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/ClockListener.h"
#include "toolkit/ModeSpecificPNGSequence.h"
#include "toolkit/ParameterLockAndHelp.h"
#include "toolkit/PolledSliderAttachment.h"

#include <functional>

class MPF;
class ViewGlob;

// A big rotary knob: the profile's frame animation as its face, a value ring and a position dot
// around it. Vertical drags and the wheel change it; a double-click or an Alt-click returns it
// to the parameter's default. While touched it reports its value text and its face flickers;
// the end of a touch is reported once: at mouse up, or about 320 ms after the last wheel step.
class AnimatedKnob : public juce::Slider,
                     public ParameterLockAndHelp,
                     private ClockListener
{
public:
    // How long a wheel touch outlives its last step.
    static constexpr double wheelTouchMs = 320.0;

    AnimatedKnob (MPF& parameter, ViewGlob& viewGlob, const juce::File& framesFolder,
                  std::function<void (juce::String)> onValueText, std::function<void()> onGestureEnd);
    ~AnimatedKnob() override;

    // Takes the parameter's quantisation interval (when useQuantization) and its current
    // default as the double-click value.
    void refresh();

    // Cleared by a view for a knob that must keep the interval its first refresh gave it.
    bool useQuantization = true;

    bool isTouched() const noexcept { return touched; }
    ModeSpecificPNGSequence& getFrameSequence() noexcept { return frameSequence; }

    // The ring's opacity for a value: it fades in over the first 5 % of travel from its start
    // (0 for a unipolar parameter, the middle for a bipolar one).
    static float ringAlpha (float value, bool bipolar) noexcept;
    // The face's opacity while touched, at a time in seconds since the knob was built and a
    // random draw 0..1: a slow shimmer between 0.6 and 1, blanked on about one draw in a thousand.
    static float flickerOpacity (double seconds, double randomDraw) noexcept;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::String getEduTooltipTitle() override { return {}; }
    juce::String getEduTooltipNote() override;

private:
    bool clockTicked() override;
    void listenToClock (bool shouldListen);
    // Ends a wheel touch that has had no step for wheelTouchMs; true when it ended.
    bool endWheelTouchIfIdle();
    juce::Rectangle<float> squareBounds() const;

    MPF& mpf;
    ViewGlob& viewGlob;
    ModeSpecificPNGSequence frameSequence;
    PolledSliderAttachment attachment;
    std::function<void (juce::String)> onValueText;
    std::function<void()> onGestureEnd;
    bool touched = false;
    bool mouseHeld = false;
    bool listeningToClock = false;
    double lastWheelTime = 0.0;
    double creationTime = 0.0;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnimatedKnob)
};
