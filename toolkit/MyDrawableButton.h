#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/EduTooltipClient.h"

#include <functional>
#include <memory>

// An icon that acts on mouse down: one drawable fitted and centred in its bounds.
class MyDrawableButton : public juce::Component, public EduTooltipClient
{
public:
    explicit MyDrawableButton (std::unique_ptr<juce::Drawable> drawable);
    ~MyDrawableButton() override;

    juce::String getEduTooltipTitle() override { return eduTitle; }
    juce::String getEduTooltipDescription() override { return eduDescription; }
    juce::String getEduTooltipNote() override { return {}; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;

    std::function<void()> onClick;

    // The shown icon, for an owner that recolours it (a theme change); repaint afterwards.
    juce::Drawable* getDrawable() const noexcept { return drawable.get(); }

private:
    std::unique_ptr<juce::Drawable> drawable;

public:
    juce::String eduTitle;
    juce::String eduDescription;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyDrawableButton)
};
