/*
 * Checks the artwork of the interface against tables of expected sizes, colours and brightness.
 * Embedded resources are fetched by name as bytes and then decoded, while the larger section art
 * and the knob frames are loaded by path from a folder on disk. Beyond the sizes, the tests
 * measure decoded pixels: mean brightness for theme pairs, colour purity for icons, pointer
 * direction for knobs and local darkness for name plates. The tests share just constant tables and
 * helper functions, so their order is free. Several expectations are built from the profile list
 * in ModeUtils, so a profile added there needs its own header strips and knob frames on disk.
 */
#include "BinaryData.h"
#include "core/ModeUtils.h"
#include "toolkit/ViewGlob.h"
#include "tests/support/ImageCompare.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <map>

namespace
{
juce::File diskArt() { return juce::File (VORTELLE_DISK_ART_DIR); }

// An unknown name gives an empty block instead of an error, so the caller has to check the size or
// the decoded image.
juce::MemoryBlock embedded (const char* name)
{
    int size = 0;
    const auto* data = VortelleData::getNamedResource (name, size);
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

// A name that is not embedded ends up as zero bytes, which decode to a null image, so isValid()
// catches a missing resource as well as a broken one.
juce::Image embeddedImage (const char* name)
{
    const auto bytes = embedded (name);
    return juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
}

// The result is an average weighted by alpha, on a scale of 0 to 1. An opaque pixel of brightness
// 0.8 and a half transparent one of 0.2 give (0.8 + 0.1) / 1.5 = 0.6. The image must be valid,
// because BitmapData cannot be opened on a null one.
double meanLuminance (const juce::Image& image)
{
    // Transparent pixels count as nothing; the brightness of what is painted decides.
    double sum = 0, weight = 0;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // Every third pixel both ways is about one in nine, which is enough for a mean over pictures
    // up to 3728 wide.
    for (int y = 0; y < pixels.height; y += 3)
        for (int x = 0; x < pixels.width; x += 3)
        {
            const auto c = pixels.getPixelColour (x, y);
            sum += c.getAlpha() / 255.0 * c.getPerceivedBrightness();
            weight += c.getAlpha() / 255.0;
        }
    // A fully transparent picture has no weight and counts as 0 instead of dividing by zero.
    return weight > 0 ? sum / weight : 0;
}

struct PngCase
{
    const char* name;
    int width, height;
};

// The two members of every pair in LightVariantsDifferFromTheirDarkOnes have the same size here;
// keep it so when one of them is redrawn.
const PngCase embeddedPngs[] = {
    { "Export__Rectangle_38_932x224_png", 932, 224 },
    { "rect_white_png", 932, 224 },
    { "Frame_124_png", 3728, 342 },
    { "top_bar_light_png", 3728, 342 },
    { "bottom_bar_png", 3728, 348 },
    { "bottom_bar_light_png", 3728, 348 },
    { "tovo_audio_logo_2024_png", 764, 83 },
    { "Corner_png", 73, 73 },
    { "Corner_Light_png", 73, 73 },
    { "sync_button_on_frame_png", 208, 208 },
    { "sync_button_off_frame_png", 208, 208 },
    { "ping_pong_on_swapped_png", 208, 208 },
    { "pingpong_button_off_swapped_png", 208, 208 },
    { "pitchQuantOn_Light_png", 208, 208 },
    { "pitchQuantOff_Light_png", 208, 208 },
    { "pingPongOnLight_png", 208, 208 },
    { "pingPongOffLight_png", 208, 208 },
    { "tovoAudioLogoOnly_png", 612, 65 },
    { "vortelle_logo__15px_frame_png", 939, 191 },
    { "vortelle_logo__15px_frame_light_png", 939, 191 },
};

TEST (ArtworkManifest, EveryEmbeddedImageDecodesAtItsSize)
{
    for (const auto& c : embeddedPngs)
    {
        SCOPED_TRACE (c.name);
        const auto image = embeddedImage (c.name);
        // A failed ASSERT leaves the whole test, so the pictures after an undecodable one are not
        // looked at, while a wrong size is reported and the loop goes on.
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
    }
}

// The size is in viewBox units, not rendered pixels, and the colour is the exact one that
// replaceColour has to find.
struct IconCase
{
    const char* name;
    int width, height;
    juce::Colour colour;
};

const juce::Colour grey (218, 218, 218);

const IconCase icons[] = {
    { "Left_Arrow_2_svg", 55, 58, grey },
    { "Right_Arrow_2_svg", 55, 58, grey },
    { "Left_Arrow_svg", 31, 66, grey },
    { "Right_Arrow_svg", 31, 70, grey },
    { "Burger_svg", 68, 56, grey },
    { "Save_svg", 79, 79, grey },
    { "graphNew_svg", 151, 83, juce::Colour (255, 126, 178) },
    { "Union_svg", 85, 84, grey },
    { "lock_icon_svg", 87, 116, grey },
    { "col_locked_svg", 101, 135, juce::Colour (255, 115, 117) },
    { "col_unlocked_svg", 101, 135, juce::Colour (169, 226, 144) },
    { "init_ico_svg", 90, 87, grey },
    { "Frame_120_svg", 162, 85, grey },
    { "curve_rnd_svg", 180, 85, grey },
    { "Group_83_svg", 91, 58, grey },
    { "Subtract_svg", 104, 116, grey },
    { "settings_ico_2_svg", 112, 112, grey },
    { "mouseIcon_svg", 48, 48, juce::Colours::white },
};

// Icons are recoloured by swapping one exact colour, so an icon must be painted in that colour
// and nothing else: every clearly visible pixel of a rendering has it.
int pixelsOffColour (const juce::Drawable& drawable, int width, int height, juce::Colour colour, int& painted)
{
    // Twice the size gives thin strokes more fully covered pixels. The image starts out cleared,
    // so whatever the icon leaves unpainted has alpha 0 and is skipped below.
    juce::Image image (juce::Image::ARGB, width * 2, height * 2, true);
    {
        // The context lives in this inner block so that drawing is finished before the pixels are
        // read.
        juce::Graphics g (image);
        drawable.draw (g, 1.0f, juce::AffineTransform::scale (2.0f));
    }
    int off = 0;
    // The count is started afresh here, so the caller's earlier value does not matter.
    painted = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Antialiased edges are partly transparent and their colour is less exact, so they
            // count neither as painted nor as off.
            if (c.getAlpha() < 250)
                continue;
            ++painted;
            // A difference of 2 per channel is allowed for rounding: for 218 the values 216 to 220
            // pass.
            if (std::abs (c.getRed() - colour.getRed()) > 2 || std::abs (c.getGreen() - colour.getGreen()) > 2
                || std::abs (c.getBlue() - colour.getBlue()) > 2)
                ++off;
        }
    return off;
}

TEST (ArtworkManifest, EveryIconHasItsViewBoxBoundsAndOneColour)
{
    for (const auto& c : icons)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = embedded (c.name);
        ASSERT_GT (bytes.getSize(), 0u);

        const auto xml = juce::parseXML (bytes.toString());
        ASSERT_NE (xml, nullptr);
        // This is a comparison of text, so a viewBox with commas or decimals fails even when it
        // means the same box.
        EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 " + juce::String (c.width) + " " + juce::String (c.height));

        auto drawable = juce::Drawable::createFromImageData (bytes.getData(), bytes.getSize());
        ASSERT_NE (drawable, nullptr);
        EXPECT_EQ (drawable->getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, (float) c.width, (float) c.height));

        // The rendering has to come before replaceColour, which changes the drawable itself: a
        // black icon would be off colour everywhere.
        int painted = 0;
        EXPECT_EQ (pixelsOffColour (*drawable, c.width, c.height, c.colour, painted), 0);
        // An icon that draws nothing has no pixel off colour, so the amount of paint is checked
        // too. The rendering has four times the pixels of the viewBox, which makes this a floor of
        // 2.5 %: a 48 x 48 icon needs more than 230 of its 9216 pixels.
        EXPECT_GT (painted, c.width * c.height / 10) << "the icon is nearly empty";

        // The colour is there to be swapped.
        EXPECT_TRUE (drawable->replaceColour (c.colour, juce::Colours::black));
    }
}

TEST (ArtworkManifest, TheInterfaceTypefacesAreEmbeddedFontFiles)
{
    for (const auto* name : { "Inter_Medium_otf", "Inter_SemiBold_otf" })
    {
        SCOPED_TRACE (name);
        const auto bytes = embedded (name);
        // An OpenType file starts with a header of 12 bytes, so anything that short holds no
        // tables.
        ASSERT_GT (bytes.getSize(), 12u);
        // "OTTO" is the tag of OpenType fonts with CFF outlines; a font with TrueType outlines
        // starts differently and fails here.
        EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), 4), "OTTO");
    }
}

struct ThemePair
{
    const char* dark;
    const char* light;
    bool lightIsBrighter;
};

TEST (ArtworkManifest, LightVariantsDifferFromTheirDarkOnes)
{
    // The bottom bar stays mid-dark in the light theme: the slider names on it stay light.
    const ThemePair pairs[] = {
        { "Export__Rectangle_38_932x224_png", "rect_white_png", true },
        { "Frame_124_png", "top_bar_light_png", true },
        { "bottom_bar_png", "bottom_bar_light_png", true },
        { "Corner_png", "Corner_Light_png", false },
        { "sync_button_on_frame_png", "pitchQuantOn_Light_png", true },
        { "sync_button_off_frame_png", "pitchQuantOff_Light_png", true },
        { "ping_pong_on_swapped_png", "pingPongOnLight_png", true },
        { "pingpong_button_off_swapped_png", "pingPongOffLight_png", true },
        { "vortelle_logo__15px_frame_png", "vortelle_logo__15px_frame_light_png", false },
    };
    for (const auto& p : pairs)
    {
        SCOPED_TRACE (p.light);
        const auto dark = embeddedImage (p.dark), light = embeddedImage (p.light);
        ASSERT_TRUE (dark.isValid() && light.isValid());
        // Needed beside the brightness check: for a pair marked false, a plain copy of the dark
        // picture would pass that one, as equal means are not brighter.
        EXPECT_FALSE (samePixels (dark, light));
        // The flag is checked both ways, so a light picture that becomes brighter where false is
        // given fails as well.
        EXPECT_EQ (meanLuminance (light) > meanLuminance (dark), p.lightIsBrighter);
    }

    // The pair above just asks for a bar brighter than the dark one; this sets the upper limit.
    // The names have a brightness of about 0.85, which leaves a gap of at least 0.4.
    EXPECT_LT (meanLuminance (embeddedImage ("bottom_bar_light_png")), 0.45) << "names of (218,218,218) must stay legible";
}

TEST (ArtworkManifest, SectionArtOnDiskHasItsSizes)
{
    struct DiskCase
    {
        juce::String path;
        int width, height;
    };
    std::vector<DiskCase> cases {
        { "sd images/warp.png", 1863, 1968 },         { "sd images/warp_light.png", 1863, 1968 },
        { "sd images/profile_panel_stripped.png", 1865, 1968 }, { "sd images/screenbg.png", 3728, 2194 },
        { "sd images/screenbg_light.png", 3728, 2194 },
    };
    // The file names come from the profile names letter for letter, so renaming a profile means
    // renaming both of its strips. The left and right strips differ by two pixels in width.
    for (const auto& entry : ModeUtils::modes())
    {
        cases.push_back ({ "sd images/leftSectionHeaders/" + entry.name + ".png", 1855, 180 });
        cases.push_back ({ "sd images/combinedRightSection/" + entry.name + ".png", 1857, 180 });
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const auto image = juce::ImageFileFormat::loadFrom (diskArt().getChildFile (c.path));
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
    }

    // These four pictures are in the table above, whose ASSERT has already ended the test if one
    // could not be read, so meanLuminance gets valid images.
    const auto dark = juce::ImageFileFormat::loadFrom (diskArt().getChildFile ("sd images/warp.png"));
    const auto light = juce::ImageFileFormat::loadFrom (diskArt().getChildFile ("sd images/warp_light.png"));
    EXPECT_GT (meanLuminance (light), meanLuminance (dark));
    const auto frame = juce::ImageFileFormat::loadFrom (diskArt().getChildFile ("sd images/screenbg.png"));
    const auto frameLight = juce::ImageFileFormat::loadFrom (diskArt().getChildFile ("sd images/screenbg_light.png"));
    EXPECT_GT (meanLuminance (frameLight), meanLuminance (frame));
}

// The direction in which the pixels of the profile's colour lie, seen from the face's centre,
// counted clockwise from straight down; only the inner face is looked at (the rim ring is
// round and points nowhere).
double pointerAngle (const juce::Image& frame, juce::Colour colour)
{
    // The offsets of the matching pixels are added up and the direction of the sum is the answer;
    // dividing by their number would not change it. With no matching pixel the result is 0, the
    // same as straight down.
    double sx = 0, sy = 0;
    // One centre serves both axes, so the frame must be square; the caller checks for 246 x 246
    // first.
    const double c = frame.getWidth() * 0.5;
    for (int y = 0; y < frame.getHeight(); ++y)
        for (int x = 0; x < frame.getWidth(); ++x)
        {
            // The half moves to the middle of the pixel. In a frame of 246 the columns 122 and 123
            // lie at -0.5 and +0.5, so a centred shape cancels out evenly.
            const double dx = x + 0.5 - c, dy = y + 0.5 - c;
            const double r = std::hypot (dx, dy);
            // The radii are in pixels of a 246 wide frame and have to change with its size.
            if (r < 25 || r > 85)
                continue;
            const auto p = frame.getPixelAt (x, y);
            // Hue runs from 0 to 1, so 0.03 is about 11 degrees. Greys report a hue of 0, and the
            // saturation limit keeps them from matching a reddish profile colour.
            if (p.getAlpha() > 200 && std::abs (p.getHue() - colour.getHue()) < 0.03f && p.getSaturation() > 0.25f)
            {
                sx += dx;
                sy += dy;
            }
        }
    // Clockwise from straight down on screen: down is (0, 1), left is (-1, 0).
    double a = std::atan2 (-sx, sy);
    // atan2 gives negative angles for the right half. Pointing right is atan2 (-1, 0) = -pi/2,
    // which becomes 3 pi/2, three quarters of a clockwise turn from the bottom.
    return a < 0 ? a + juce::MathConstants<double>::twoPi : a;
}

TEST (ArtworkManifest, KnobAnimationsHaveAFullSequenceForEveryKnobAndProfile)
{
    const juce::StringArray knobs { "rateHz", "pitch", "scatter", "feedback", "macro1", "macro2", "macro3", "macro4" };
    for (const auto& knob : knobs)
        for (const auto& entry : ModeUtils::modes())
        {
            SCOPED_TRACE ((knob + "/" + entry.name).toStdString());
            const auto folder = diskArt().getChildFile ("knobFrames").getChildFile (knob).getChildFile (entry.name);
            auto files = folder.findChildFiles (juce::File::findFiles, false, "*.png");
            // findChildFiles promises no order. With three padded digits the order of the names is
            // the order of the frames, so files[k] is frame k.
            files.sort();
            // ASSERT, because the frames below are picked by index and an empty folder would give
            // none.
            ASSERT_GE (files.size(), 48);
            ASSERT_LE (files.size(), 64);
            // A sprite sheet would match "*.png" too and be counted as a frame.
            EXPECT_FALSE (folder.getChildFile ("spritesheet.png").exists());
            for (int k = 0; k < files.size(); ++k)
                EXPECT_EQ (files[k].getFileName(), knob + "_" + juce::String (k).paddedLeft ('0', 3) + ".png");

            // Spot checks: size, and the pointer turning clockwise from straight down. A knob at
            // value v shows frame (int) (n * v); at its middle value (a bipolar knob's centre)
            // that frame must point straight up, where the knob's own dot is.
            const int n = files.size();
            const double pi = juce::MathConstants<double>::pi;
            struct FrameCase
            {
                int k;
                double angle, tolerance;
            };
            // The frames span one full turn, first and last both straight down, so frame k lies at
            // 2 pi k / (n - 1). For n = 60, frame 15 is expected at 1.597. The middle has its own
            // rule: even spacing would put frame 30 at 3.195, which is 0.053 past pi and outside
            // its tolerance of 0.02.
            const FrameCase frames[] = {
                { 0, 0.0, 0.06 },
                { n / 4, 2 * pi * (n / 4) / (n - 1), 0.06 },
                { (int) (n * 0.5), pi, 0.02 },
                { (3 * n) / 4, 2 * pi * ((3 * n) / 4) / (n - 1), 0.06 },
                { n - 1, 0.0, 0.06 },
            };
            for (const auto& f : frames)
            {
                const auto image = juce::ImageFileFormat::loadFrom (files[f.k]);
                // A file that does not decode has empty bounds and fails here as well.
                ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 246, 246));
                // The size is checked for all knobs, the slower pixel scan for just these two.
                if (knob != "pitch" && knob != "macro1")
                    continue;
                double error = std::abs (pointerAngle (image, entry.colour) - f.angle);
                // Angles wrap round: a last frame measured at 6.25 is 0.033 from straight down,
                // not 6.25.
                error = std::min (error, 2 * pi - error);
                EXPECT_LT (error, f.tolerance) << "frame " << f.k;
            }
        }
}
}

TEST (ArtworkManifest, KnobNamePlatesHoldTheLongestNamesAndEndBeforeTheSwitches)
{
    // Knob boxes of 606 x 727 in the section's own coordinates, their names in the bottom 80;
    // the switches beside Pitch and Feedback start 490 into the box. "VIBRATO AMOUNT" is the
    // longest macro name of the profiles.
    struct Knob { const char* art; int x, y; const char* name; bool switchBeside; };
    const Knob knobs[] = {
        { "warp.png", 202, 304, "RESOLUTION", false },   { "warp.png", 1055, 304, "PITCH", true },
        { "warp.png", 202, 1135, "SCATTER", false },     { "warp.png", 1055, 1135, "FEEDBACK", true },
        { "profile_panel_stripped.png", 202, 304, "VIBRATO AMOUNT", false },
        { "profile_panel_stripped.png", 1057, 304, "VIBRATO AMOUNT", false },
        { "profile_panel_stripped.png", 202, 1135, "VIBRATO AMOUNT", false },
        { "profile_panel_stripped.png", 1057, 1135, "VIBRATO AMOUNT", false },
    };
    // The font height is in pixels of the section art, so text widths can be added to the box
    // coordinates below.
    const auto font = ViewGlob::getFont (70.0f, ViewGlob::FontStyle::Semibold);

    for (const auto& k : knobs)
    {
        SCOPED_TRACE (juce::String (k.art) + " " + k.name);
        const auto art = juce::ImageFileFormat::loadFrom (diskArt().getChildFile ("sd images").getChildFile (k.art));
        ASSERT_TRUE (art.isValid());
        // The mean of a 12 x 12 patch, so the surface's grain does not count.
        auto level = [&art] (float x, float y)
        {
            int sum = 0;
            for (int dy = -6; dy < 6; ++dy)
                for (int dx = -6; dx < 6; ++dx)
                {
                    const auto c = art.getPixelAt ((int) x + dx, (int) y + dy);
                    sum += c.getRed() + c.getGreen() + c.getBlue();
                }
            // The patch has 144 pixels and the three channels are added, so a level runs from 0 to
            // 765, and the margin of 6 in onPlate is about 2 per channel.
            return sum / 144;
        };
        // The plate darkens the ground under the name; 75 lower lies the bare ground.
        auto onPlate = [&level] (float x, float y) { return level (x, y) < level (x, y + 75.0f) - 6; };

        // The middle of the name strip lies 40 above the bottom of the box: 304 + 727 - 40 = 991
        // for the upper row, with the bare ground sampled at 1066.
        const auto nameY = (float) (k.y + 727 - 40);
        const auto centre = (float) (k.x + 303);
        const auto halfName = font.getStringWidthFloat (k.name) / 2.0f;
        // The patch reaches 6 to either side, so 14 beyond the text keeps it clear of the letters'
        // ends and asks for a plate that goes about 20 further than the name.
        EXPECT_TRUE (onPlate (centre - halfName - 14.0f, nameY)) << "left end of the name";
        EXPECT_TRUE (onPlate (centre + halfName + 14.0f, nameY)) << "right end of the name";
        // The sample lies 30 inside the switch, at x = 1575 for a box at 1055, where the ground
        // must be no darker than below.
        if (k.switchBeside)
            EXPECT_FALSE (onPlate ((float) (k.x + 490 + 30), nameY)) << "the plate runs under the switch";
    }
}
