#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/DesignSize.h"
#include "core/ScopedTimer.h"
#include "toolkit/DrawableToggle.h"
#include "toolkit/EduTooltips.h"
#include "toolkit/ImageToggle.h"
#include "toolkit/ModeSpecificImage.h"
#include "toolkit/SimplePopupCreator.h"
#include "toolkit/StaticOverlay.h"
#include "toolkit/MyDrawableButton.h"
#include "toolkit/MyImage.h"
#include "toolkit/MyLabel.h"
#include "toolkit/ThemeChangeListener.h"
#include "toolkit/PictureWorker.h"
#include "toolkit/ThemeSpecificImage.h"
#include "toolkit/ViewGlob.h"
#include "toolkit/AnimatedKnobWName.h"
#include "toolkit/BiParameterHorizontalSlider.h"
#include "toolkit/SimpleHorizontalSlider.h"
#include "toolkit/SimpleHorizontalSliderWName.h"
#include "views/CompletePresetView.h"
#include "views/ModesPopup.h"
#include "views/FormulaEditor.h"
#include "views/FormulaEditorWKnobs.h"
#include "views/GraphPresetBrowserPopup.h"
#include "views/SettingsPopup.h"
#include "views/XYWaveformVisualizer.h"
#include "views/SimplePresetView.h"
#include "views/TempPresetPopup.h"
#include "views/TimeWarpManagementIcons.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

class GranularEffectAudioProcessor;
class MPF;

// Everything the user sees in the plug-in window, laid out on the fixed design box (DesignSize)
// that the editor scales: the top bar (logo, preset bar, lock, dice, gear), the time-warp graph,
// the WARP and PROFILE sections and the bottom sliders, with the lock overlay and the settings
// popup.
class BasicView : public juce::Component, public ThemeChangeListener
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "BASIC VIEW" };

public:
    static constexpr int designWidth = DesignSize::width;
    static constexpr int designHeight = DesignSize::height;

    explicit BasicView (GranularEffectAudioProcessor& processor);
    ~BasicView() override;

    ViewGlob& getViewGlob() noexcept { return viewGlob; }

    // Follows a profile change: the context's mode, the knobs, the layout.
    void modeChanged();
    void setShowTooltips (bool on);
    void setShowWaveformVisualizers (bool on);
    int getControlParameterIndex (juce::Component& c);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void onThemeChange() override;
    // The window shows the theme's ground from the moment it is mapped.
    void parentHierarchyChanged() override;

    // The knobs' display names, in the order of their slots.
    static const juce::StringArray& knobNames();

    // Where every part lies on the design box, by name. The profile and the settings popups are
    // as high as their rows (0 here). The editor's bypass button lies over the maker's logo mark.
    struct DesignRectangles
    {
        juce::Rectangle<int> topBar, productLogo, presetBar, presetPopup, gear, dice, lockToggle;
        juce::Rectangle<int> graphPanel, graphFraming, makerLogoMark;
        juce::Rectangle<int> leftColumn, graphShapePopup, warpLabel, leftHeader, pitchSnapToggle, pingPongToggle;
        juce::Rectangle<int> rightColumn, rightHeader, profileLabel, profileBar, profilePopup;
        // In the order of knobNames().
        std::array<juce::Rectangle<int>, 8> knobs;
        juce::Rectangle<int> bottomBar, mixRow, bandRow, outRow;
        juce::Rectangle<int> lockOverlay, settingsPopup;
    };
    static const DesignRectangles& designRectangles();

private:
    GranularEffectAudioProcessor& processor;

public:
    ViewGlob viewGlob;
    // Decodes the largest pictures; declared before every picture that uses it, so it ends after them.
    PictureWorker pictureWorker;

    FormulaEditor graphEditor;
    FormulaEditorWKnobs graphPanel;
    XYWaveformVisualizer dryDisplay;
    XYWaveformVisualizer wetDisplay;
    ThemeSpecificImage graphFramingImage;
    TimeWarpManagementIcons graphToolbar;
    GraphPresetBrowserPopup graphShapePopup;
    std::vector<std::unique_ptr<AnimatedKnobWName>> knobs;
    ModesPopup profilePopup;
    SimplePresetView profileBar;
    TempPresetPopup presetPopup;
    CompletePresetView presetBar;
    ThemeSpecificImage productLogo;
    ThemeSpecificImage makerLogoMark;
    SimpleHorizontalSlider mixSlider;
    SimpleHorizontalSlider outSlider;
    BiParameterHorizontalSlider bandSlider;
    SimpleHorizontalSliderWName mixSliderRow;
    SimpleHorizontalSliderWName outSliderRow;
    SimpleHorizontalSliderWName bandSliderRow;
    ImageToggle pitchSnapToggle;
    ImageToggle pingPongToggle;
    ThemeSpecificImage leftTexture;
    MyImage rightTexture;
    ThemeSpecificImage bottomBarImage;
    ThemeSpecificImage topBarImage;
    ModeSpecificImage leftHeaderImage;
    ModeSpecificImage rightHeaderImage;
    MyLabel warpLabel;
    MyLabel profileLabel;
    MyDrawableButton diceButton;
    SimplePopupCreator settingsCreator { viewGlob };
    DrawableToggle lockToggleButton;
    StaticOverlay lockOverlay;
    std::vector<juce::Component*> lockables;
    EduTooltips eduTooltips { viewGlob };
    SettingsPopup settingsPopup;

    // Sets the Pitch knob's step from the pitch-snap toggle; acts only when the toggle's state
    // differs from the one applied last (JUCE also calls it on hover and press).
    void applyPitchSnap();

    // The knob's step while the snap is on: one semitone.
    static constexpr double pitchSnapStep = 1.0 / 48.0;

private:
    // A user's click on the pitch-snap toggle: the switch and, switching on, the pitch snapped
    // to the nearest semitone, as one undo step.
    void switchPitchSnap (bool on);

    void collectLockables (juce::Component& c);
    void recolourIcons();
    // Where the graph editor's opaque panel covers this view (its coordinates); empty while
    // the editor is hidden.
    juce::Rectangle<int> graphPanelCover() const;

    MPF& pitchParameter;
    std::optional<bool> appliedPitchSnap;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasicView)
};
