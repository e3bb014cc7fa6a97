#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The harness's top-level window: shows one component laid out in its design box, scaled by a
// single transform so that the design width fills `pixelWidth`. The client area starts at the
// window's origin (native title bar, so nothing of ours is drawn above the content).
class HarnessWindow : public juce::DocumentWindow
{
public:
    HarnessWindow (const juce::String& title, std::unique_ptr<juce::Component> content,
                   int designWidth, int designHeight, int pixelWidth);
    // Shows a component at its own size, unscaled, the window following it when it resizes
    // itself (the plug-in's editor, whose design is `designWidth` wide).
    struct FollowContentSize {};
    HarnessWindow (const juce::String& title, std::unique_ptr<juce::Component> content, int designWidth, FollowContentSize);
    ~HarnessWindow() override;

    // Pixels per design unit.
    float getScale() const;
    juce::Component& getShownComponent() { return *shown; }

    // Called once, on the message thread, after the content has been painted for the first
    // time: the window is then on the screen.
    std::function<void()> onFirstPaint;
    std::function<void()> onCloseRequested;

    void closeButtonPressed() override;

private:
    class ScaledHolder;

    std::unique_ptr<juce::Component> shown;
    float scale = 1.0f;
    int followedDesignWidth = 0;

    JUCE_DECLARE_NON_COPYABLE (HarnessWindow)
};
