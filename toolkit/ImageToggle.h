#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ScopedTimer.h"
#include "toolkit/EduTooltipClient.h"
#include "toolkit/PolledParameterAttachment.h"

#include <functional>
#include <optional>

// An on/off switch bound to a boolean parameter, drawn as one of two pictures stretched over
// its bounds. A click flips it and writes the parameter as one gesture (or hands it to
// onUserSwitch); a change of the parameter from anywhere else (host, undo, a profile) flips it.
class ImageToggle : public juce::ToggleButton, public EduTooltipClient
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "an image toggle" };

public:
    ImageToggle (juce::Image onImage, juce::Image offImage, juce::AudioParameterBool& parameter);
    ~ImageToggle() override;

    juce::String getEduTooltipTitle() override { return eduTitle; }
    juce::String getEduTooltipDescription() override { return eduDescription; }
    juce::String getEduTooltipNote() override { return {}; }

    // The owner swaps them for the theme and repaints.
    juce::Image onImage;
    juce::Image offImage;

    // When set, a click of the user's hands the new state here instead of writing the
    // parameter: the owner writes it (writeParameter) together with what the switch also does.
    // A change from anywhere else never reaches it.
    std::function<void (bool on)> onUserSwitch;
    // Writes the parameter as one gesture, as a click does.
    void writeParameter (bool on);

private:
    PolledParameterAttachment attachment;
    bool applyingParameter = false;

public:
    juce::String eduTitle;
    juce::String eduDescription;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    using juce::ToggleButton::clicked;
    void clicked() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageToggle)
};
