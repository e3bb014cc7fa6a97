#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "preset_library/PresetBrowserComponent.h"
#include "tests/ui/harness/HarnessContext.h"
#include "tests/ui/harness/HarnessProbe.h"

// The preset browser panel on the running processor's library, in the editor's 1200 x 1310
// browser box. Every panel callback and every library notification is logged as one line on
// stderr and kept for "probe events".
//
// Probes: "events" (the events since the last "clear", comma-separated), "clear", "current" (the
// library's current preset), "search" (the search text), "view" (the preset list's view top),
// "rows" (the preset list's rows: "H:" headers, "P:" presets, comma-separated), "dialog" (the
// title of the dialog shown, or "none"), "message" (its message, or "none"), "selected" (the framed
// pack's name), "tooltip" (the hover label's text, or "none"), "cards" (the pack cards' names,
// comma-separated), "card NAME" (the top-left of that pack's card, "x y" in the box, or "hidden"
// when it is not wholly in the pack column).
//
// The panel's file choosers are answered through the harness, as a person picks files: "chooser"
// (the title of the chooser waiting for an answer, or "none"), "answer PATH|PATH..." or "answer
// cancel" (answers it from the message loop).
class BrowserPanel : public juce::Component,
                     public HarnessProbe,
                     private plain_preset_manager::presets::PresetManager::Listener
{
public:
    static constexpr int designWidth = 1200;
    static constexpr int designHeight = 1310;

    explicit BrowserPanel (HarnessContext& context);
    ~BrowserPanel() override;

    void resized() override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    std::optional<juce::String> probe (const juce::String& key, const juce::String& arguments) override;

private:
    void presetDatabaseChanged() override;
    void currentPresetChanged (const plain_preset_manager::presets::PresetInfo* preset) override;
    void presetDirtyStateChanged (bool dirty) override;
    void log (const juce::String& event);

    plain_preset_manager::presets::PresetManager& manager;
    plain_preset_manager::gui::presets::PresetBrowserComponent browser;
    juce::StringArray events;
    juce::String chooserTitle;
    std::function<void (const juce::Array<juce::File>&)> pendingChooser;
};
