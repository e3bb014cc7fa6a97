/*
 * Checks the path from a pack's picture file to its card: bytes are written into the thumbnails
 * folder, the loader accepts or refuses them, PictureCache keeps the result, and the card shows
 * that result, the default picture or no picture. Because the cache and its decode counter are
 * shared by the whole process, the picture fixture clears the cache around each test, and tests
 * compare counter readings instead of absolute values. Other tests click through the colour filter
 * and paint single colour buttons, reading pixels back. The last ones feed hand-damaged PNG and
 * JPEG data to the loader's checks and to the cache.
 */
#include "tests/ui/PresetBrowserFixture.h"

#include "preset_library/browser/PictureCache.h"
#include "guarded_io/PictureLoader.h"
#include "tests/ui/support/PaintedImage.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestPictures.h"

namespace browsertest
{
namespace
{
// Encodes in memory, so no file is needed. The Graphics object is a temporary that ends with its
// statement, so the fill is finished before the encoder reads the pixels.
juce::MemoryBlock pngOf (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, w, h, true);
    juce::Graphics (image).fillAll (colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Compares sizes first, so every coordinate read from a also lies inside b. It then samples each
// seventh pixel both ways: x 0, 7, 14 and so on. A difference between the sampled points goes
// unnoticed, which is enough for telling pictures apart. Two invalid images are both 0 x 0 and
// count as equal, so a caller must check validity separately.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    for (int y = 0; y < a.getHeight(); y += 7)
        for (int x = 0; x < a.getWidth(); x += 7)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
}

// Clearing the cache on both sides keeps a picture cached by one test from satisfying a lookup in
// another, which would upset the decode counts.
class PresetBrowserPictures : public BrowserFixture
{
protected:
    void SetUp() override { PictureCache::clear(); }
    void TearDown() override { PictureCache::clear(); }

    juce::File writePicture (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        auto file = settingsFolder.getChildFile ("thumbnails").getChildFile (name);
        file.getParentDirectory().createDirectory();
        // EXPECT is used because gtest's ASSERT macros return without a value and don't compile in
        // a function that returns a file.
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }
};

TEST_F (PresetBrowserPictures, EachPictureIsDecodedOnceAcrossRebuildsAndKeystrokes)
{
    for (auto name : { "Alpha", "Beta", "Gamma" })
    {
        writePreset (name, "P.tovo", juce::String (name) + " preset");
        writePicture (juce::String (name) + ".png", pngOf (600, 600, juce::Colours::orange));
    }
    // Read before the browser exists, so the difference covers exactly what building it decodes.
    const int before = PictureCache::decodeCount();
    makeBrowser();
    const int afterFirstBuild = PictureCache::decodeCount();
    EXPECT_EQ (afterFirstBuild - before, 3) << "three pack pictures, each once (the default picture is not needed)";

    for (int i = 0; i < 10; ++i)
        body().rebuildFilteredData();
    // Includes clearing the search text, so cards that come back into the list must also be served
    // from the cache.
    for (auto text : { "a", "al", "alp", "", "b" })
        typeSearch (text);
    EXPECT_EQ (PictureCache::decodeCount(), afterFirstBuild);

    // Scaled once for the cards: no card holds the 600-pixel original.
    for (const auto& row : body().packList.getRows())
        EXPECT_LE (dynamic_cast<PackCell&> (*row).thumbnailImage.getWidth(), PictureCache::maxSide);

    // A changed picture is decoded again.
    const auto alpha = settingsFolder.getChildFile ("thumbnails/Alpha.png");
    const auto bytes = pngOf (64, 64, juce::Colours::blue);
    ASSERT_TRUE (alpha.replaceWithData (bytes.getData(), bytes.getSize()));
    // Moved five seconds ahead so that the new timestamp differs from the first write's, even
    // where the test runs within one tick of the file system's clock.
    alpha.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5));
    manager->reloadDatabase();
    // One more, not three: Beta and Gamma have unchanged files and must survive the reload in the
    // cache.
    EXPECT_EQ (PictureCache::decodeCount(), afterFirstBuild + 1);
}

TEST_F (PresetBrowserPictures, OversizedOrHostilePicturesGiveTheDefaultPictureWithoutDecoding)
{
    const auto defaultPicture = PictureCache::defaultPicture();
    // Without this, an invalid default would compare equal to any other invalid image and the
    // checks below would pass for nothing.
    ASSERT_TRUE (defaultPicture.isValid());
    // Taken after the default picture has been fetched, so that loading it can't be counted
    // against the cases.
    const int decodes = PictureCache::decodeCount();

    juce::MemoryBlock huge;
    // One byte above the limit, filled with zeros.
    huge.setSize ((size_t) PictureCache::maxFileBytes + 1, true);
    // The literal blocks carry an explicit length because the GIF bytes contain zeros, which would
    // end a C string early. The last case has 4096 x 2056 = 8,421,376 pixels, eight rows more than
    // 4096 x 2048.
    const struct { const char* name; juce::MemoryBlock bytes; } cases[] = {
        { "declares 30000.png", hostile::pngDeclaring (30000, 30000) },
        { "declares 4097 wide.png", hostile::pngDeclaring (4097, 10) },
        { "declares 4 billion.png", hostile::pngDeclaring (0xffffffffu, 1) },
        { "over 16 MiB.png", huge },
        { "not a picture.png", juce::MemoryBlock ("plain text, no picture", 22) },
        // GIF content under a picture's name: JUCE decodes by content, its GIF reader crashed on
        // an LZW code size of 13 and checked only the outer size of a 1 x 1 GIF holding a
        // 20000 x 20000 image.
        { "gif code size 13.png", juce::MemoryBlock ("GIF89a\x01\x00\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x0d\x02L\x01\x00;", 29) },
        { "gif inner 20000.jpg", juce::MemoryBlock ("GIF89a\x01\x00\x01\x00\x00\x00\x00,\x00\x00\x00\x00 N N\x00\x08\x02L\x01\x00;", 29) },
        // Its whole picture's coefficients (50 MB at 4096 x 4096) would be held and zeroed for
        // the card alone.
        { "progressive over 8 megapixels.jpg", testpictures::writtenJpeg ({ JCS_GRAYSCALE, 1, 1, true, 0, 4096, 2056, testpictures::JpegRecipe::Content::flat }) },
    };
    for (const auto& c : cases)
    {
        const auto file = writePicture (c.name, c.bytes);
        EXPECT_TRUE (samePixels (PictureCache::packPicture (file), defaultPicture)) << c.name;
    }
    // The pixel comparison can't tell a refusal from a failed decode that fell back to the
    // default; the unchanged counter can.
    EXPECT_EQ (PictureCache::decodeCount(), decodes) << "none of them reached a decoder";

    // A pack whose picture declares 30000 x 30000 shows the default picture on its card.
    writePreset ("Huge", "P.tovo", "Huge preset");
    const auto bytes = hostile::pngDeclaring (30000, 30000);
    writePicture ("Huge.png", bytes);
    makeBrowser();
    // Fatal on a mismatch, since the next line indexes the first row.
    ASSERT_EQ (body().packList.getRows().size(), 1u);
    EXPECT_TRUE (samePixels (dynamic_cast<PackCell&> (*body().packList.getRows()[0]).thumbnailImage, defaultPicture));
}

TEST_F (PresetBrowserPictures, ACardWithoutAPictureShowsTheDefaultAndAnUndecodableOneShowsOnlyTheName)
{
    writePreset ("Plain", "P.tovo", "Plain preset");
    writePreset ("Broken", "P.tovo", "Broken preset");
    auto broken = pngOf (32, 32, juce::Colours::red);
    // The PNG signature and header chunk take 8 + 25 = 33 bytes, so 60 keeps the declared 32 x 32
    // size readable. The picture therefore gets past the size limits and fails later, which leads
    // to an empty image and not to the default one.
    broken.setSize (60); // a real header, the rest cut off
    writePicture ("Broken.png", broken);
    makeBrowser();

    PackCell* plain = nullptr;
    PackCell* brokenCell = nullptr;
    for (const auto& row : body().packList.getRows())
    {
        // Cells are matched by pack name, so the test doesn't depend on the order of the cards.
        auto& cell = dynamic_cast<PackCell&> (*row);
        (cell.getPack()->name == "Plain" ? plain : brokenCell) = &cell;
    }
    ASSERT_NE (plain, nullptr);
    ASSERT_NE (brokenCell, nullptr);
    EXPECT_TRUE (samePixels (plain->thumbnailImage, PictureCache::defaultPicture()));
    EXPECT_FALSE (brokenCell->thumbnailImage.isValid());

    PaintedImage painted (*brokenCell, 1.0f);
    EXPECT_LE (channelDistance (painted.at (93, 80), juce::Colours::black), 4) << "a black card where the picture would be";
}

// One pack with two presets, of which only one has a colour tag in the metadata. The other has no
// entry at all, and the test expects the grey filter to find it. The files are written before the
// browser is built.
class PresetBrowserColourFilter : public BrowserFixture
{
protected:
    void SetUp() override
    {
        writePreset ("Alpha", "Grey One.tovo", "Grey One");
        writePreset ("Alpha", "Yellow One.tovo", "Yellow One");
        writeLibraryMetadata ({}, { { "Alpha/Yellow One.tovo", R"({"colourTag":"yellow"})" } });
        makeBrowser();
    }

    // A point of the colour-filter button's inner disc, off its slash.
    juce::Colour filterButtonInner()
    {
        // Paints the browser afresh on each call, so the colour reflects the filter state at that
        // moment.
        PaintedImage painted (*browser, 1.0f);
        const auto centre = centreOf (body().colourFilterButton);
        return painted.at (centre.x - 5.0f, centre.y - 5.0f);
    }
};

TEST_F (PresetBrowserColourFilter, AColourNarrowsTheListAndShowsOnTheFilterButtonWhileThePanelStaysOpen)
{
    auto& b = body();
    MouseSynth mouse (*browser);
    EXPECT_LE (channelDistance (filterButtonInner(), juce::Colours::black), 4) << "the no-colour ring";

    mouse.click (centreOf (b.colourFilterButton));
    ASSERT_TRUE (b.colourFilterPanel.isVisible());
    EXPECT_TRUE (b.closeColourFilterButton.isVisible());
    EXPECT_FALSE (b.colourFilterButton.isVisible());

    // The cases run in sequence without a reset, so each click must also switch off the button
    // before it. The flags start with the all-colours button, which shifts the filter buttons by
    // one: filterColourButtons[1] is on[2]. The third case picks a colour no preset has, and the
    // pack's heading row still stays.
    const struct { ColourButton* button; std::vector<std::string> rows; std::array<bool, 5> on; } cases[] = {
        { &b.filterColourButtons[1], { "H:Alpha", "P:Yellow One" }, { false, false, true, false, false } },
        { &b.filterColourButtons[0], { "H:Alpha", "P:Grey One" }, { false, true, false, false, false } },
        { &b.filterColourButtons[3], { "H:Alpha" }, { false, false, false, false, true } },
        { &b.allColoursButton, { "H:Alpha", "P:Grey One", "P:Yellow One" }, { true, false, false, false, false } },
    };
    for (const auto& c : cases)
    {
        mouse.click (centreOf (*c.button));
        EXPECT_EQ (rows(), c.rows) << c.button->getName();
        EXPECT_TRUE (b.colourFilterPanel.isVisible()) << "the panel stays open";
        // Must keep the order of the flags in the cases.
        const ColourButton* buttons[] = { &b.allColoursButton, &b.filterColourButtons[0], &b.filterColourButtons[1],
                                          &b.filterColourButtons[2], &b.filterColourButtons[3] };
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ (buttons[i]->getToggleState(), c.on[i]) << c.button->getName() << " / " << buttons[i]->getName();
    }

    // The loop ended on all colours, so a colour is chosen again to have an active filter when the
    // panel closes.
    mouse.click (centreOf (b.filterColourButtons[0]));
    mouse.click (centreOf (b.closeColourFilterButton));
    EXPECT_FALSE (b.colourFilterPanel.isVisible());
    EXPECT_TRUE (b.colourFilterButton.isVisible());
    EXPECT_LE (channelDistance (filterButtonInner(), ColourButton::getColourForTag (PresetColourTag::grey)), 4) << "a grey dot";
    EXPECT_TRUE (b.colourFilterButton.getToggleState());
}

TEST (PresetBrowserColourButton, ATaggedDotLooksTheSameInEveryStateAndTheRingLightsUp)
{
    // Red appears twice, idle and then both on and hovered, with the same expected colour. The
    // untagged ring goes from grey to white when on.
    const struct { std::optional<PresetColourTag> tag; bool on; bool over; juce::Colour ring; } cases[] = {
        { PresetColourTag::red, false, false, juce::Colour (235, 53, 53) },
        { PresetColourTag::red, true, true, juce::Colour (235, 53, 53) },
        { PresetColourTag::yellow, false, false, juce::Colour (223, 230, 72) },
        { PresetColourTag::orange, false, false, juce::Colour (242, 130, 46) },
        { std::nullopt, false, false, juce::Colour (119, 119, 119) },
        { std::nullopt, true, false, juce::Colours::white },
    };
    for (const auto& c : cases)
    {
        ColourButton button ("b", c.tag);
        button.setBounds (0, 0, 30, 30);
        button.setToggleState (c.on, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, 30, 30, true);
        juce::Graphics g (image);
        button.paintButton (g, c.over, false);
        // The ring's left edge (and the dot's) at x 4, y 15.
        EXPECT_LE (channelDistance (image.getPixelAt (4, 15), c.ring), 40) << (c.tag ? (int) *c.tag : -1);
    }
}
}

namespace browsertest
{
TEST (PresetBrowserPngCheck, OnlyPngsThatDecodeWithoutALibraryErrorReachTheDecoder)
{
    // An 8 x 4 grey picture, and each kind of damage made to it.
    const auto grey = [] (hostile::PngRecipe r)
    {
        // The recipe came in by value, so setting the size leaves the case's own copy unchanged.
        r.width = 8;
        r.height = 4;
        r.colourType = 0;
        return hostile::handMadePng (r);
    };
    // In a PNG chunk name, a lowercase first letter marks the chunk as ancillary, so a reader may
    // skip "teXt", while an unknown "ABCD" is critical and must be refused. Filter bytes run from
    // 0 to 4, which makes 7 invalid.
    const struct { const char* what; hostile::PngRecipe recipe; bool intact; } cases[] = {
        { "sound", {}, true },
        { "an ancillary chunk of our own", { .extraChunk = "teXt" }, true },
        { "an unknown filter byte", { .filterByte = 7 }, false },
        { "more image data than rows", { .extraBytes = 5 }, false },
        { "less image data than rows", { .missingBytes = 3 }, false },
        { "a wrong IDAT checksum", { .breakIdatCrc = true }, false },
        { "an unknown critical chunk", { .extraChunk = "ABCD" }, false },
    };
    for (const auto& c : cases)
    {
        const auto png = grey (c.recipe);
        EXPECT_EQ (PictureLoader::isIntactPng (png.getData(), png.getSize()), c.intact) << c.what;
        if (c.intact)
            EXPECT_TRUE (juce::ImageFileFormat::loadFrom (png.getData(), png.getSize()).isValid()) << c.what;

        // The loader does not inflate the data before decoding: a fault found while decoding,
        // whole or shrunk, gives no picture all the same.
        for (const auto width : { 8, 4 })
        {
            // Asks for 8 x 4, the picture's own size, and then for 4 x 2, half of it.
            const auto decoded = PictureLoader::decodeWithin (png.getData(), png.getSize(), { 1 << 20, 64, 4096 }, width, width / 2);
            EXPECT_EQ (decoded.outcome, c.intact ? PictureLoader::Outcome::picture : PictureLoader::Outcome::undecodable) << c.what << " at " << width;
            EXPECT_EQ (decoded.image.isValid(), c.intact) << c.what << " at " << width;
        }
    }

    auto cut = grey ({});
    // The closing IEND chunk is 12 bytes long, so this cuts into it and leaves the image data
    // whole. The check must notice a missing end too.
    cut.setSize (cut.getSize() - 5);
    EXPECT_FALSE (PictureLoader::isIntactPng (cut.getData(), cut.getSize()));

    // A PNG from JUCE's own writer must pass as well, so the check isn't fitted to the hand-made
    // files alone.
    const auto written = pngOf (300, 200, juce::Colours::teal);
    EXPECT_TRUE (PictureLoader::isIntactPng (written.getData(), written.getSize()));
}
}

namespace browsertest
{
TEST_F (PresetBrowserPictures, DamagedJpegsAndPngsDoNotCrashTheCards)
{
    juce::Image image (juce::Image::RGB, 120, 90, true);
    juce::Graphics (image).fillAll (juce::Colours::purple);
    juce::MemoryOutputStream jpegOut;
    juce::JPEGImageFormat().writeImageToStream (image, jpegOut);
    const auto jpeg = jpegOut.getMemoryBlock();

    auto cutJpeg = jpeg;
    cutJpeg.setSize (jpeg.getSize() / 2);
    auto garbledJpeg = jpeg;
    // Flips bits in every fifth byte from 200 on. The first 200 bytes and the last four stay as
    // they were, so the file still begins and ends like a JPEG. Adding to i, instead of
    // subtracting from the size, avoids unsigned wraparound on a short block.
    for (size_t i = 200; i + 4 < garbledJpeg.getSize(); i += 5)
        garbledJpeg[i] = (char) (garbledJpeg[i] ^ 0x5a);
    auto cutPng = pngOf (120, 90, juce::Colours::purple);
    // Twenty bytes remove the 12-byte end chunk and reach eight bytes into the chunk before it.
    cutPng.setSize (cutPng.getSize() - 20);

    const struct { const char* name; juce::MemoryBlock bytes; } cases[] = {
        { "whole.jpg", jpeg }, { "cut.jpg", cutJpeg }, { "garbled.jpg", garbledJpeg }, { "cut.png", cutPng },
    };
    EXPECT_TRUE (PictureLoader::isIntactJpeg (jpeg.getData(), jpeg.getSize()));
    EXPECT_FALSE (PictureLoader::isIntactJpeg (cutJpeg.getData(), cutJpeg.getSize()));
    for (const auto& c : cases)
    {
        const auto picture = PictureCache::packPicture (writePicture (c.name, c.bytes));
        if (juce::String (c.name) == "whole.jpg")
            EXPECT_EQ (picture.getWidth(), 120);
        // Nothing is expected of the garbled JPEG's picture: flipped bits may still decode to
        // something, so for that case it is enough that the call returns.
        if (juce::String (c.name).startsWith ("cut"))
            EXPECT_FALSE (picture.isValid()) << c.name;
    }
}
}
