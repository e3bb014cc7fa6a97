/*
 * Tests the bar that names the current profile together with its popup list, both working on the
 * profile catalogue held by a real plug-in processor. A click in the bar or the popup, a random
 * draw or a state restore changes the catalogue, and the bar's label follows it. Opening the popup
 * and loading a picked profile happen at once, whereas closing the popup is posted to the message
 * loop, as is the label change after a restore from another thread. Such tests therefore check the
 * state before pumping and again after.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/MouseSynth.h"
#include "tests/ui/support/PaintedImage.h"

#include "core/PluginProcessor.h"
#include "toolkit/ViewGlob.h"
#include "views/ModesPopup.h"
#include "views/SimplePresetView.h"

#include <memory>
#include <thread>

namespace
{
// The profile bar over the processor's profile catalogue with its popup under it, placed as in
// the window (bar 1213 x 150, popup below at its desired height).
struct ProfileBar : ::testing::Test
{
    ProfileBar()
    {
        view.setBounds (0, 0, 1213, 1100);
        view.addAndMakeVisible (*bar);
        bar->setBounds (0, 0, 1213, 150);
        view.addChildComponent (*popup);
        popup->setBounds (0, 150, 1213, popup->getDesiredHeight());
        bar->setPopupComponent (popup.get());
    }

    // The popup has to leave its modal state while it still exists. The bar was given a plain
    // pointer to the popup, so the bar goes first. A test may already have reset either one, hence
    // the null check.
    ~ProfileBar() override
    {
        if (popup != nullptr && popup->isCurrentlyModal (false))
            popup->exitModalState (0);
        bar.reset();
        popup.reset();
    }

    TempPresetBrowserModel& profiles() { return processor->modeBrowserModel; }
    juce::String shown() const { return bar->nameLabel.getText(); }
    bool popupShownAndModal() const { return popup->isVisible() && popup->isCurrentlyModal (false); }
    // Button bounds are relative to the popup, which sits 150 down in the view, so its position is
    // added. An unknown name is recorded as a failure and yields the point 0, 0, and the test
    // carries on.
    juce::Point<float> rowCentre (const juce::String& name) const
    {
        for (auto& b : popup->buttons)
            if (b->getName() == name)
                return (b->getBounds().getCentre() + popup->getPosition()).toFloat();
        ADD_FAILURE() << "no row " << name;
        return {};
    }

    // Declaration order matters: the processor is built first, because viewGlob, popup and bar are
    // constructed from parts of it.
    std::unique_ptr<GranularEffectAudioProcessor> processor = std::make_unique<GranularEffectAudioProcessor>();
    ViewGlob viewGlob { processor->parameters };
    juce::Component view;
    std::unique_ptr<ModesPopup> popup = std::make_unique<ModesPopup> (processor->modeBrowserModel, viewGlob);
    std::unique_ptr<SimplePresetView> bar = std::make_unique<SimplePresetView> (processor->modeBrowserModel, viewGlob);
};
} // namespace

TEST_F (ProfileBar, PopupListsTheSevenBuiltInProfilesInTheirColours)
{
    struct Row
    {
        const char* name;
        juce::Colour colour;
    };
    const Row expected[] = { { "FLANGE WARP", { 255, 126, 178 } }, { "CLEAN WARP", { 255, 214, 137 } }, { "DEGRADE WARP", { 107, 141, 241 } },
                             { "FILTER SPAM", { 183, 123, 251 } }, { "HARMO-NICER", { 174, 241, 143 } }, { "FAUXCODER", { 246, 140, 251 } },
                             { "LO-FIZZLY", { 251, 142, 112 } } };

    ASSERT_EQ (popup->buttons.size(), std::size (expected));
    EXPECT_EQ (popup->getDesiredHeight(), 868);
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (popup->buttons[i]->getName(), expected[i].name);
        EXPECT_EQ (popup->buttons[i]->getColour(), expected[i].colour);
        EXPECT_EQ (popup->buttons[i]->isFirst, i == 0);
        EXPECT_EQ (popup->buttons[i]->isLast, i + 1 == std::size (expected));
    }

    // Painted: each row's text in its colour somewhere on the row; grey separators 4 below each
    // boundary, 8 high; rounded outer corners.
    PaintedImage painted (*popup, 1.0f);
    const auto& image = painted.getImage();
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto row = popup->buttons[i]->getBounds();
        bool found = false;
        for (int y = row.getY() + 20; y < row.getBottom() - 10 && ! found; ++y)
            for (int x = 300; x < 900 && ! found; ++x)
                found = channelDistance (image.getPixelAt (x, y), expected[i].colour) <= 3;
        EXPECT_TRUE (found) << expected[i].name;
    }
    // Rows are 124 high (7 * 124 = 868), so the boundaries lie at 124, 248 and so on up to 744.
    // The first separator starts 4 further down and covers 128 to 135; 137 is background again.
    for (const int y : { 128, 252, 376, 500, 624, 748 })
    {
        EXPECT_EQ (painted.at (40, (float) y), juce::Colour (66, 66, 66)) << y;
        EXPECT_EQ (painted.at (40, (float) y + 7), juce::Colour (66, 66, 66)) << y;
        EXPECT_EQ (painted.at (40, (float) y + 9), juce::Colour (31, 31, 31)) << y;
    }
    EXPECT_EQ (painted.at (1, 1).getAlpha(), 0);
    EXPECT_EQ (painted.at (1, 866).getAlpha(), 0);
    EXPECT_EQ (painted.at (60, 60), juce::Colour (31, 31, 31));
}

TEST_F (ProfileBar, ArrowsStepThroughTheFolderAndWrapAtBothEnds)
{
    const auto& release = profiles().folders.front();
    ASSERT_EQ (release.name, "RELEASE");
    const auto first = release.presets.front().name, last = release.presets.back().name;
    MouseSynth mouse (view);

    // Starting from the last profile makes the first click wrap forward; the second click, from
    // the first profile, wraps back.
    profiles().findAndLoad ("RELEASE", last, false);
    EXPECT_EQ (shown(), last.toUpperCase());
    mouse.click ({ 1100, 75 }); // next
    EXPECT_EQ (profiles().currentPreset, first);
    EXPECT_EQ (shown(), first.toUpperCase());
    mouse.click ({ 100, 75 }); // previous
    EXPECT_EQ (profiles().currentPreset, last);
    EXPECT_EQ (shown(), last.toUpperCase());

    // The side areas are 240 wide each, which leaves 1213 - 480 = 733 for the label between them.
    EXPECT_EQ (bar->leftButton.getBounds(), juce::Rectangle<int> (0, 40, 240, 70));
    EXPECT_EQ (bar->rightButton.getBounds(), juce::Rectangle<int> (973, 40, 240, 70));
    EXPECT_EQ (bar->nameLabel.getBounds(), juce::Rectangle<int> (240, 0, 733, 150));
}

TEST_F (ProfileBar, PickingDegradeWarpLoadsItAndClosesOnTheNextTurnOfTheLoop)
{
    MouseSynth mouse (view);
    mouse.click ({ 600, 75 }); // the name
    ASSERT_TRUE (popupShownAndModal());

    mouse.click (rowCentre ("DEGRADE WARP"));
    EXPECT_EQ (processor->getCurrentMode(), DEGRADE_WARP);
    EXPECT_EQ (shown(), "DEGRADE WARP");
    EXPECT_TRUE (popupShownAndModal()) << "the close is posted";
    EXPECT_TRUE (bar->isPopupClosing());

    ASSERT_TRUE (pumpUntil ([&] { return ! bar->isPopupClosing(); }, 2000));
    EXPECT_FALSE (popup->isVisible());
    EXPECT_FALSE (popup->isCurrentlyModal (false));
}

TEST_F (ProfileBar, AThirdQuickClickOnTheNameIsIgnored)
{
    MouseSynth mouse (view);
    mouse.click ({ 600, 75 });
    mouse.click ({ 600, 75 });
    EXPECT_TRUE (bar->isPopupClosing());
    // The close from the second click has not run yet. If this click opened the popup again, that
    // pending close could shut it straight away.
    mouse.click ({ 600, 75 });
    EXPECT_FALSE (bar->isPopupOpen()) << "ignored while the close is pending";

    ASSERT_TRUE (pumpUntil ([&] { return ! bar->isPopupClosing(); }, 2000));
    EXPECT_FALSE (popup->isVisible());
    mouse.click ({ 600, 75 });
    EXPECT_TRUE (popupShownAndModal());
}

TEST_F (ProfileBar, TheLockIsTheCataloguesFlagWhichStartsLockedAndKeepsTheDiceOffTheProfile)
{
    EXPECT_TRUE (bar->getLockState());
    EXPECT_TRUE (bar->lockToggle.button.getToggleState());

    const auto before = profiles().currentPreset;
    // Ten draws, since a single one could land on the current profile by chance and pass even
    // without the lock.
    for (int i = 0; i < 10; ++i)
        processor->randomize();
    EXPECT_EQ (profiles().currentPreset, before);

    bar->setLockState (false);
    EXPECT_FALSE (profiles().locked);
    bool changed = false;
    // A draw may land on the same profile, so up to 40 are made and the loop stops at the first
    // change.
    for (int i = 0; i < 40 && ! changed; ++i)
    {
        processor->randomize();
        changed = profiles().currentPreset != before;
    }
    EXPECT_TRUE (changed);
    ASSERT_TRUE (pumpUntil ([&] { return shown() == profiles().currentPreset.toUpperCase(); }, 2000));
}

TEST_F (ProfileBar, AHostRestoreOnItsOwnThreadRenamesTheBarOnTheMessageThread)
{
    profiles().findAndLoad ("RELEASE", "FAUXCODER", false);
    juce::MemoryBlock fauxcoder;
    processor->getStateInformation (fauxcoder);
    profiles().findAndLoad ("RELEASE", "CLEAN WARP", false);
    ASSERT_EQ (shown(), "CLEAN WARP");

    std::thread host ([&] { processor->setStateInformation (fauxcoder.getData(), (int) fauxcoder.getSize()); });
    // Joining first means the restore is complete when the checks run, and nothing here reads the
    // profile while the other thread writes it. The message loop has not been pumped since, so the
    // label still has the old name.
    host.join();
    EXPECT_EQ (profiles().currentPreset, "FAUXCODER");
    EXPECT_EQ (shown(), "CLEAN WARP") << "no component is touched on the host's thread";
    ASSERT_TRUE (pumpUntil ([&] { return shown() == "FAUXCODER"; }, 2000));
}

TEST_F (ProfileBar, APostedCloseIsHarmlessOnceTheBarOrThePopupIsGone)
{
    // Opens the popup, then asks for a close, which stays posted while the popup is destroyed. The
    // modal state is ended first, as in the destructor.
    bar->togglePopup();
    bar->togglePopup();
    popup->exitModalState (0);
    popup.reset();
    ASSERT_TRUE (pumpUntil ([&] { return ! bar->isPopupClosing(); }, 2000)) << "a bar whose popup went can still toggle";

    popup = std::make_unique<ModesPopup> (processor->modeBrowserModel, viewGlob);
    view.addChildComponent (*popup);
    bar->setPopupComponent (popup.get());
    bar->togglePopup();
    bar->togglePopup();
    // This time the bar goes while its close is posted. Pumping gives that close its turn, and a
    // popup that is still visible shows that it did nothing without its bar.
    bar.reset();
    pumpMessages (50);
    EXPECT_TRUE (popup->isVisible()) << "the close belonged to a bar that is gone";
}
