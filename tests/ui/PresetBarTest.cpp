/*
 * Drives the preset bar with clicks, theme changes and load notices, and reads back its name, its
 * buttons and its popup. The name and the modified star come from the processor's preset record,
 * which the tests rewrite through the saved state, while the arrow buttons step through a separate
 * small catalogue. Closing the popup and renaming after a load from another thread both wait for
 * the message loop, so the tests pump it before checking the outcome. Some tests delete the bar or
 * the popup first, to see that pending work then leaves the rest alone.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/MouseSynth.h"
#include "tests/ui/support/PaintedImage.h"

#include "core/PluginProcessor.h"
#include "core/PresetHolderSimple.h"
#include "toolkit/ViewGlob.h"
#include "views/CompletePresetView.h"
#include "views/TempPresetPopup.h"

#include <memory>
#include <thread>

namespace
{
// The bar over a small catalogue of its own (so its listener can be driven directly) and the
// processor's preset record, with its popup as a hidden sibling, as the view places them.
struct PresetBar : ::testing::Test
{
    PresetBar()
    {
        std::vector<std::unique_ptr<PresetHolder>> holders;
        holders.push_back (std::make_unique<PresetHolderSimple> (std::vector<Folder> { { "Glitch", { { "a", "" }, { "b", "" }, { "c", "" } } } }));
        // Choosing a preset only notes its name in applied; no sound is loaded, so the processor's
        // own record stays as it was.
        presets = std::make_unique<TempPresetBrowserModel> ([this] (juce::String name, juce::String) { applied.push_back (name); },
                                                            [] { return juce::String(); }, std::move (holders), false);
        viewGlob = std::make_unique<ViewGlob> (processor->parameters);
        popup = std::make_unique<TempPresetPopup> (*presets, *viewGlob);
        bar = std::make_unique<CompletePresetView> (*presets, *processor, *viewGlob);

        view.setBounds (0, 0, 3728, 3000);
        view.addAndMakeVisible (*bar);
        bar->setBounds (1114, 76, 1808, 190);
        view.addChildComponent (*popup);
        popup->setBounds (1114, 266, 1808, 2434);
        bar->setPopupComponent (popup.get());
    }

    // The bar goes first because it holds a plain pointer to the popup. Both go before the model,
    // the view glob and the processor they were built on. Either may already be null, when a test
    // has deleted it.
    ~PresetBar() override
    {
        if (popup != nullptr && popup->isCurrentlyModal (false))
            popup->exitModalState (0);
        bar.reset();
        popup.reset();
    }

    // Records the preset name and whether the sound still matches the preset, as a host restore does.
    void recordPreset (const juce::String& name, bool dirty)
    {
        // Takes the processor's current state, changes two properties and hands it all back, so
        // the rest of the state remains as the processor wrote it.
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        auto state = juce::JSON::parse (block.toString());
        // This points into the object that state shares, so the properties set through it appear
        // in the text written below.
        auto* editor = state["editorState"].getDynamicObject();
        editor->setProperty ("presetName", name);
        editor->setProperty ("cleanPresetState", dirty ? "a sound that is not this one" : "");
        // Kept in a variable because toRawUTF8() points into the string, which must live until
        // setStateInformation() returns.
        const auto text = juce::JSON::toString (state, true);
        processor->setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
    }

    bool popupShownAndModal() const { return popup->isVisible() && popup->isCurrentlyModal (false); }

    std::unique_ptr<GranularEffectAudioProcessor> processor = std::make_unique<GranularEffectAudioProcessor>();
    std::vector<juce::String> applied;
    std::unique_ptr<TempPresetBrowserModel> presets;
    std::unique_ptr<ViewGlob> viewGlob;
    juce::Component view;
    std::unique_ptr<TempPresetPopup> popup;
    std::unique_ptr<CompletePresetView> bar;
};

// Opaque pixels of a painted button near each icon grey.
struct IconGreys
{
    int light = 0, dark = 0;
};

IconGreys iconGreys (juce::Component& button)
{
    PaintedImage painted (button, 1.0f);
    const auto& image = painted.getImage();
    IconGreys counts;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Blended edge pixels are left out, as their colour may lie far from the icon's own
            // grey. Each comparison below adds 0 or 1 to its count.
            if (c.getAlpha() < 250)
                continue;
            counts.light += channelDistance (c, juce::Colour (218, 218, 218)) <= 2;
            counts.dark += channelDistance (c, juce::Colour (44, 44, 44)) <= 2;
        }
    return counts;
}
} // namespace

TEST_F (PresetBar, ShowsTheStoredNameInTitleCaseWithAStarWhileModified)
{
    struct Case
    {
        const char* stored;
        bool dirty;
        const char* shown;
    };
    // Title case also lowers the remaining letters, so "DON'T" becomes "Don't", and the apostrophe
    // does not begin a new word. An empty name stays empty even when the sound is modified: there
    // is no lone star.
    for (const auto& c : { Case { "basic glitch", true, "Basic Glitch*" }, Case { "basic glitch", false, "Basic Glitch" },
                           Case { "", true, "" }, Case { "DON'T stop", false, "Don't Stop" } })
    {
        SCOPED_TRACE (c.stored);
        recordPreset (c.stored, c.dirty);
        bar->refreshName();
        EXPECT_EQ (bar->getShownName(), juce::String (c.shown));
    }
}

TEST_F (PresetBar, LaysTheNameAndButtonsOutFromBothEndsAndSqueezesANarrowBar)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> name, burger, left, right, save;
    };
    // At 1808 the name ends at 81 + 1133 = 1214, the burger starts at 1316, and the save button
    // ends at 1718, 90 short of the right edge. At 1000 the name takes the 919 units after its
    // left inset, and the buttons are left with no width. Only the width of the buttons is checked
    // in that case, so their other numbers in the row are not compared.
    const Case cases[] = {
        { 1808, { 81, 0, 1133, 190 }, { 1316, 0, 90, 190 }, { 1422, 0, 90, 190 }, { 1522, 0, 90, 190 }, { 1628, 0, 90, 190 } },
        { 1000, { 81, 0, 919, 190 }, { 0, 0, 0, 190 }, { 0, 0, 0, 190 }, { 0, 0, 0, 190 }, { 0, 0, 0, 190 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        bar->setSize (c.width, 190);
        EXPECT_EQ (bar->nameLabel.getBounds(), c.name);
        if (c.width == 1808)
        {
            EXPECT_EQ (bar->burgerButton.getBounds(), c.burger);
            EXPECT_EQ (bar->leftButton.getBounds(), c.left);
            EXPECT_EQ (bar->rightButton.getBounds(), c.right);
            EXPECT_EQ (bar->saveButton.getBounds(), c.save);
        }
        for (auto* button : { &bar->burgerButton, &bar->leftButton, &bar->rightButton, &bar->saveButton })
            EXPECT_EQ (button->getWidth() == 0, c.width == 1000);
    }
    EXPECT_EQ (bar->saveButton.margin, 6);
    EXPECT_EQ (bar->rightButton.margin, 30);
    EXPECT_EQ (bar->leftButton.margin, 30);
    EXPECT_EQ (bar->burgerButton.margin, 12);
}

TEST_F (PresetBar, ThemeSwitchesRecolourTheIconsAndDarkAgainRestoresThem)
{
    // The argument is the tone of the icons, not of the theme: a dark theme has light icons and
    // the light theme dark ones. Not one pixel of the other grey may remain, which would show an
    // icon that was recoloured only in part.
    const auto expectIcons = [&] (bool light)
    {
        for (auto* button : { &bar->burgerButton, &bar->leftButton, &bar->rightButton, &bar->saveButton })
        {
            const auto greys = iconGreys (*button);
            EXPECT_GT (light ? greys.light : greys.dark, 20);
            EXPECT_EQ (light ? greys.dark : greys.light, 0);
        }
    };

    expectIcons (true);
    viewGlob->setCurrentTheme (MyAssets::Theme::Dark);
    expectIcons (true);
    viewGlob->setCurrentTheme (MyAssets::Theme::Light);
    expectIcons (false);
    viewGlob->setCurrentTheme (MyAssets::Theme::Dark);
    expectIcons (true);

    // The bar's own background follows the theme too.
    viewGlob->setCurrentTheme (MyAssets::Theme::Light);
    PaintedImage painted (*bar, 1.0f);
    EXPECT_GT (painted.at (900, 95).getBrightness(), 0.6f);
}

TEST_F (PresetBar, NameAndTheStripBeforeTheBurgerDoWhatTheBurgerDoesAtThatMoment)
{
    int burgerPresses = 0;
    // Replaces the default action, so presses are counted and no popup opens to get in the way of
    // the later clicks.
    bar->burgerButton.onClick = [&] { ++burgerPresses; };
    MouseSynth mouse (view);

    struct Case
    {
        juce::Point<float> where; // view coordinates
        int pressesAfter;
    };
    // The bar starts at (1114, 76), so y = 171 is its middle, and the number added to 1114 is the
    // x within the bar. The name covers 81 to 1214 and the burger 1316 to 1406, so 1260 falls in
    // the strip between them. The counts are running totals: the last two clicks add nothing to 3.
    const Case cases[] = {
        { { 1114 + 600, 171 }, 1 },  // the name
        { { 1114 + 1260, 171 }, 2 }, // between the name and the burger
        { { 1114 + 1360, 171 }, 3 }, // the burger itself
        { { 1114 + 40, 171 }, 3 },   // left of the name
        { { 1114 + 1760, 171 }, 3 }, // right of the save button
    };
    for (const auto& c : cases)
    {
        mouse.click (c.where);
        EXPECT_EQ (burgerPresses, c.pressesAfter) << c.where.toString();
    }

    // The name must look up the burger's action at the time of the click; a copy kept from earlier
    // would raise the count to 4.
    bar->burgerButton.onClick = nullptr;
    mouse.click ({ 1114 + 600, 171 }); // nothing to call
    EXPECT_EQ (burgerPresses, 3);
}

TEST_F (PresetBar, DefaultActionsStepTheCatalogueAndToggleThePopup)
{
    MouseSynth mouse (view);
    mouse.click ({ 1114 + 1567, 171 }); // next
    mouse.click ({ 1114 + 1567, 171 });
    mouse.click ({ 1114 + 1467, 171 }); // previous
    // The catalogue is a, b, c and the first step forward already lands on b, so two steps on and
    // one back apply b, c and b again.
    EXPECT_EQ (applied, (std::vector<juce::String> { "b", "c", "b" }));

    mouse.click ({ 1114 + 600, 171 }); // the name opens the popup
    EXPECT_TRUE (popupShownAndModal());
    EXPECT_TRUE (bar->isPopupOpen());

    popup->inputAttemptWhenModal(); // a click elsewhere in the window
    EXPECT_TRUE (popupShownAndModal()) << "closed on the next turn of the loop, not at once";
    ASSERT_TRUE (pumpUntil ([&] { return ! popup->isVisible(); }, 2000));
    EXPECT_FALSE (popup->isCurrentlyModal (false));
    EXPECT_FALSE (bar->isPopupOpen());
}

TEST_F (PresetBar, AClickWhileTheCloseIsPendingIsIgnoredSoThePopupAndTheBarAgree)
{
    MouseSynth mouse (view);
    mouse.click ({ 1114 + 600, 171 }); // opens
    popup->inputAttemptWhenModal();    // asks for the close
    // If this click counted as a toggle, the bar would note the popup as open while the close
    // already posted went on to hide it, and the next click would then seem to do nothing.
    mouse.click ({ 1114 + 600, 171 }); // before the close has run

    ASSERT_TRUE (pumpUntil ([&] { return ! popup->isVisible(); }, 2000));
    // Runs the loop a little longer, so that a reopening still in the queue would show before the
    // checks.
    pumpMessages (20);
    EXPECT_FALSE (popup->isVisible());
    EXPECT_FALSE (bar->isPopupOpen()) << "the bar must not think a hidden popup is open";

    mouse.click ({ 1114 + 600, 171 }); // one click opens it again
    EXPECT_TRUE (popupShownAndModal());
}

TEST_F (PresetBar, APostedCloseDoesNothingOnceTheBarOrThePopupIsGone)
{
    for (const bool barGoes : { true, false })
    {
        SCOPED_TRACE (barGoes ? "bar gone" : "popup gone");
        // True only in the second pass, since the first one ends by deleting both. The new bar is
        // not added to the view, as it is toggled directly.
        if (bar == nullptr)
        {
            popup = std::make_unique<TempPresetPopup> (*presets, *viewGlob);
            view.addChildComponent (*popup);
            bar = std::make_unique<CompletePresetView> (*presets, *processor, *viewGlob);
            bar->setPopupComponent (popup.get());
        }

        bar->togglePopup();
        bar->togglePopup(); // posts the close
        if (barGoes)
            bar.reset();
        else
        {
            popup->exitModalState (0);
            popup.reset();
        }

        pumpMessages (50);
        if (barGoes)
            EXPECT_TRUE (popup->isVisible()) << "the close belonged to a bar that is gone";
        else
            EXPECT_FALSE (bar->isPopupOpen());

        // With the bar gone its close never took effect, so the popup is still modal and must
        // leave that state before it is deleted.
        if (popup != nullptr && popup->isCurrentlyModal (false))
            popup->exitModalState (0);
        bar.reset();
        popup.reset();
    }
}

TEST_F (PresetBar, ALoadHeardOffTheMessageThreadRenamesTheBarOnlyThere)
{
    recordPreset ("basic glitch", false);
    bar->refreshName();
    // The record changes without a refresh, so the bar still shows the old name and only the load
    // notice can bring in the new one. The notice itself says "c", yet the bar is expected to show
    // the recorded name.
    recordPreset ("dusty tape", false);

    std::thread host ([this] { presets->notifyLoadCallbacks ("c", "", true); });
    // After the join the notice has been delivered in full, but the message loop has not run
    // since, so a name changed by now would have been changed on the other thread.
    host.join();
    EXPECT_EQ (bar->getShownName(), "Basic Glitch") << "no component is touched on the host's thread";

    ASSERT_TRUE (pumpUntil ([&] { return bar->getShownName() == "Dusty Tape"; }, 2000));

    // Posted for a bar that is gone by the time the loop runs it: nothing happens.
    std::thread late ([this] { presets->notifyLoadCallbacks ("c", "", true); });
    late.join();
    // The rename is still waiting in the queue when the bar is deleted; pumping then runs it
    // without its bar.
    bar.reset();
    pumpMessages (50);
}
