#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class ViewGlob;

// The screen over the whole window while the plug-in is bypassed. It draws in window pixels, in
// an 800 x 400 design box scaled to fit. A press anywhere but on the version text calls onClick
// at once; a press and release on the version text opens the downloads page.
class VortelleBypassPopup : public juce::Component
{
public:
    explicit VortelleBypassPopup (ViewGlob& viewGlob);
    ~VortelleBypassPopup() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    // Where the version text is drawn and answers the mouse, in local pixels.
    juce::Rectangle<float> getVersionBounds() const;

    // The text under the title's rule, for tests and accessibility.
    static juce::String versionText();

    std::function<void()> onClick;

private:
    float getScale() const;
    bool isInVersionBox (juce::Point<float> position) const;

    bool versionHighlighted = false;
    bool versionPressed = false;
    juce::Image logoImage;
    std::unique_ptr<juce::Drawable> mouseIcon;
    juce::Font titleFont;
    juce::Font hintFont;
    juce::Font versionFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VortelleBypassPopup)
};
