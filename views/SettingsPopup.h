#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/PersistentState.h"
#include "core/ScopedTimer.h"
#include "toolkit/MyPopup.h"
#include "views/NamedSettingsToggle.h"
#include "views/SettingsLabel.h"

#include <optional>
#include <vector>

class BasicView;
class GranularEffectAudioProcessor;
class ViewGlob;
struct PersistentState;

// The gear's popup: four switches for the interface settings, each written to the settings file
// the moment it is flipped, the plug-in's version and a link to the manual.
class SettingsPopup : public MyPopup
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "settings popup" };

public:
    SettingsPopup (ViewGlob& viewGlob, PersistentState& settings, BasicView& view, GranularEffectAudioProcessor& processor);

    // Applies the stored settings and installs the switch handlers; the view calls it once.
    void init();

    int getDesiredHeight() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    NamedSettingsToggle tooltipsRow;
    NamedSettingsToggle visualizerRow;
    NamedSettingsToggle safetyLimiterRow;
    NamedSettingsToggle lightThemeRow;
    SettingsLabel versionRow;
    SettingsLabel manualRow;

private:
    // Installs a handler that stores, writes and applies the toggle's state, but only when it
    // differs from the stored setting: JUCE also calls onStateChange when the pointer enters or
    // leaves the switch or presses it.
    void installHandler (NamedSettingsToggle& row, bool& setting, PersistentState::Field field, std::function<void (bool)> apply);

    void applyTooltips (bool on);
    void applyVisualizer (bool on);
    void applySafetyLimiter (bool on);
    void applyLightTheme (bool on);

    const std::vector<juce::Component*> rows;
    const int rowHeight = 120;
    const int margin = 40;
    ViewGlob& viewGlob;
    PersistentState& settings;
    BasicView& view;
    GranularEffectAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPopup)
};
