#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/ui/harness/HarnessContext.h"
#include "tests/ui/harness/HarnessProbe.h"

// The harness's own panel: a themed background, a toggle bound to "pingpong", a strip bound to
// "Wet Mix" and a text field, at fixed places of the 3728 x 5060 design box. Clicks, drags and
// typing on it show that the rig's coordinates, pointer and keys reach the processor.
class ThemeTestPanel : public juce::Component,
                       public HarnessProbe,
                       private juce::Timer
{
public:
    static constexpr int designWidth = 3728;
    static constexpr int designHeight = 5060;

    static inline const juce::Colour darkBackground { 24, 26, 31 };
    static inline const juce::Colour lightBackground { 232, 233, 237 };
    static inline const juce::Colour toggleOnColour { 255, 126, 178 };

    static inline const juce::Rectangle<int> toggleArea { 400, 600, 1200, 1200 };
    static inline const juce::Rectangle<int> stripArea { 400, 2200, 2928, 400 };
    static inline const juce::Rectangle<int> textArea { 400, 3000, 2928, 400 };
    // Left bare: a sample here shows the background alone.
    static inline const juce::Rectangle<int> backgroundProbeArea { 2000, 600, 1328, 1200 };

    explicit ThemeTestPanel (HarnessContext&);
    ~ThemeTestPanel() override;

    juce::Colour getBackgroundColour() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    std::optional<juce::String> probe (const juce::String& key, const juce::String& arguments) override;

private:
    void timerCallback() override;
    void setStripFromX (float x);
    void applyThemeToTextField();

    HarnessContext& context;
    juce::AudioParameterBool& toggleParameter;
    MPF& stripParameter;
    juce::TextEditor textField;
    bool draggingStrip = false;
    bool shownToggle = false;
    float shownStrip = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (ThemeTestPanel)
};
