/*
 * Drives the whole BasicView on a real processor and checks what a user would meet: layout in
 * design units, themes, stored settings, popups, saving a graph, the lock veil and pictures that
 * load late. The fixture starts from no config file and builds the processor before the view,
 * which refers to it. Tests then act through parameters, button callbacks or synthesized clicks,
 * and read back component state, painted pixels or the config file. Popups close and alerts appear
 * only as messages are handled, so those tests pump until the state is reached. The bypass screen
 * is tested alone, with its own processor and ViewGlob.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/ColourContrast.h"
#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/MouseSynth.h"
#include "tests/ui/support/PaintedImage.h"

#include "core/PluginProcessor.h"
#include "core/VeskUtils.h"
#include "toolkit/WebLink.h"
#include "views/BasicView.h"
#include "views/VortelleBypassPopup.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace
{
juce::File configFile() { return VeskUtils::miscRootFolder().getChildFile ("config"); }

// Gives each test a view at full design size and default settings. The config file is shared by
// everything that runs on this machine's settings folder, so it is removed both before and after.
struct BasicViewFixture : ::testing::Test
{
    BasicViewFixture()
    {
        // This must come before the processor is built, because the processor already applies the
        // stored settings in its constructor.
        configFile().deleteFile();
        processor = std::make_unique<GranularEffectAudioProcessor>();
        view = std::make_unique<BasicView> (*processor);
        view->setBounds (0, 0, BasicView::designWidth, BasicView::designHeight);
    }

    ~BasicViewFixture() override
    {
        // The view goes first, as it works on the processor by reference.
        view.reset();
        processor.reset();
        configFile().deleteFile();
    }

    // The lookup result is dereferenced at once, so the name has to match an existing parameter.
    juce::AudioProcessorParameter& pitch() { return *processor->parameters.getMPFByName ("Pitch"); }

    std::unique_ptr<GranularEffectAudioProcessor> processor;
    std::unique_ptr<BasicView> view;
};

// The switch that the pointer entering and leaving and pressing would give JUCE's onStateChange.
void hoverAndPress (juce::Button& button)
{
    // From the normal state these are four real changes, so onStateChange runs four times while
    // the toggle state stays as it was. A handler that takes every state change for a click shows
    // up here.
    for (auto state : { juce::Button::buttonOver, juce::Button::buttonDown, juce::Button::buttonOver, juce::Button::buttonNormal })
        button.setState (state);
}
} // namespace

TEST_F (BasicViewFixture, LaysEveryPartOutOnTheDesignBox)
{
    struct Case
    {
        const char* what;
        // A reference, so the table measures the live parts of the view.
        juce::Component& c;
        juce::Rectangle<int> expected;
    };
    // Indices 0 to 3 are the left section's knobs and 4 to 7 the profile section's, each set
    // running row by row.
    auto knob = [this] (int i) -> juce::Component& { return *view->knobs[(size_t) i]; };
    // The numbers have to fit together: the graph panel ends at 342 + 2404 = 2746, where both
    // textures begin, and their widths 1863 + 1865 fill the 3728 of the box. The bottom bar ends
    // at 4714 + 346 = 5060, as does the lock overlay. The preset popup opens at 76 + 190 = 266,
    // right under its bar.
    const Case cases[] = {
        { "top bar", view->topBarImage, { 0, 0, 3728, 342 } },
        { "product logo", view->productLogo, { 88, 76, 938, 191 } },
        { "preset bar", view->presetBar, { 1114, 76, 1808, 190 } },
        { "gear", view->settingsCreator, { 3448, 0, 160, 342 } },
        { "dice", view->diceButton, { 3261, 0, 103, 342 } },
        { "lock toggle", view->lockToggleButton, { 3065, 0, 92, 342 } },
        { "graph panel", view->graphPanel, { 0, 342, 3728, 2404 } },
        { "graph framing", view->graphFramingImage, { 0, 342, 3728, 2194 } },
        // The graph panel's 160-unit payload strip above its slider row, reaching 36 up over
        // the graph's bottom margin.
        { "graph toolbar", view->graphToolbar, { 0, 2340, 3728, 196 } },
        { "preset popup", view->presetPopup, { 1114, 266, 1808, 2434 } },
        { "maker's logo mark", view->makerLogoMark, { 2980, 2401, 611, 65 } },
        { "graph-shape popup", view->graphShapePopup, { 0, 2532, 1863, 2182 } },
        { "left texture", view->leftTexture, { 0, 2746, 1863, 1968 } },
        { "WARP label", view->warpLabel, { 4, 2750, 1855, 150 } },
        { "left header", view->leftHeaderImage, { 4, 2735, 1855, 180 } },
        { "Resolution", knob (0), { 202, 3050, 606, 727 } },
        { "Pitch", knob (1), { 1055, 3050, 606, 727 } },
        { "Scatter", knob (2), { 202, 3881, 606, 727 } },
        { "Feedback", knob (3), { 1055, 3881, 606, 727 } },
        { "pitch snap", view->pitchSnapToggle, { 1545, 3620, 210, 210 } },
        { "ping-pong", view->pingPongToggle, { 1545, 4451, 210, 210 } },
        { "right texture", view->rightTexture, { 1863, 2746, 1865, 1968 } },
        { "right header", view->rightHeaderImage, { 1867, 2735, 1857, 180 } },
        { "PROFILE label", view->profileLabel, { 1867, 2750, 616, 150 } },
        { "profile bar", view->profileBar, { 2495, 2750, 1213, 150 } },
        { "profile popup", view->profilePopup, { 2495, 2900, 1213, 868 } },
        { "Profile Macro 1", knob (4), { 2065, 3050, 606, 727 } },
        { "Profile Macro 2", knob (5), { 2920, 3050, 606, 727 } },
        { "Profile Macro 3", knob (6), { 2065, 3881, 606, 727 } },
        { "Profile Macro 4", knob (7), { 2920, 3881, 606, 727 } },
        { "bottom bar", view->bottomBarImage, { 0, 4714, 3728, 346 } },
        { "Mix row", view->mixSliderRow, { 145, 4825, 1006, 124 } },
        { "Out row", view->outSliderRow, { 2554, 4825, 1029, 124 } },
        { "Band row", view->bandSliderRow, { 1201, 4825, 1303, 124 } },
        { "lock overlay", view->lockOverlay, { 0, 342, 3728, 4718 } },
        { "settings popup", view->settingsPopup, { 2648, 342, 1043, 800 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (view->getLocalArea (&c.c, c.c.getLocalBounds()), c.expected) << c.what;
}

TEST_F (BasicViewFixture, TheThemeRecoloursTheIconsAndSwapsTheTogglePictures)
{
    struct Case
    {
        MyAssets::Theme theme;
        juce::Colour icon;
    };
    // Light comes first and Dark second, so the second round also proves that the icons are
    // recoloured again after a change.
    for (const auto& c : { Case { MyAssets::Theme::Light, { 44, 44, 44 } }, Case { MyAssets::Theme::Dark, { 218, 218, 218 } } })
    {
        view->getViewGlob().setCurrentTheme (c.theme);

        // A transparent square to draw on, so that any opaque pixel found later belongs to the
        // icon.
        juce::Image dice (juce::Image::ARGB, 103, 103, true);
        {
            // The inner block ends the Graphics before the pixels are read, since some image types
            // receive the drawing only when their context is destroyed.
            juce::Graphics g (dice);
            view->diceButton.getDrawable()->drawWithin (g, dice.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        }
        bool found = false;
        // Antialiased edges blend towards transparent, so only a fully opaque pixel counts. One
        // within 2 of the theme's icon colour is enough.
        for (int y = 0; y < dice.getHeight() && ! found; ++y)
            for (int x = 0; x < dice.getWidth() && ! found; ++x)
                found = dice.getPixelAt (x, y).getAlpha() == 255 && channelDistance (dice.getPixelAt (x, y), c.icon) <= 2;
        EXPECT_TRUE (found) << (int) c.theme;

        const auto expectedOn = c.theme == MyAssets::Theme::Light ? view->getViewGlob().assets.pitchQuantOn_Light()
                                                                   : view->getViewGlob().assets.pitchQuantOn_Shadowed();
        // A single pixel tells the two theme pictures apart, so the whole images need not be
        // compared.
        EXPECT_EQ (view->pitchSnapToggle.onImage.getPixelAt (20, 20), expectedOn.getPixelAt (20, 20));
    }
}

TEST_F (BasicViewFixture, PitchSnapSetsTheKnobsStepAndLeavesThePitchAsItIs)
{
    auto& p = pitch();
    auto& knob = view->knobs[1]->knob;
    // The switch turned by a host or a preset, through its parameter, not by a click.
    auto& snap = *processor->parameters.pitchQuant;
    // Snap is off before the pitch is set, so 0.3 arrives without rounding.
    snap.setValueNotifyingHost (0.0f);
    p.setValueNotifyingHost (0.3f);

    struct Case
    {
        bool snap;
        double interval;
        double shown;
    };
    // With snap on, 0.3 x 48 = 14.4 rounds to 14, so the knob shows 14/48, about 0.2917. With snap
    // off, it has to return to 0.3 itself, which works only if the parameter was never rounded.
    const Case cases[] = {
        { true, 1.0 / 48.0, std::round (0.3 * 48.0) / 48.0 },
        { false, 0.0, (double) 0.3f },
    };
    for (const auto& c : cases)
    {
        snap.setValueNotifyingHost (c.snap ? 1.0f : 0.0f);
        EXPECT_EQ (view->pitchSnapToggle.getToggleState(), c.snap);
        // Hovering and pressing must leave the step and the shown value alone, so this comes
        // between the switch and the checks.
        hoverAndPress (view->pitchSnapToggle);
        EXPECT_DOUBLE_EQ (knob.getInterval(), c.interval) << c.snap;
        EXPECT_NEAR (knob.getValue(), c.shown, 1e-6) << c.snap;
        // The host's value stays at 0.3 in both cases: snapping changes what the knob shows, not
        // what is stored.
        EXPECT_FLOAT_EQ (p.getValue(), 0.3f) << c.snap;
    }
}

TEST_F (BasicViewFixture, TheStoredSettingsApplyAtConstruction)
{
    // Both go before the file is written, so that the new pair reads it from scratch and nothing
    // of the old pair is left to write over it.
    view.reset();
    processor.reset();
    configFile().replaceWithText ("{ \"lightTheme\": true, \"safetyLimiter\": false }");

    processor = std::make_unique<GranularEffectAudioProcessor>();
    // Renders without a window already follow the stored safety-limiter setting.
    EXPECT_FALSE (processor->isSafetyLimiterOn());

    view = std::make_unique<BasicView> (*processor);
    EXPECT_TRUE (view->getViewGlob().assets.isLight());
    EXPECT_TRUE (view->settingsPopup.lightThemeRow.toggle.getToggleState());
    // The stored text has no tooltips key, so this row has to come up with its default, which is
    // on.
    EXPECT_TRUE (view->settingsPopup.tooltipsRow.toggle.getToggleState());
    EXPECT_FALSE (view->settingsPopup.safetyLimiterRow.toggle.getToggleState());
}

TEST_F (BasicViewFixture, ASwitchWritesConfigAtOnceAndHoverWritesNothing)
{
    auto& settingsPopup = view->settingsPopup;
    const auto written = configFile().getLastModificationTime();

    // Another instance saves its change meanwhile; this one's hovering must not undo it.
    PersistentState other;
    other.file = configFile();
    // Reading first keeps the other settings as they are, so the file differs in showTooltips
    // alone. This view still holds true for it, and any write while hovering would bring that back
    // and change the text.
    other.deserialize();
    other.showTooltips = false;
    other.serialize();
    const auto othersText = configFile().loadFileAsString();

    for (auto* row : { &settingsPopup.tooltipsRow, &settingsPopup.visualizerRow, &settingsPopup.safetyLimiterRow, &settingsPopup.lightThemeRow })
        hoverAndPress (row->toggle);
    EXPECT_EQ (configFile().loadFileAsString(), othersText);
    juce::ignoreUnused (written);

    // With sendNotificationSync the row's callback runs inside this call, so the effects can be
    // checked at once without pumping.
    settingsPopup.lightThemeRow.toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (view->getViewGlob().assets.isLight());
    // A fresh state read from the file proves that the change reached the disk and not just this
    // view's memory.
    PersistentState reread;
    reread.file = configFile();
    reread.deserialize();
    EXPECT_TRUE (reread.lightTheme);

    settingsPopup.visualizerRow.toggle.setToggleState (false, juce::sendNotificationSync);
    // One switch governs both displays, the dry and the wet.
    EXPECT_FALSE (view->dryDisplay.isVisible());
    EXPECT_FALSE (view->wetDisplay.isVisible());

    settingsPopup.safetyLimiterRow.toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (processor->isSafetyLimiterOn());
}

TEST_F (BasicViewFixture, SwitchingTooltipsOffHidesAnOpenBox)
{
    // The box is forced open first, since switching off has to close one already showing as well
    // as prevent the next.
    view->eduTooltips.setVisible (true);
    view->settingsPopup.tooltipsRow.toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (view->eduTooltips.isVisible());
    EXPECT_FALSE (view->eduTooltips.showTooltips);
    EXPECT_FALSE (processor->persistentState.showTooltips);
}

TEST_F (BasicViewFixture, TheSettingsPopupShowsSixRowsAndTheVersion)
{
    auto& popup = view->settingsPopup;
    // 40 above the rows, six rows of 120 and 40 below make 800. The sixth row therefore starts at
    // 40 + 5 x 120 = 640.
    EXPECT_EQ (popup.getDesiredHeight(), 800);
    EXPECT_EQ (popup.tooltipsRow.getBounds(), juce::Rectangle<int> (0, 40, 1043, 120));
    EXPECT_EQ (popup.lightThemeRow.getBounds().getY(), 160);
    EXPECT_EQ (popup.manualRow.getBounds().getY(), 640);
    EXPECT_EQ (popup.versionRow.value, "1.0.1");
    // The switch is 230 wide and ends 96 from the right edge, which puts it at x 717.
    EXPECT_EQ (popup.tooltipsRow.toggle.getBounds(), juce::Rectangle<int> (1043 - 96 - 230, 0, 230, 120));

    juce::StringArray opened;
    // Collects the addresses instead of opening a browser. The lambda refers to a local list, so
    // the opener has to be cleared before the test returns; a failing ASSERT in between would skip
    // that.
    WebLink::setOpener ([&] (const juce::URL& url) { opened.add (url.toString (false)); });
    // The version row is for reading only and must not react to a click.
    EXPECT_TRUE (popup.versionRow.onClick == nullptr);
    EXPECT_TRUE (opened.isEmpty());
    popup.manualRow.onClick();
    EXPECT_EQ (opened, juce::StringArray (WebLink::manualPage));
    WebLink::setOpener ({});
}

TEST (BypassScreen, GeometryAtTheDefaultWindowAndAtZeroSize)
{
    GranularEffectAudioProcessor processor;
    ViewGlob glob (processor.parameters);
    VortelleBypassPopup screen (glob);

    screen.setBounds (0, 0, 652, 885);
    const auto version = screen.getVersionBounds();
    // The text scales with the window: its height is 20 x 0.815 = 16.3, and 48.9 is 60 at the same
    // scale. It stays centred, at 652 / 2 = 326.
    EXPECT_NEAR (version.getY(), 885.0f - 48.9f, 1e-3);
    EXPECT_NEAR (version.getHeight(), 20.0f * 0.815f, 1e-3);
    EXPECT_NEAR (version.getCentreX(), 326.0f, 1e-3);

    // Dark, and the title is drawn in the middle.
    const PaintedImage painted (screen, 1.0f);
    EXPECT_LT (painted.at (20, 20).getBrightness(), 0.15f);

    // A component can be laid out at zero size before it has a window, and the scaled position
    // must still be a finite number then.
    screen.setBounds (0, 0, 0, 0);
    const auto empty = screen.getVersionBounds();
    EXPECT_TRUE (std::isfinite (empty.getX()) && std::isfinite (empty.getY()));
}

TEST (BypassScreen, TheVersionTextOpensTheDownloadsPageOnlyOnAReleaseInside)
{
    GranularEffectAudioProcessor processor;
    ViewGlob glob (processor.parameters);
    VortelleBypassPopup screen (glob);
    screen.setBounds (0, 0, 652, 885);

    int clicks = 0;
    juce::StringArray opened;
    screen.onClick = [&] { ++clicks; };
    WebLink::setOpener ([&] (const juce::URL& url) { opened.add (url.toString (false)); });

    // The press position equals the current one in every event made here. A release therefore
    // doesn't reveal where the press began, and the screen has to remember that from mouseDown.
    auto event = [&] (juce::Point<float> at)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &screen, &screen, juce::Time(), at, juce::Time(), 1, false);
    };
    const auto inside = screen.getVersionBounds().getCentre();
    // The version text lies near y 836 to 852, so this point is well clear of it.
    const juce::Point<float> outside (100.0f, 100.0f);

    // Pressing on the text and sliding off before letting go cancels: no page opens and onClick
    // stays silent.
    screen.mouseDown (event (inside));
    screen.mouseDrag (event (outside));
    screen.mouseUp (event (outside));
    EXPECT_TRUE (opened.isEmpty());
    EXPECT_EQ (clicks, 0);

    screen.mouseDown (event (inside));
    screen.mouseUp (event (inside));
    EXPECT_EQ (opened, juce::StringArray (WebLink::downloadsPage));

    // Away from the text, onClick fires on the press itself. A total of 1 also shows that the
    // earlier presses on the text never reached it.
    screen.mouseDown (event (outside));
    EXPECT_EQ (clicks, 1);
    WebLink::setOpener ({});
}

TEST_F (BasicViewFixture, TheBarsOpenTheirPopupsInPlaceAndTheProfileBarIsOfferedForLocking)
{
    struct Case
    {
        const char* what;
        std::function<void()> toggle;
        juce::Component& popup;
    };
    const Case cases[] = {
        { "preset popup", [this] { view->presetBar.burgerButton.onClick(); }, view->presetPopup },
        { "profile popup", [this] { view->profileBar.nameLabel.onClick(); }, view->profilePopup },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (c.popup.isVisible());
        c.toggle();
        EXPECT_TRUE (c.popup.isVisible());
        // The false argument asks whether the popup is modal at all, not whether it is the
        // frontmost modal component.
        EXPECT_TRUE (c.popup.isCurrentlyModal (false));
        // JUCE calls this on a modal component when input goes elsewhere, so calling it directly
        // stands for that click.
        c.popup.inputAttemptWhenModal(); // a click elsewhere in the window
        ASSERT_TRUE (pumpUntil ([&] { return ! c.popup.isVisible(); }, 2000));
    }

    // The profile bar lies on the profile section's art and carries its own lock toggle.
    EXPECT_NE (std::find (view->lockables.begin(), view->lockables.end(), &view->profileBar), view->lockables.end());
    EXPECT_EQ (view->profileBar.lockToggle.getParentComponent(), view.get());
    // A 160 square centred on the 1213 x 150 bar starts at (3021, 2745) and sticks out 5 above and
    // below. As a child of the bar it would be clipped there, so its parent is the view.
    EXPECT_EQ (view->profileBar.lockToggle.getBounds(), juce::Rectangle<int> (2495 + 1213 / 2 - 80, 2750 + 75 - 80, 160, 160));
}

TEST_F (BasicViewFixture, TheToolbarRowUnderTheGraphShowsEveryIcon)
{
    // Icons are drawn in (218, 218, 218) on the dark theme; the row's own art has none of it.
    const PaintedImage painted (*view, 0.5f);
    auto& toolbar = view->graphToolbar;
    ASSERT_EQ (toolbar.icons.size(), 6u);
    for (size_t i = 0; i < toolbar.icons.size(); ++i)
    {
        auto* icon = toolbar.icons[i];
        const auto area = view->getLocalArea (icon, icon->getLocalBounds());
        // The area is in design units, whatever scale was painted. More than 20 matching pixels
        // rules out a few stray ones.
        EXPECT_GT (countPixelsNear (painted, area, { 218, 218, 218 }, 12), 20) << "icon " << i;
        EXPECT_TRUE (view->getLocalBounds().contains (area)) << "icon " << i;
    }

    // The maker's mark sits on the same row, right of the icons.
    const auto rowArea = view->getLocalArea (&toolbar, toolbar.getLocalBounds());
    EXPECT_TRUE (rowArea.contains (view->makerLogoMark.getBounds()));
}

namespace
{
// The strongest contrast inside an area between any pixel and the colour most of the area
// shows (its background).
double strongestContrastAgainstBackground (const PaintedImage& painted, juce::Rectangle<int> designArea)
{
    // Rounds outward so that partly covered edge pixels count. At scale 0.25 the maker's mark, 611
    // x 65 at (2980, 2401), becomes 153 x 17 pixels at (745, 600).
    const auto area = (designArea.toFloat() * painted.getScale()).getSmallestIntegerContainer()
                          .getIntersection (painted.getImage().getBounds());
    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[painted.getImage().getPixelAt (x, y).getARGB()];
    if (counts.empty())
        return 0.0;

    // If two colours are equally common, the one with the lower ARGB value wins, because the map
    // is sorted and max_element keeps the first.
    const auto background = juce::Colour (std::max_element (counts.begin(), counts.end(), [] (auto& a, auto& b) { return a.second < b.second; })->first);
    double best = 1.0;
    for (const auto& [argb, n] : counts)
        best = std::max (best, contrastRatio (juce::Colour (argb), background));
    return best;
}
} // namespace

TEST_F (BasicViewFixture, TheToolbarIconsAndTheMakersMarkStandOutInBothThemes)
{
    for (const auto theme : { MyAssets::Theme::Dark, MyAssets::Theme::Light })
    {
        view->getViewGlob().setCurrentTheme (theme);
        // Painted anew for each theme, after the switch, since the image is a snapshot.
        const PaintedImage painted (*view, 0.25f);
        const char* themeName = theme == MyAssets::Theme::Light ? "light" : "dark";

        auto& toolbar = view->graphToolbar;
        for (size_t i = 0; i < toolbar.icons.size(); ++i)
        {
            auto* icon = toolbar.icons[i];
            // 3:1 is what a graphic needs against what is next to it to be made out.
            EXPECT_GE (strongestContrastAgainstBackground (painted, view->getLocalArea (icon, icon->getLocalBounds())), 3.0)
                << themeName << " icon " << i;
        }
        EXPECT_GE (strongestContrastAgainstBackground (painted, view->makerLogoMark.getBounds()), 3.0) << themeName << " maker's mark";
    }
}

TEST_F (BasicViewFixture, TheShapesButtonOpensThePopupOverTheGraphAndSaveAsksForAShapeFile)
{
    MouseSynth mouse (*view);
    auto& browse = view->graphToolbar.browseButton;
    const auto browseCentre = view->getLocalArea (&browse, browse.getLocalBounds()).getCentre().toFloat();
    // A point of the graph panel's slider row that the open popup covers.
    const juce::Point<float> underPopup (900.0f, 2640.0f);
    ASSERT_TRUE (view->graphPanel.isParentOf (mouse.targetAt (underPopup)));

    mouse.click (browseCentre);
    ASSERT_TRUE (view->graphShapePopup.isVisible());
    EXPECT_TRUE (view->graphShapePopup.isCurrentlyModal (false));
    EXPECT_EQ (view->graphShapePopup.getBounds(), juce::Rectangle<int> (0, 2532, 1863, 2182));
    auto* target = mouse.targetAt (underPopup);
    // The hit may land on the popup itself or on something inside it, and both mean that it covers
    // the panel.
    EXPECT_TRUE (target == &view->graphShapePopup || view->graphShapePopup.isParentOf (target));
    EXPECT_EQ (PaintedImage (*view, 0.25f).at (1500, 4640), juce::Colour (23, 23, 23)) << "the popup's background";

    view->graphShapePopup.inputAttemptWhenModal(); // a click elsewhere in the window
    ASSERT_TRUE (pumpUntil ([&] { return ! view->graphShapePopup.isVisible(); }, 2000));
    EXPECT_TRUE (view->graphPanel.isParentOf (mouse.targetAt (underPopup)));

    juce::StringArray asked;
    // Records the question and never calls the callback, so no file is chosen and nothing is
    // saved.
    processor->chooseFileToSave = [&] (const juce::String& title, const juce::File&, const juce::String& pattern,
                                       std::function<void (juce::File)>) { asked.add (title + " " + pattern); };
    auto& save = view->graphToolbar.saveButton;
    mouse.click (view->getLocalArea (&save, save.getLocalBounds()).getCentre().toFloat());
    EXPECT_EQ (asked, juce::StringArray ("Save Your Graph! *.shape"));
}

TEST_F (BasicViewFixture, TheToolbarSavesTheGraphAndSaysSoWhenTheFileCannotBeWritten)
{
    // createTempFile only picks an unused name, so the folder still has to be created.
    const auto folder = juce::File::createTempFile ("shapes");
    ASSERT_TRUE (folder.createDirectory());
    // A file can't have children, so saving below this one fails whatever the user's access rights
    // are.
    const auto notAFolder = folder.getChildFile ("plain file");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));

    // Lists the titles of the alert windows open right now, so an empty list means that no failure
    // was reported.
    auto alerts = []
    {
        juce::StringArray titles;
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                titles.add (alert->getName());
        return titles;
    };

    struct Case
    {
        const char* what;
        juce::File chosen;
        bool written;
    };
    const Case cases[] = {
        { "a writable file", folder.getChildFile ("mine"), true },
        { "a file inside a plain file", notAFolder.getChildFile ("mine.shape"), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Answers at once with the case's file, as if the user had picked it in the dialog.
        processor->chooseFileToSave = [&] (const juce::String&, const juce::File&, const juce::String&,
                                           std::function<void (juce::File)> onChosen) { onChosen (c.chosen); };
        view->graphToolbar.saveButton.onClick();
        // Gives an alert posted as a message time to appear, so that finding none in the good case
        // means something.
        pumpMessages (50);

        // The choice "mine" has no extension and has to be saved as "mine.shape"; "mine.shape"
        // stays as it is.
        const auto file = c.chosen.withFileExtension ("shape");
        EXPECT_EQ (file.existsAsFile(), c.written);
        if (c.written)
        {
            EXPECT_TRUE (alerts().isEmpty());
            EXPECT_TRUE (file.loadFileAsString().contains ("\"points\""));
            continue;
        }

        ASSERT_TRUE (pumpUntil ([&] { return ! alerts().isEmpty(); }, 2000));
        EXPECT_EQ (alerts(), juce::StringArray ("The graph was not saved"));
        // Counts down because closing an alert can take it out of the list, which would shift the
        // indices still to come.
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                alert->exitModalState (0);
        // Waits until the alerts are really gone, so that none is left for a later test to find.
        ASSERT_TRUE (pumpUntil ([&] { return alerts().isEmpty(); }, 2000));
    }
    folder.deleteRecursively();
}

TEST_F (BasicViewFixture, UnderTheLockVeilTheTopBarsPopupsStayUsable)
{
    MouseSynth mouse (*view);
    // The middle of a part in the view's coordinates, which is what the synthesized mouse takes.
    auto centre = [this] (juce::Component& c) { return view->getLocalArea (&c, c.getLocalBounds()).toFloat().getCentre(); };

    mouse.click (centre (view->lockToggleButton));
    // The veil starts at y 342, below the top bar, so the bar's buttons stay reachable. The popups
    // open over the veiled area and have to be in front of it.
    ASSERT_TRUE (view->lockOverlay.isVisible());

    mouse.click (centre (view->settingsCreator.gearButton));
    ASSERT_TRUE (view->settingsPopup.isVisible());
    auto& lightTheme = view->settingsPopup.lightThemeRow.toggle;
    EXPECT_EQ (mouse.targetAt (centre (lightTheme)), &lightTheme);
    mouse.click (centre (lightTheme));
    EXPECT_TRUE (view->getViewGlob().assets.isLight());
    // The second click returns to the dark theme, which the colour checked below belongs to.
    mouse.click (centre (lightTheme));
    EXPECT_FALSE (view->getViewGlob().assets.isLight());

    // Painted, the popup is as bright as without the veil.
    const PaintedImage painted (*view, 0.25f);
    // The first row starts 40 down, so a point 20 down shows the popup's bare background.
    const auto margin = view->settingsPopup.getBounds().getTopLeft() + juce::Point<int> (500, 20);
    EXPECT_LT (channelDistance (painted.at (margin), juce::Colour (31, 31, 31)), 6);

    view->settingsPopup.inputAttemptWhenModal();
    ASSERT_TRUE (pumpUntil ([&] { return ! view->settingsPopup.isVisible(); }, 2000));

    view->presetBar.burgerButton.onClick();
    ASSERT_TRUE (view->presetPopup.isVisible());
    // This is about (2018, 1483), well inside the veiled area, so a popup behind the veil would
    // not be hit.
    const auto inPopup = centre (view->presetPopup);
    EXPECT_TRUE (view->presetPopup.isParentOf (mouse.targetAt (inPopup)) || mouse.targetAt (inPopup) == &view->presetPopup);
    view->presetPopup.inputAttemptWhenModal();
    ASSERT_TRUE (pumpUntil ([&] { return ! view->presetPopup.isVisible(); }, 2000));
}

TEST (BasicViewPictures, TheLargePicturesShowAPlainFillAtFirstPaintAndThemselvesOnceDecoded)
{
    // A picture of our own in place of each large one, in a colour none of the stand-ins has.
    const juce::Colour magenta (230, 20, 200);
    const auto images = VeskUtils::miscRootFolder().getChildFile ("sd images");
    const char* names[] = { "warp.png", "profile_panel_stripped.png", "screenbg.png" };
    for (const auto* name : names)
    {
        juce::Image picture (juce::Image::RGB, 120, 120, true);
        picture.clear (picture.getBounds(), magenta);
        const auto file = images.getChildFile (name);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // FileOutputStream appends to an existing file, so a leftover picture would end up in
        // front of the new one. The stream closes at the end of each round, before the view looks
        // for the files.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (picture, out));
    }

    {
        GranularEffectAudioProcessor processor;
        BasicView view (processor);
        view.setBounds (0, 0, BasicView::designWidth, BasicView::designHeight);
        juce::Component* parts[] = { &view.leftTexture, &view.rightTexture };

        // The first paint: a plain fill that is not the picture, and not left black.
        for (auto* part : parts)
        {
            // No messages are pumped before this paint. The fill must be opaque, clearly not
            // magenta and brighter than black.
            const auto colour = PaintedImage (*part, 0.1f).at (part->getWidth() / 2.0f, part->getHeight() / 2.0f);
            EXPECT_GT (channelDistance (colour, magenta), 100);
            EXPECT_EQ (colour.getAlpha(), 255);
            EXPECT_GT (colour.getBrightness(), 0.02f);
        }

        // The pictures themselves once the picture thread has decoded them.
        for (auto* part : parts)
            EXPECT_TRUE (pumpUntil ([&] { return channelDistance (PaintedImage (*part, 0.1f).at (part->getWidth() / 2.0f, part->getHeight() / 2.0f), magenta) <= 3; }))
                << part->getName();
    }

    // The view and processor are gone by now, so nothing still uses the files. Left behind, they
    // would replace the real pictures in later runs.
    for (const auto* name : names)
        images.getChildFile (name).deleteFile();
}
