#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/ScopedTimer.h"
#include "toolkit/InvisibleButton.h"
#include "toolkit/MyConstrainer.h"
#include "toolkit/MyImage.h"
#include "toolkit/MyResizableCorner.h"
#include "toolkit/PolledParameterAttachment.h"
#include "views/AdvancedView.h"
#include "views/BasicView.h"
#include "views/EditorSizing.h"
#include "views/VortelleBypassPopup.h"

#include <memory>
#include <optional>

class GranularEffectAudioProcessor;

// The plug-in window. It shows the basic view's 3728 x 5060 design scaled by one transform of
// width / 3728, resizes only through its own corner at the design's aspect ratio (showing a
// still picture while the corner is dragged), keeps its size in the processor and its scale in
// the settings file, answers the undo and redo keys, and covers itself with the bypass screen
// while the plug-in is bypassed.
class GranularEffectAudioProcessorEditor : public juce::AudioProcessorEditor,
                                           public juce::KeyListener,
                                           public juce::ChangeListener
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "PLUGIN EDITOR" };

public:
    explicit GranularEffectAudioProcessorEditor (GranularEffectAudioProcessor& processor);
    ~GranularEffectAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics&) override {}
    void focusGained (FocusChangeType) override {}
    void resized() override;
    int getControlParameterIndex (juce::Component& c) override;

    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The height of the user area of the display that holds `screenArea`; none without one.
    static std::optional<int> userAreaHeightFor (juce::Rectangle<int> screenArea);

    // What the window's size limits are at this moment (from the display under it).
    EditorSizing currentSizing() const;

private:
    void applySizeLimits();
    void startCornerResize();
    void endCornerResize();
    void followBypass (float value);

    GranularEffectAudioProcessor& processor;

public:
    BasicView basicView;
    // Built with every window and kept current on every profile change, but not shown: nothing
    // in the window switches the view mode away from the basic view.
    AdvancedView advancedView;
    const int viewMode = 0;
    const int designWidth = EditorSizing::designWidth;
    const int designHeight = EditorSizing::designHeight;
    MyConstrainer constrainer;
    MyResizableCorner resizeCorner { this, &constrainer, basicView.getViewGlob() };
    MyImage resizeSnapshot { juce::Image() };
    InvisibleButton bypassButton;
    VortelleBypassPopup bypassScreen;

private:
    std::unique_ptr<PolledParameterAttachment> bypassAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GranularEffectAudioProcessorEditor)
};
