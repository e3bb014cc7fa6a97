/*
 * Checks the panel's geometry, its painting and its embedded resources. The layout tests build a
 * real panel through the shared fixture and compare component bounds and painted pixels with
 * numbers that hold for its 1200 x 1310 box. The plain TEST cases need no library: they parse
 * icons and a picture, feed good and bad font data, and paint a scrollbar and icon buttons into
 * small cleared images. In those images an unpainted pixel keeps alpha 0, which is how the tests
 * tell "nothing drawn here" from "drawn in black".
 */
#include "tests/ui/PresetBrowserFixture.h"

#include "PresetBrowserAssets.h"
#include "preset_library/browser/BrowserFont.h"
#include "preset_library/browser/ViewportLookAndFeel.h"
#include "tests/ui/support/PaintedImage.h"

namespace browsertest
{
using PresetBrowserLayout = BrowserFixture;

TEST_F (PresetBrowserLayout, TheBodyOf880By1130MatchesTheDesign)
{
    writePreset ("Alpha", "One.tovo", "One");
    makeBrowser();
    auto& b = body();
    // The margins are half of what the box has over the body: (1200 - 880) / 2 = 160 and (1310 -
    // 1130) / 2 = 90. This is an ASSERT because the numbers below mean nothing for a body of
    // another size.
    ASSERT_EQ (b.getBounds(), juce::Rectangle<int> (160, 90, 880, 1130));

    // getBounds counts from a component's direct parent, so a button nested in a panel has that
    // panel's coordinates. The toolbar buttons step by 46 (838, 792, 746, 700). The two overlays
    // have exactly the preset list's bounds, so they cover it, and all three end 12 units short of
    // the body on the right (230 + 638 = 868) and at the bottom (70 + 1048 = 1118).
    const struct { juce::Component* component; juce::Rectangle<int> bounds; } cases[] = {
        { &b.deleteButton, { 838, 18, 25, 25 } },
        { &b.saveButton, { 792, 18, 25, 25 } },
        { &b.randomButton, { 746, 18, 25, 25 } },
        { &b.colourFilterButton, { 700, 18, 25, 25 } },
        { &b.closeColourFilterButton, { 700, 18, 25, 25 } },
        { &b.nextButton, { 646, 22, 17, 17 } },
        { &b.previousButton, { 600, 22, 17, 17 } },
        { &b.searchComponent, { 235, 2, 352, 58 } },
        { &b.colourFilterPanel, { 520, 10, 175, 44 } },
        { &b.packList, { 4, 68, 204, 1004 } },
        { &b.presetList, { 230, 70, 638, 1048 } },
        { &b.confirmCancelPanel, { 230, 70, 638, 1048 } },
        { &b.savePackSelectionOverlay, { 230, 70, 638, 1048 } },
        { &b.shopButton, { 145, 1090, 20, 20 } },
        { &b.importButton, { 125, 21, 20, 20 } },
        { &b.createPackButton, { 160, 21, 20, 20 } },
        { &b.allColoursButton, { 4, 8, 30, 30 } },
        { &b.filterColourButtons[3], { 144, 8, 30, 30 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.component->getBounds(), c.bounds) << c.component->getName();

    // The first three lines stand 11 units left of a toolbar button: 838 - 11 = 827, 792 - 11 =
    // 781, 746 - 11 = 735. The last falls in the gap between the previous button, which ends at
    // 617, and the next button at 646.
    const float dividers[] = { 827.0f, 781.0f, 735.0f, 631.0f };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (b.dividerLines[i].getStartX(), dividers[i]) << i;
    // Halfway between the next button's right edge, 646 + 17 = 663, and the colour filter button
    // at 700.
    EXPECT_FLOAT_EQ (b.navigationDividerX, 681.5f);
    // Both buttons have the same bounds, so just one of them may show at a time.
    EXPECT_FALSE (b.closeColourFilterButton.isVisible());
    EXPECT_TRUE (b.colourFilterButton.isVisible());
}

TEST_F (PresetBrowserLayout, SmallAndEmptyBodiesLayOutWithoutNegativeSizes)
{
    writePreset ("Alpha", "One.tovo", "One");
    makeBrowser();
    // With 160 and 90 units of margin on each side, these boxes leave bodies of 252 x 300 and 0 x
    // 0, then one smaller than its own margins, then 10 x 10.
    for (auto size : { juce::Point<int> (252 + 320, 300 + 180), juce::Point<int> (320, 180), juce::Point<int> (0, 0), juce::Point<int> (330, 190) })
    {
        browser->setSize (size.x, size.y);
        for (auto* child : body().getChildren())
        {
            EXPECT_GE (child->getWidth(), 0) << size.toString();
            EXPECT_GE (child->getHeight(), 0) << size.toString();
        }
        // No pixel is read here: the panel only has to get through being painted at this size.
        PaintedImage painted (*browser, 1.0f);
        juce::ignoreUnused (painted);
    }
}

TEST_F (PresetBrowserLayout, ThePanelPaintsItsFrameAndLeavesItsMarginToWhatLiesBehind)
{
    writePreset ("Alpha", "One.tovo", "One");
    makeBrowser();
    PaintedImage painted (*browser, 1.0f);
    // Outline grey around the body, black inside, the pack-column divider, and nothing in the margin.
    EXPECT_LE (channelDistance (painted.at (160 + 4, 90 + 500), juce::Colour (90, 90, 90)), 8);
    // (400, 40) in the body lies inside the search field, which spans 235 to 587 across and 2 to
    // 60 down.
    EXPECT_LE (channelDistance (painted.at (160 + 400, 90 + 40), juce::Colours::black), 8) << "behind the search field";
    // x = 220 falls in the gap between the pack list, which ends at 4 + 204 = 208, and the preset
    // list, which starts at 230.
    EXPECT_LE (channelDistance (painted.at (160 + 220, 90 + 700), juce::Colour (90, 90, 90)), 8);
    EXPECT_EQ (painted.at (50, 50).getAlpha(), 0);

    // A false hit test lets the mouse through to whatever lies behind the margin; (600, 600) is
    // well within the body.
    EXPECT_FALSE (browser->hitTest (50, 50));
    EXPECT_TRUE (browser->hitTest (600, 600));
}

TEST (PresetBrowserAssets, IconsParseWithViewBoxesEqualToTheirCanvases)
{
    namespace assets = plain_preset_manager::gui::presets::assets;
    const struct { const char* data; int size; int width; int height; } icons[] = {
        { assets::Icon_Load_svg, assets::Icon_Load_svgSize, 44, 44 },
        { assets::Icon_CreateNew_svg, assets::Icon_CreateNew_svgSize, 26, 26 },
        { assets::Icon_Shop_svg, assets::Icon_Shop_svgSize, 26, 26 },
        { assets::Icon_Left_svg, assets::Icon_Left_svgSize, 18, 20 },
        { assets::Icon_Right_svg, assets::Icon_Right_svgSize, 18, 20 },
        { assets::Icon_Delete_svg, assets::Icon_Delete_svgSize, 26, 26 },
        { assets::Icon_Save_svg, assets::Icon_Save_svgSize, 26, 26 },
        { assets::Icon_Random_svg, assets::Icon_Random_svgSize, 26, 26 },
        { assets::Icon_Close_svg, assets::Icon_Close_svgSize, 26, 26 },
        { assets::Icon_Search_svg, assets::Icon_Search_svgSize, 26, 26 },
        { assets::Icon_Edit_svg, assets::Icon_Edit_svgSize, 26, 26 },
        { assets::cluster_svg, assets::cluster_svgSize, 16, 16 },
        { assets::Icon_PackShow_svg, assets::Icon_PackShow_svgSize, 26, 18 },
        { assets::Icon_PackHide_svg, assets::Icon_PackHide_svgSize, 26, 18 },
    };
    for (const auto& icon : icons)
    {
        const auto text = juce::String::fromUTF8 (icon.data, icon.size);
        const auto xml = juce::parseXML (text);
        // An ASSERT, since the lines below dereference the parsed element.
        ASSERT_NE (xml, nullptr) << text;
        // A viewBox such as "0 0 18 20" splits into four tokens, of which the last two are width
        // and height.
        const auto viewBox = juce::StringArray::fromTokens (xml->getStringAttribute ("viewBox"), " ", "");
        ASSERT_EQ (viewBox.size(), 4) << text;
        EXPECT_EQ (viewBox[2].getIntValue(), icon.width) << text;
        EXPECT_EQ (viewBox[3].getIntValue(), icon.height) << text;
        EXPECT_EQ (xml->getIntAttribute ("width"), icon.width);
        EXPECT_EQ (xml->getIntAttribute ("height"), icon.height);

        // Well-formed XML is not enough: the data must also be recognised as a drawable, or a
        // button would have nothing to paint.
        auto drawable = juce::Drawable::createFromImageData (icon.data, (size_t) icon.size);
        ASSERT_NE (drawable, nullptr) << text;
        // White shapes only: the buttons recolour white.
        EXPECT_FALSE (text.containsIgnoreCase ("#000")) << text;
    }

    // An image that fails to decode has width and height 0, so the size check also covers
    // decoding.
    const auto picture = juce::ImageFileFormat::loadFrom (assets::_DEFAULT_png, (size_t) assets::_DEFAULT_pngSize);
    EXPECT_EQ (picture.getWidth(), 175);
    EXPECT_EQ (picture.getHeight(), 175);
}

TEST (PresetBrowserFont, FontDataIsCheckedBeforeTheTypefaceIsMade)
{
    namespace assets = plain_preset_manager::gui::presets::assets;
    EXPECT_TRUE (BrowserFont::looksLikeFontData (assets::Inter_Medium_otf, (size_t) assets::Inter_Medium_otfSize));

    // The first 4096 bytes keep the start of a real font, so a check that looked only at the
    // leading signature would accept them.
    juce::MemoryBlock truncated (assets::Inter_Medium_otf, 4096);
    const char garbage[] = "this is not a font at all, just text";
    const struct { const void* data; size_t size; } bad[] = {
        { nullptr, 0 }, { garbage, sizeof (garbage) }, { truncated.getData(), truncated.getSize() }, { assets::Inter_Medium_otf, 11 },
    };
    for (const auto& b : bad)
    {
        // The check and the maker both have to refuse each block; a maker that relied on its
        // callers to check first would fail here.
        EXPECT_FALSE (BrowserFont::looksLikeFontData (b.data, b.size)) << b.size;
        EXPECT_EQ (BrowserFont::makeTypeface (b.data, b.size), nullptr);
    }

    const auto font = BrowserFont::get (26.0f);
    EXPECT_FLOAT_EQ (font.getHeight(), 26.0f);
    EXPECT_EQ (font.getTypefaceName(), "Inter");
    // NaN compares false with everything, so a limit built from plain comparisons can let it
    // through; the font must still get a positive height.
    EXPECT_GT (BrowserFont::get (std::numeric_limits<float>::quiet_NaN()).getHeight(), 0.0f);
}

TEST (PresetBrowserScrollbar, ANarrowBarDrawsOnlyItsBackground)
{
    ViewportLookAndFeel laf;
    juce::ScrollBar bar (true);
    for (int width : { 0, 3, 6, 12 })
    {
        // The image is 20 wide and the widest bar 12, which leaves columns on the right where any
        // overdrawing shows.
        juce::Image image (juce::Image::ARGB, 20, 100, true);
        juce::Graphics g (image);
        // The thumb starts at 10 and is 40 long, so the row y = 30 read below runs through its
        // middle.
        laf.drawScrollbar (g, bar, 0, 0, width, 100, true, 10, 40, false, false);
        for (int x = 0; x < 20; ++x)
        {
            const auto pixel = image.getPixelAt (x, 30);
            if (x >= width)
            {
                EXPECT_EQ (pixel.getAlpha(), 0) << width << " " << x;
            }
        }
        if (width == 12)
        {
            EXPECT_EQ (image.getPixelAt (6, 30), juce::Colour (90, 90, 90));
        }
        // Width 0 is left out because it has no pixel to read. For 3 and 6 the middle column is 1
        // and 3, and black there means no thumb was drawn.
        if (width <= 6 && width > 0)
        {
            EXPECT_EQ (image.getPixelAt (width / 2, 30), juce::Colours::black);
        }
    }
}
}

namespace browsertest
{
TEST (PresetBrowserSvgButton, IconsAreRecolouredCentredAndNeverScaledUp)
{
    const juce::String square = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10"><rect width="10" height="10" fill="#fff"/></svg>)";
    // Centred in 30 x 30, the icon covers 10 to 20 on both axes: (15, 15) and (12, 17) hit it, (8,
    // 8) and (22, 22) miss it. The white source turns grey at rest and stays white when hovered.
    const struct { const char* what; juce::String svg; juce::Rectangle<int> bounds; bool over; juce::Point<int> inside; juce::Point<int> outside; juce::Colour colour; } cases[] = {
        // A 10 x 10 icon in a 30 x 30 button stays 10 x 10, centred.
        { "small, at rest", square, { 0, 0, 30, 30 }, false, { 15, 15 }, { 8, 8 }, juce::Colour (119, 119, 119) },
        { "small, hovered", square, { 0, 0, 30, 30 }, true, { 12, 17 }, { 22, 22 }, juce::Colours::white },
        // In a 6 x 6 button it shrinks to fit.
        { "large", square, { 0, 0, 6, 6 }, false, { 1, 1 }, { 7, 7 }, juce::Colour (119, 119, 119) },
    };
    for (const auto& c : cases)
    {
        SvgButton button ("b", c.svg.toRawUTF8(), c.svg.getNumBytesAsUTF8());
        button.setBounds (c.bounds);
        juce::Image image (juce::Image::ARGB, 30, 30, true);
        juce::Graphics g (image);
        // Painted directly with the hover flag, so no real mouse state is involved.
        button.paintButton (g, c.over, false);
        EXPECT_LE (channelDistance (image.getPixelAt (c.inside.x, c.inside.y), c.colour), 4) << c.what;
        EXPECT_EQ (image.getPixelAt (c.outside.x, c.outside.y).getAlpha(), 0) << c.what;
    }

    // Data that does not parse: nothing painted, the click still works.
    const char garbage[] = "<svg this is not";
    SvgButton broken ("broken", garbage, sizeof (garbage));
    broken.setBounds (0, 0, 20, 20);
    broken.setVisible (true);
    // The null drawable is what paintButton has to cope with below, in its hovered and pressed
    // state.
    EXPECT_EQ (broken.getDrawable(), nullptr);
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (image);
    broken.paintButton (g, true, true);
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);
    int clicks = 0;
    broken.onClick = [&] { ++clicks; };
    MouseSynth mouse (broken);
    mouse.click ({ 10.0f, 10.0f });
    EXPECT_EQ (clicks, 1);
}
}
