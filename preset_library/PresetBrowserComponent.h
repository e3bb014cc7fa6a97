#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "preset_library/PresetManager.h"

#include <functional>
#include <memory>

namespace plain_preset_manager::gui::presets
{
using plain_preset_manager::presets::PackInfo;
using plain_preset_manager::presets::PresetColourTag;
using plain_preset_manager::presets::PresetFilter;
using plain_preset_manager::presets::PresetInfo;
using plain_preset_manager::presets::PresetManager;

class FloatingTooltip;

// The preset library's browser panel as its owner sees it: a fixed margin around the browser
// body, five notifications for the owner, and a hover label that names the control under the
// pointer, refreshed five times a second while the panel is shown. It draws nothing itself and
// lets clicks in its margin fall through to whatever lies behind it.
class PresetBrowserComponent : public juce::Component,
                               private juce::Timer
{
public:
    // Every caller skips a callback that is empty.
    std::function<void()> onBeforePresetLoad;
    std::function<void (const PresetInfo&)> onPresetLoaded;
    std::function<void (const PresetInfo&)> onPresetDoubleClicked;
    std::function<void (const PresetInfo&)> onPresetSelected;
    std::function<void (const PresetInfo&)> onLoadCluster;

    class Impl;
    using FloatingTooltip = presets::FloatingTooltip;

    explicit PresetBrowserComponent (PresetManager& manager);
    ~PresetBrowserComponent() override;

    void showSaveView();
    // Leading and trailing blanks of the three texts are ignored.
    void revealPresetReference (const juce::String& presetId, const juce::String& presetFilePath,
                                const juce::String& packFolderPath);

    void paint (juce::Graphics&) override {}
    void resized() override;
    void visibilityChanged() override;

    // One tick of the hover help. The source of the component under the pointer defaults to the
    // desktop's main mouse source; tests put their own in its place.
    void updateHoverHelp();
    std::function<juce::Component*()> componentUnderMouse;

    static constexpr int hoverHelpHz = 5;
    static constexpr int marginX = 160;
    static constexpr int marginY = 90;

    Impl& getBody() noexcept { return *impl; }
    FloatingTooltip& getTooltip() noexcept { return *floatingTooltip; }

private:
    void timerCallback() override;
    void hideTooltip();

    std::unique_ptr<Impl> impl;
    std::unique_ptr<FloatingTooltip> floatingTooltip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserComponent)
};
}
