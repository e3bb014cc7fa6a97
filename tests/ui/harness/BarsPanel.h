#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/ui/harness/HarnessContext.h"
#include "tests/ui/harness/HarnessProbe.h"
#include "toolkit/ModeSpecificImage.h"
#include "views/CompletePresetView.h"
#include "views/ModesPopup.h"
#include "views/SimplePresetView.h"
#include "views/TempPresetPopup.h"

// The preset bar and the profile bar on the processor's catalogues, each with its popup under
// it as the window places them, on the window's background; the profile bar lies on the
// profile section's header art, whose colour follows the profile.
class BarsPanel : public juce::Component, public HarnessProbe
{
public:
    static constexpr int designWidth = 3728;
    static constexpr int designHeight = 1400;

    static inline const juce::Rectangle<int> presetBarArea { 40, 76, 1808, 190 };
    static inline const juce::Rectangle<int> profileHeaderArea { 1867, 61, 1857, 180 };
    static inline const juce::Rectangle<int> profileBarArea { 2495, 76, 1213, 150 };

    explicit BarsPanel (HarnessContext&);
    ~BarsPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // "profile", "preset": the bar's shown name; "profilepopup", "presetpopup": open or closed;
    // "paintprofile TEXT|FILE": writes a PNG of the whole panel at the window's scale with the
    // profile bar showing TEXT, for comparing a screenshot with.
    std::optional<juce::String> probe (const juce::String& key, const juce::String& arguments) override;

private:
    HarnessContext& context;
    ModeSpecificImage profileHeader;
    TempPresetPopup presetPopup;
    CompletePresetView presetBar;
    ModesPopup profilePopup;
    SimplePresetView profileBar;

    JUCE_DECLARE_NON_COPYABLE (BarsPanel)
};
