#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/ui/harness/HarnessContext.h"
#include "tests/ui/harness/HarnessProbe.h"

// The harness's own panel: a themed background, a toggle bound to "pingpong", a strip bound to
// "Wet Mix" and a text field, at fixed places of the 3728 x 5060 design box. Clicks, drags and
// typing on it show that the rig's coordinates, pointer and keys reach the processor.
class ThemeTestPanel : public juce::Component,
                       public HarnessProbe,
                       private ThemeChangeListener,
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
    // The theme's slider plate and up-down arrow from the view context's assets.
    static inline const juce::Rectangle<int> plateArea { 400, 3800, 932, 224 };
    static inline const juce::Rectangle<int> arrowArea { 1532, 3883, 91, 58 };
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
    void onThemeChange() override;
    void timerCallback() override;
    void setStripFromX (float x);
    void applyThemeToTextField();

    HarnessContext& context;
    juce::AudioParameterBool& toggleParameter;
    MPF& stripParameter;
    juce::TextEditor textField;
    std::unique_ptr<juce::Drawable> arrow;
    bool draggingStrip = false;
    bool shownToggle = false;
    float shownStrip = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (ThemeTestPanel)
};
