/*
 * Checks the catalogue of pictures, icons and colours that MyAssets hands out. Most tests are a
 * table of member function pointers with expected values, walked by one loop in which SCOPED_TRACE
 * names the failing row. MyAssets follows the Theme variable it was built with, so several tests
 * change that variable and ask the same object again. Icons are judged by the set of colours found
 * in their drawable tree, pictures by size or pixels. The last two tests read pictures from disk,
 * first usable ones and then files that have to come back as null images.
 */
#include <gtest/gtest.h>

#include "core/VeskUtils.h"
#include "toolkit/MyAssets.h"
#include "tests/support/ImageCompare.h"

#include <functional>
#include <set>
#include <string>

namespace
{
using Theme = MyAssets::Theme;
using ImageAccessor = juce::Image (MyAssets::*)() const;
using DrawableAccessor = std::unique_ptr<juce::Drawable> (MyAssets::*)() const;
using ColourAccessor = juce::Colour (MyAssets::*)() const;

// Every visible colour a drawable fills or strokes with (a shape without a stroke still reports
// an opaque black one of width 0).
void collectColours (const juce::Component& drawable, std::set<juce::uint32>& colours)
{
    // Gradient and image fills are passed over. Colours are stored with their alpha, so a half
    // transparent grey would not match the opaque constants below.
    const auto add = [&] (const juce::FillType& fill)
    {
        if (fill.isColour() && fill.colour.getAlpha() > 0)
            colours.insert (fill.colour.getARGB());
    };

    // Groups in the tree are not shapes and have no fill of their own; for them the cast gives
    // null and just the children are searched.
    if (auto* shape = dynamic_cast<const juce::DrawableShape*> (&drawable))
    {
        add (shape->getFill());
        if (shape->getStrokeType().getStrokeThickness() > 0.0f)
            add (shape->getStrokeFill());
    }

    for (auto* child : drawable.getChildren())
        collectColours (*child, colours);
}

// A null drawable gives an empty set, so a missing icon fails the check for its expected colour
// instead of crashing the test.
std::set<juce::uint32> coloursOf (const std::unique_ptr<juce::Drawable>& drawable)
{
    std::set<juce::uint32> colours;
    if (drawable != nullptr)
        collectColours (*drawable, colours);
    return colours;
}

juce::File sdImages() { return VeskUtils::miscRootFolder().getChildFile ("sd images"); }

// The ASSERT macros need a void function and return from this one alone: after a failure here the
// calling test goes on, and its own size checks fail as well.
void writePng (const juce::File& file, int width, int height)
{
    file.getParentDirectory().createDirectory();
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), juce::Colours::darkslategrey);
    // A FileOutputStream opened on an existing file writes after the old content, so the file is
    // removed first. The stream closes on return, before the caller reads the picture.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

// Opaque ARGB values, named by their grey level where there is one: 0xda is 218 and 0x2c is 44.
constexpr juce::uint32 grey218 = 0xffdadada, grey44 = 0xff2c2c2c, black = 0xff000000, pink = 0xffff7eb2, red = 0xffff7375,
                       green = 0xffa9e290;
} // namespace

TEST (AssetCatalogue, EmbeddedPicturesHaveTheirDesignSizes)
{
    const struct
    {
        const char* name;
        ImageAccessor accessor;
        int width, height;
    } cases[] = {
        { "sliderBackground", &MyAssets::sliderBackground, 932, 224 },
        { "topBarBackground", &MyAssets::topBarBackground, 3728, 342 },
        { "topBarBackground_Light", &MyAssets::topBarBackground_Light, 3728, 342 },
        { "bottomBarBackground", &MyAssets::bottomBarBackground, 3728, 348 },
        { "bottomBarBackground_Light", &MyAssets::bottomBarBackground_Light, 3728, 348 },
        { "tovoAudioLogo", &MyAssets::tovoAudioLogo, 764, 83 },
        { "cornerResizer", &MyAssets::cornerResizer, 73, 73 },
        { "cornerResizer_Light", &MyAssets::cornerResizer_Light, 73, 73 },
        { "pitchQuantOn_Shadowed", &MyAssets::pitchQuantOn_Shadowed, 208, 208 },
        { "pitchQuantOff_Shadowed", &MyAssets::pitchQuantOff_Shadowed, 208, 208 },
        { "pingPongOn_Shadowed", &MyAssets::pingPongOn_Shadowed, 208, 208 },
        { "pingPongOff_Shadowed", &MyAssets::pingPongOff_Shadowed, 208, 208 },
        { "pitchQuantOn_Light", &MyAssets::pitchQuantOn_Light, 208, 208 },
        { "pitchQuantOff_Light", &MyAssets::pitchQuantOff_Light, 208, 208 },
        { "pingPongOn_Light", &MyAssets::pingPongOn_Light, 208, 208 },
        { "pingPongOff_Light", &MyAssets::pingPongOff_Light, 208, 208 },
        { "tovoAudioLogoOnly", &MyAssets::tovoAudioLogoOnly, 612, 65 },
        { "vortelleLogoOnly", &MyAssets::vortelleLogoOnly, 939, 191 },
        { "vortelleLogoOnly_Light", &MyAssets::vortelleLogoOnly_Light, 939, 191 },
    };

    // The sizes must hold under both themes, for the accessors with _Light in their name as well
    // as for the others. A null image has width and height 0, so it fails the checks without a
    // crash.
    for (auto theme : { Theme::Dark, Theme::Light })
    {
        MyAssets assets (theme);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + (theme == Theme::Light ? " light" : " dark"));
            const auto image = (assets.*c.accessor)();
            EXPECT_EQ (image.getWidth(), c.width);
            EXPECT_EQ (image.getHeight(), c.height);
        }
    }
}

TEST (AssetCatalogue, TheBarsShrunkAsDecodedLookLikeTheBarsScaledDown)
{
    using Sized = juce::Image (MyAssets::*) (int, int) const;
    // Pairs each accessor for the whole picture with the one that takes a target size. The light
    // pictures have accessors of their own, so a single theme is enough here.
    const struct { const char* name; ImageAccessor whole; Sized within; } cases[] = {
        { "topBarBackground", &MyAssets::topBarBackground, &MyAssets::topBarBackgroundWithin },
        { "topBarBackground_Light", &MyAssets::topBarBackground_Light, &MyAssets::topBarBackground_LightWithin },
        { "bottomBarBackground", &MyAssets::bottomBarBackground, &MyAssets::bottomBarBackgroundWithin },
        { "bottomBarBackground_Light", &MyAssets::bottomBarBackground_Light, &MyAssets::bottomBarBackground_LightWithin },
    };

    Theme theme = Theme::Dark;
    MyAssets assets (theme);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto whole = (assets.*c.whole)();
        const auto shrunk = (assets.*c.within) (652, 60);
        // The result must have exactly the size asked for, not the nearest one that keeps the
        // proportions: a bar of 3728 by 342 scaled to width 652 would be 59.8 high. The test stops
        // here on a mismatch, because the clips below assume this size.
        ASSERT_EQ (shrunk.getBounds(), juce::Rectangle<int> (652, 60));
        const auto scaled = whole.rescaled (652, 60, juce::Graphics::highResamplingQuality);
        // Averaged over a few pixels, so that two ways of filtering agree.
        for (int x = 10; x < 640; x += 90)
        {
            // Shrinks a block of 8 by 8 pixels to one pixel, for seven blocks from x = 10 to x =
            // 550 in rows 20 to 27. Only brightness is compared, within 0.05, so a shift in hue
            // alone would go unnoticed.
            const auto a = shrunk.getClippedImage ({ x, 20, 8, 8 }).rescaled (1, 1, juce::Graphics::mediumResamplingQuality).getPixelAt (0, 0);
            const auto b = scaled.getClippedImage ({ x, 20, 8, 8 }).rescaled (1, 1, juce::Graphics::mediumResamplingQuality).getPixelAt (0, 0);
            EXPECT_NEAR (a.getBrightness(), b.getBrightness(), 0.05f) << x;
        }
    }
}

TEST (AssetCatalogue, TheSliderPlateFollowsTheThemeAndAnyOtherValueIsDark)
{
    Theme theme = Theme::Dark;
    MyAssets assets (theme);
    const auto dark = assets.sliderBackground();

    // The same object is asked again after the variable changes, so this fails if the theme is
    // copied at construction.
    theme = Theme::Light;
    const auto light = assets.sliderBackground();

    // No enumerator is expected to match 7; such a value must fall back to the dark plate, and to
    // the dark text colour checked at the end.
    theme = static_cast<Theme> (7);
    const auto seven = assets.sliderBackground();

    EXPECT_EQ (light.getBounds(), dark.getBounds());
    // Equal bounds alone would also hold if the dark plate came back twice, so the pixels have to
    // differ.
    EXPECT_FALSE (samePixels (light, dark));
    EXPECT_TRUE (samePixels (seven, dark));
    EXPECT_EQ (assets.sliderText(), juce::Colour (218, 218, 218));
}

TEST (AssetCatalogue, EveryCallHandsOutItsOwnImage)
{
    Theme theme = Theme::Dark;
    MyAssets assets (theme);
    auto first = assets.cornerResizer();
    const auto second = assets.cornerResizer();
    // The two must start out equal, or the difference found after the clear would prove nothing.
    ASSERT_TRUE (samePixels (first, second));

    // A juce::Image is a handle that shares its pixels when copied. If the catalogue handed out
    // one stored image, this clear would also turn second red, and the image fetched last as well.
    first.clear (first.getBounds(), juce::Colours::red);
    EXPECT_FALSE (samePixels (first, second));
    EXPECT_TRUE (samePixels (second, assets.cornerResizer()));
}

// Each row names one colour the icon must contain and one it must not, so an icon left unswapped
// fails on both. upDownArrow changes with the theme, and with -3 it uses its dark colours.
// leftArrow1 keeps its light grey under the light theme; its black form is a separate accessor.
TEST (AssetCatalogue, IconsCarryTheirColoursAndSwaps)
{
    const struct
    {
        const char* name;
        DrawableAccessor accessor;
        Theme theme;
        juce::uint32 present, absent;
    } cases[] = {
        { "upDownArrow dark", &MyAssets::upDownArrow, Theme::Dark, grey218, grey44 },
        { "upDownArrow light", &MyAssets::upDownArrow, Theme::Light, grey44, grey218 },
        { "upDownArrow other", &MyAssets::upDownArrow, static_cast<Theme> (-3), grey218, grey44 },
        { "leftArrow1", &MyAssets::leftArrow1, Theme::Light, grey218, black },
        { "leftArrow1Black", &MyAssets::leftArrow1Black, Theme::Dark, black, grey218 },
        { "rightArrow1Black", &MyAssets::rightArrow1Black, Theme::Light, black, grey218 },
        { "graphIconNew", &MyAssets::graphIconNew, Theme::Dark, grey218, pink },
        { "colorLocked", &MyAssets::colorLocked, Theme::Dark, red, grey218 },
        { "topLockIconToggledOnState", &MyAssets::topLockIconToggledOnState, Theme::Dark, grey218, red },
        { "colorUnlocked", &MyAssets::colorUnlocked, Theme::Light, green, grey218 },
        { "gearIconSVG", &MyAssets::gearIconSVG, Theme::Light, grey218, grey44 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The copy is a variable of its own that lives through the call, since MyAssets keeps
        // looking at the theme it is given.
        auto theme = c.theme;
        const auto colours = coloursOf ((MyAssets (theme).*c.accessor)());
        EXPECT_TRUE (colours.count (c.present));
        EXPECT_FALSE (colours.count (c.absent));
    }
}

// Compares the drawable's bounds, origin included, so an icon whose artwork is shifted or cropped
// fails even when its width and height are right.
TEST (AssetCatalogue, IconsHaveTheirViewBoxes)
{
    const struct
    {
        const char* name;
        DrawableAccessor accessor;
        float width, height;
    } cases[] = {
        { "leftArrow2", &MyAssets::leftArrow2, 55, 58 },       { "rightArrow2", &MyAssets::rightArrow2, 55, 58 },
        { "leftArrow1", &MyAssets::leftArrow1, 31, 66 },       { "rightArrow1", &MyAssets::rightArrow1, 31, 70 },
        { "leftArrow1Black", &MyAssets::leftArrow1Black, 31, 66 }, { "rightArrow1Black", &MyAssets::rightArrow1Black, 31, 70 },
        { "burger", &MyAssets::burger, 68, 56 },               { "save", &MyAssets::save, 79, 79 },
        { "graphIconNew", &MyAssets::graphIconNew, 151, 83 },  { "pencilIcon", &MyAssets::pencilIcon, 85, 84 },
        { "unlockedIcon", &MyAssets::unlockedIcon, 87, 116 },  { "colorLocked", &MyAssets::colorLocked, 101, 135 },
        { "colorUnlocked", &MyAssets::colorUnlocked, 101, 135 }, { "initIcon", &MyAssets::initIcon, 90, 87 },
        { "steppyIcon", &MyAssets::steppyIcon, 162, 85 },      { "wigglyIcon", &MyAssets::wigglyIcon, 180, 85 },
        { "upDownArrow", &MyAssets::upDownArrow, 91, 58 },     { "topLockIconToggledOnState", &MyAssets::topLockIconToggledOnState, 101, 135 },
        { "diceIconSVG", &MyAssets::diceIconSVG, 104, 116 },   { "gearIconSVG", &MyAssets::gearIconSVG, 112, 112 },
    };

    Theme theme = Theme::Light;
    MyAssets assets (theme);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto drawable = (assets.*c.accessor)();
        // Stops the test on a null drawable, because the next line dereferences it.
        ASSERT_NE (drawable, nullptr);
        EXPECT_EQ (drawable->getDrawableBounds(), juce::Rectangle<float> (0, 0, c.width, c.height));
    }
}

TEST (AssetCatalogue, NamedColoursForBothThemes)
{
    const struct
    {
        const char* name;
        ColourAccessor accessor;
        juce::Colour dark, light;
    } cases[] = {
        { "sliderText", &MyAssets::sliderText, { 218, 218, 218 }, { 44, 44, 44 } },
        { "horiSliderBg1", &MyAssets::horiSliderBg1, { 79, 79, 79 }, { 155, 155, 155 } },
        { "horiSliderBg2", &MyAssets::horiSliderBg2, { 15, 15, 15 }, { 60, 60, 60 } },
        { "horiSliderOl2", &MyAssets::horiSliderOl2, { 102, 102, 102 }, { 182, 182, 182 } },
        { "horiSliderStroke", &MyAssets::horiSliderStroke, { 105, 105, 105 }, { 58, 58, 58 } },
        { "cpvBg1", &MyAssets::cpvBg1, { 43, 43, 43 }, { 205, 205, 205 } },
        { "cpvBg2", &MyAssets::cpvBg2, { 25, 25, 25 }, { 179, 179, 179 } },
        { "cpvOl1", &MyAssets::cpvOl1, { 16, 16, 16 }, { 142, 142, 142 } },
        { "cpvOl2", &MyAssets::cpvOl2, { 72, 72, 72 }, { 247, 247, 247 } },
        { "cpvText", &MyAssets::cpvText, { 218, 218, 218 }, { 44, 44, 44 } },
        { "pluginBackgroundColor", &MyAssets::pluginBackgroundColor, { 0, 0, 0 }, { 82, 82, 82 } },
        { "formulaFadeGradient1", &MyAssets::formulaFadeGradient1, { 20, 20, 20 }, { 54, 54, 54 } },
    };

    Theme theme = Theme::Dark;
    MyAssets assets (theme);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Sets the theme back for each row, since the row before left it light. One object serves
        // both themes, so the colour has to be looked up at each call.
        theme = Theme::Dark;
        EXPECT_EQ ((assets.*c.accessor)(), c.dark);
        theme = Theme::Light;
        EXPECT_EQ ((assets.*c.accessor)(), c.light);
    }

    // These are static and take no theme, so there is a single value to check for each.
    EXPECT_EQ (MyAssets::label1(), juce::Colour (218, 218, 218));
    EXPECT_EQ (MyAssets::darkLabel(), juce::Colour (31, 31, 31));
    EXPECT_EQ (MyAssets::graphStroke(), juce::Colour (242, 242, 242));
}

TEST (AssetCatalogue, PicturesFromTheSettingsFolderAreReadByName)
{
    // Each file gets its own width, 11 to 15, so an accessor that opens another one's file is
    // caught by the size alone.
    const struct
    {
        ImageAccessor accessor;
        const char* file;
        int width;
    } cases[] = {
        { &MyAssets::textureBackground1, "warp.png", 11 },
        { &MyAssets::textureBackground1_Light, "warp_light.png", 12 },
        { &MyAssets::textureBackground2, "profile_panel_stripped.png", 13 },
        { &MyAssets::graphFramingBackground, "screenbg.png", 14 },
        { &MyAssets::graphFramingBackground_Light, "screenbg_light.png", 15 },
    };

    Theme theme = Theme::Dark;
    MyAssets assets (theme);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        // Needs a folder in which these files do not exist yet. The same object is asked again
        // once the file is written, so a failed lookup must not be remembered as a null image.
        EXPECT_TRUE ((assets.*c.accessor)().isNull()) << "before the file exists";
        writePng (sdImages().getChildFile (c.file), c.width, 7);
        const auto image = (assets.*c.accessor)();
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), 7);
    }
}

TEST (AssetCatalogue, UnusablePictureFilesGiveNullImages)
{
    // A PNG header that declares a picture far larger than any the interface holds: decoding it
    // would try to allocate gigabytes (and crashed the decoder).
    const juce::uint8 hugeHeader[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                       0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30, 8, 6, 0, 0, 0, 0, 0, 0, 0 };
    juce::MemoryBlock noise (4000);
    // The fixed seed gives the same 4000 bytes on each run, so a failure can be repeated.
    juce::Random random (11);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    const struct
    {
        const char* what;
        juce::MemoryBlock content;
    } cases[] = {
        { "empty", {} },
        { "huge declared size", juce::MemoryBlock (hugeHeader, sizeof (hugeHeader)) },
        { "noise", noise },
        { "text", juce::MemoryBlock ("not a picture", 13) },
        { "cut-off signature", juce::MemoryBlock (hugeHeader, 10) },
    };

    // createTempFile only picks an unused name, so the folder itself has to be created next.
    const auto folder = juce::File::createTempFile ("pictures");
    folder.createDirectory();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.getChildFile (juce::String (c.what) + ".png");
        // An empty block leaves nothing to write, so the assertion accepts that case whatever
        // replaceWithData returns.
        ASSERT_TRUE (file.replaceWithData (c.content.getData(), c.content.getSize()) || c.content.isEmpty());
        EXPECT_TRUE (MyAssets::loadDiskImage (file).isNull());
    }

    EXPECT_TRUE (MyAssets::loadDiskImage (folder.getChildFile ("missing.png")).isNull());
    // A path that exists but is a folder must also give a null image, like the missing file above.
    EXPECT_TRUE (MyAssets::loadDiskImage (folder).isNull());
    folder.deleteRecursively();
}
