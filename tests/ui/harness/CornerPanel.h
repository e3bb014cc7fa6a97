#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/ui/harness/HarnessContext.h"
#include "tests/ui/harness/HarnessProbe.h"
#include "toolkit/MyConstrainer.h"
#include "toolkit/MyResizableCorner.h"

// A stand-in for the editor window inside a panel shown at one window pixel per unit, with the
// resize corner at its bottom-right and the editor's fixed aspect ratio and limits.
class CornerPanel : public juce::Component, public HarnessProbe, private juce::ComponentListener
{
public:
    static constexpr int designWidth = 1000;
    static constexpr int designHeight = 1000;
    static constexpr double aspectRatio = 3728.0 / 5060.0;
    static constexpr int cornerSize = 40;
    static inline const juce::Rectangle<int> startBounds { 20, 20, 369, 500 };

    explicit CornerPanel (HarnessContext&);
    ~CornerPanel() override;

    void paint (juce::Graphics&) override;

    std::optional<juce::String> probe (const juce::String& key, const juce::String& arguments) override;

private:
    class Window : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;
    };

    void componentMovedOrResized (juce::Component&, bool, bool) override;

    Window window;
    MyConstrainer constrainer;
    MyResizableCorner corner;
    int resizesStarted = 0, resizesEnded = 0;

    JUCE_DECLARE_NON_COPYABLE (CornerPanel)
};
