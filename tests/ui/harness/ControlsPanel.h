#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/ui/harness/HarnessContext.h"
#include "tests/ui/harness/HarnessProbe.h"
#include "toolkit/DecentFontSizeLAF.h"
#include "toolkit/DrawableToggle.h"
#include "toolkit/EduTooltips.h"
#include "toolkit/ImageToggle.h"
#include "toolkit/InvisibleButton.h"
#include "toolkit/ModeSpecificImage.h"
#include "toolkit/MyDrawableButton.h"
#include "toolkit/MyLabel.h"
#include "toolkit/MyPopup.h"
#include "toolkit/SimplePopupCreator.h"
#include "toolkit/ThemeSpecificImage.h"

// The controls toolkit in one 3728 x 5060 panel: a toggle bound to "pingpong", a lock-style
// toggle, an icon button, a gradient title, theme- and profile-dependent pictures, a gear that
// opens a popup of stock widgets drawn through the interface's look-and-feel, and hover help
// over all of it.
class ControlsPanel : public juce::Component, public HarnessProbe, private ThemeChangeListener
{
public:
    static constexpr int designWidth = 3728;
    static constexpr int designHeight = 5060;

    static inline const juce::Rectangle<int> titleArea { 400, 150, 2400, 250 };
    static inline const juce::Rectangle<int> gearArea { 3228, 100, 300, 300 };
    static inline const juce::Rectangle<int> headerArea { 400, 550, 1855, 180 };
    static inline const juce::Rectangle<int> logoArea { 2400, 540, 939, 191 };
    static inline const juce::Rectangle<int> pingPongArea { 400, 1200, 624, 624 };
    static inline const juce::Rectangle<int> lockArea { 1400, 1300, 420, 420 };
    static inline const juce::Rectangle<int> diceArea { 2300, 1300, 420, 420 };
    static inline const juce::Rectangle<int> popupArea { 400, 2400, 2928, 2200 };

    explicit ControlsPanel (HarnessContext&);
    ~ControlsPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    std::optional<juce::String> probe (const juce::String& key, const juce::String& arguments) override;

private:
    // A popup like the settings popup: a switch and a scrolling list of stock widgets.
    class StockWidgetsPopup : public MyPopup
    {
    public:
        explicit StockWidgetsPopup (ViewGlob&);
        ~StockWidgetsPopup() override;
        void paint (juce::Graphics&) override;
        void resized() override;

        DecentFontSizeLAF lookAndFeel;
        juce::ToggleButton snapSwitch { "Snap to grid" };
        juce::Viewport list;
        juce::Component listContent;
        juce::OwnedArray<juce::Label> rows;
    };

    void onThemeChange() override;

    HarnessContext& context;
    ViewGlob& viewGlob;
    MyLabel title;
    ModeSpecificImage header;
    ThemeSpecificImage logo;
    InvisibleButton logoButton;
    ImageToggle pingPong;
    DrawableToggle lock;
    MyDrawableButton dice;
    SimplePopupCreator gear;
    StockWidgetsPopup popup;
    EduTooltips help;
    int diceClicks = 0;

    JUCE_DECLARE_NON_COPYABLE (ControlsPanel)
};
