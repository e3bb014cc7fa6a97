#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ScopedTimer.h"
#include "toolkit/EduTooltipClient.h"

#include <functional>
#include <memory>
#include <optional>

// An on/off button drawn with one drawable for each state, fitted into its bounds. A click
// flips it and tells onToggle; setState changes it quietly.
class DrawableToggle : public juce::Component, public EduTooltipClient
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "a drawable toggle" };

public:
    DrawableToggle (std::unique_ptr<juce::Drawable> onDrawable, std::unique_ptr<juce::Drawable> offDrawable);
    ~DrawableToggle() override;

    // Shows the state without calling onToggle.
    void setState (bool on);

    juce::String getEduTooltipTitle() override { return eduTitle; }
    juce::String getEduTooltipDescription() override { return eduDescription; }
    juce::String getEduTooltipNote() override { return {}; }

    void resized() override;

    // Told the new state after a click.
    std::function<void (bool newState)> onToggle;
    juce::String eduTitle;
    juce::String eduDescription;
    // Public so that an owner can give it other pictures (setImages).
    juce::DrawableButton button { "toggle", juce::DrawableButton::ImageFitted };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawableToggle)
};
