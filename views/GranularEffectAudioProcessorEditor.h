#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/ScopedTimer.h"
#include "preset_library/PresetBrowserComponent.h"
#include "preset_library/PresetManager.h"
#include "toolkit/InvisibleButton.h"
#include "toolkit/MyConstrainer.h"
#include "toolkit/MyImage.h"
#include "toolkit/MyResizableCorner.h"
#include "toolkit/PolledParameterAttachment.h"
#include "toolkit/QueuedWindowInput.h"
#include "views/AdvancedView.h"
#include "views/BasicView.h"
#include "views/EditorSizing.h"
#include "views/VortelleBypassPopup.h"

#include <memory>
#include <optional>

class GranularEffectAudioProcessor;

// The plug-in window. It shows the basic view's design box scaled by one transform of
// width / design width, resizes only through its own corner at the design's aspect ratio (showing a
// still picture while the corner is dragged), keeps its size in the processor and its scale in
// the settings file, answers the undo and redo keys, and covers itself with the bypass screen
// while the plug-in is bypassed. The preset bar drives the preset library: its browser panel
// opens over a dark veil, and every library load started from the panel or the bar's arrows is
// one undo step.
class GranularEffectAudioProcessorEditor : public juce::AudioProcessorEditor,
                                           public juce::KeyListener,
                                           public juce::ComponentListener,
                                           public juce::ChangeListener,
                                           public plain_preset_manager::presets::PresetManager::Listener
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
    void componentVisibilityChanged (juce::Component& c) override;
    void currentPresetChanged (const plain_preset_manager::presets::PresetInfo* preset) override;

    void showBrowser (bool show);

    // Black, opaque; the window shows it at 60 % over everything but the browser panel.
    class PresetBrowserBackdrop : public juce::Component
    {
    public:
        PresetBrowserBackdrop() { setOpaque (true); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
        void mouseDown (const juce::MouseEvent&) override
        {
            if (onClick != nullptr)
                onClick();
        }

        std::function<void()> onClick;
    };

    // The design box scaled to fit a window of this size whole and centred in it; none for a
    // window without a size.
    static std::optional<juce::AffineTransform> viewTransformFor (int width, int height);

    static constexpr int browserWidth = 1200;
    static constexpr int browserHeight = 1310;
    // The browser panel's box centred in a window of this size, 18.5 % larger than the largest
    // box that fits inside margins of 24 and 48; none when the window leaves no room at all.
    static std::optional<juce::AffineTransform> browserTransformFor (int width, int height);

    // The height of the user area of the display that holds `screenArea`; none without one.
    static std::optional<int> userAreaHeightFor (juce::Rectangle<int> screenArea);

    // What the window's size limits are at this moment: the window, with the frame round it
    // (the Standalone's title bar, a system frame), stays on the usable area of the display
    // under it, measured from where its top is; before it is shown, the display's height less
    // 20. In this window's units, which a host's display scale makes larger on screen.
    EditorSizing currentSizing() const;

    // A host's display scale: the limits are taken again in the new units.
    void setScaleFactor (float newScale) override;
    void parentHierarchyChanged() override;

    // Shrinks a shown window that reaches past the display's usable area and, when the window
    // is the plug-in's own (the Standalone's), moves it back onto that area.
    void keepOnDisplay();

private:
    void applySizeLimits();
    // Screen pixels per unit of this window (1 without a display scale).
    float screenScale() const;
    void startCornerResize();
    void endCornerResize();
    void followBypass (float value);
    void closeBrowser();
    void stepPreset (bool forward);
    void stashBeforeLoad();
    void recordLoad (const plain_preset_manager::presets::PresetInfo& preset);
    juce::String packNameOf (const plain_preset_manager::presets::PresetInfo& preset) const;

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
    plain_preset_manager::presets::PresetManager& presetManager;
    PresetBrowserBackdrop browserBackdrop;
    plain_preset_manager::gui::presets::PresetBrowserComponent presetBrowser;
    VortelleBypassPopup bypassScreen;

private:
    std::unique_ptr<PolledParameterAttachment> bypassAttachment;
    // Clicks that X11 read during a paint take effect without waiting for more input.
    QueuedWindowInput queuedInput { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GranularEffectAudioProcessorEditor)
};
