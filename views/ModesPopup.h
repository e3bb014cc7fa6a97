#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ScopedTimer.h"
#include "toolkit/MyPopup.h"
#include "views/ModeButton.h"

#include <memory>
#include <optional>
#include <vector>

class TempPresetBrowserModel;
class ViewGlob;

// The list of built-in profiles, one row per profile of the "RELEASE" folder in its colour; a
// row loads its profile and asks for the popup to close. The rows are built once.
class ModesPopup : public MyPopup
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "modes popup" };

public:
    ModesPopup (TempPresetBrowserModel& profiles, ViewGlob& viewGlob);
    ~ModesPopup() override;

    int getDesiredHeight() const;

    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;

private:
    TempPresetBrowserModel& profiles;
    ViewGlob& viewGlob;

public:
    std::vector<std::unique_ptr<ModeButton>> buttons;
    const juce::String folderName { "RELEASE" };
    const int rowHeight = 124;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModesPopup)
};
