/*
 * Builds small pictures in memory, some sound and some damaged or crafted, and checks what
 * PictureLoader makes of them. JUCE's own writers encode the sound ones, and several bad ones are
 * made by altering that output. The bytes then go through header reading, decoding, file loading,
 * the image cache and decoding to a smaller size. Nearly all of these share one set of limits, so
 * changing it moves the edge that several cases sit on.
 */
#include <gtest/gtest.h>

#include "guarded_io/PictureLoader.h"
#include "tests/support/HostileFiles.h"

#include <string>

namespace
{
using hostile::gif;
using hostile::pngDeclaring;

// The rvalue reference lets a caller pass a temporary format object to the non-const writer, as in
// written (juce::PNGImageFormat(), 40, 30).
juce::MemoryBlock written (juce::ImageFileFormat&& format, int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    // The temporary Graphics ends with this statement, so the drawing is finished before the image
    // is encoded.
    juce::Graphics (image).fillAll (juce::Colours::teal);
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Only the first two bytes change, so the block starts with "BMNG" and the rest is still a PNG. It
// tests the signature, not a real bitmap body.
juce::MemoryBlock bmp()
{
    auto block = written (juce::PNGImageFormat(), 4, 4);
    static_cast<char*> (block.getData())[0] = 'B';
    static_cast<char*> (block.getData())[1] = 'M';
    return block;
}

// The block is taken by value, so the caller's picture stays whole; shrinking keeps the leading
// bytes.
juce::MemoryBlock cut (juce::MemoryBlock block, size_t size)
{
    block.setSize (size);
    return block;
}

// The fixed seed gives the same bytes on every run, so a result can be repeated.
juce::MemoryBlock noise (size_t size)
{
    juce::MemoryBlock block (size);
    juce::Random (6).fillBitsRandomly (block.getData(), size);
    return block;
}

// The first value is 16 MiB, or 16,777,216 bytes. The last is 4096 squared, the same number as the
// 1 << 24 used in the file test.
constexpr PictureLoader::Limits limits { size_t { 16 } << 20, 4096, 4096 * 4096 };
}

TEST (PictureLoader, DecodesPngAndJpegAndRefusesEverythingElseBeforeAnyDecode)
{
    using O = PictureLoader::Outcome;
    const auto png = written (juce::PNGImageFormat(), 40, 30);
    // 20,971,520 zeroed bytes, above the 16 MiB cap. The valid PNG copied to the front leaves the
    // size as the reason to refuse.
    juce::MemoryBlock twentyMegabytes (20u << 20, true);
    twentyMegabytes.copyFrom (png.getData(), 0, png.getSize());

    // Width 0 means no image is expected. The two cut PNGs part refused from undecodable: 20 bytes
    // hold the signature and the declared width but no height, while dropping the last 20 bytes
    // leaves the header whole and takes the end chunk and part of the one before.
    const struct { const char* what; juce::MemoryBlock bytes; O outcome; int width; } cases[] = {
        { "a PNG", png, O::picture, 40 },
        { "a JPEG", written (juce::JPEGImageFormat(), 24, 16), O::picture, 24 },
        { "a PNG declaring 10^6 x 10^6", pngDeclaring (1'000'000, 1'000'000), O::refused, 0 },
        { "a PNG declaring 4 billion wide", pngDeclaring (0xffffffffu, 1), O::refused, 0 },
        { "a PNG declaring 4097 wide", pngDeclaring (4097, 1), O::refused, 0 },
        { "a 35-byte GIF with LZW code size 13", gif (1, 1, 13), O::refused, 0 },
        { "a 1 x 1 GIF with a 20000 x 20000 image inside", gif (1, 20000, 8), O::refused, 0 },
        { "a BMP", bmp(), O::refused, 0 },
        { "a truncated PNG", cut (png, png.getSize() - 20), O::undecodable, 0 },
        { "a PNG cut inside its header", cut (png, 20), O::refused, 0 },
        { "binary noise", noise (4096), O::refused, 0 },
        { "20 MB", twentyMegabytes, O::refused, 0 },
        { "nothing", {}, O::refused, 0 },
    };

    for (const auto& c : cases)
    {
        const auto result = PictureLoader::decode (c.bytes.getData(), c.bytes.getSize(), limits);
        EXPECT_EQ (result.outcome, c.outcome) << c.what;
        // An invalid image counts as width 0, so a refusal that still carried a picture would fail
        // here.
        EXPECT_EQ (result.image.isValid() ? result.image.getWidth() : 0, c.width) << c.what;
    }
}

TEST (PictureLoader, ReadsDeclaredSizesFromTheBytesOnly)
{
    const auto png = written (juce::PNGImageFormat(), 40, 30);
    const auto jpeg = written (juce::JPEGImageFormat(), 24, 16);

    const auto pngHeader = PictureLoader::readHeader (png.getData(), png.getSize());
    // Must be an ASSERT: the lines below dereference the optional.
    ASSERT_TRUE (pngHeader.has_value());
    EXPECT_EQ (pngHeader->format, PictureLoader::Format::png);
    EXPECT_EQ (pngHeader->width, 40);
    EXPECT_EQ (pngHeader->height, 30);

    const auto jpegHeader = PictureLoader::readHeader (jpeg.getData(), jpeg.getSize());
    ASSERT_TRUE (jpegHeader.has_value());
    EXPECT_EQ (jpegHeader->format, PictureLoader::Format::jpeg);
    EXPECT_EQ (jpegHeader->width, 24);
    EXPECT_EQ (jpegHeader->height, 16);

    const auto gifBytes = gif (1, 1, 8);
    EXPECT_FALSE (PictureLoader::readHeader (gifBytes.getData(), gifBytes.getSize()).has_value());
    // Three bytes of a real JPEG reach no declared size, so there is no header to return.
    EXPECT_FALSE (PictureLoader::readHeader (jpeg.getData(), 3).has_value());
    EXPECT_FALSE (PictureLoader::readHeader (nullptr, 0).has_value());
}

TEST (PictureLoader, FilesAreReadWholeOnlyWhenRegularAndWithinTheCap)
{
    // createTempFile only picks an unused name; the next line makes it a folder.
    const auto folder = juce::File::createTempFile ("pictures");
    folder.createDirectory();
    const auto png = written (juce::PNGImageFormat(), 12, 12);
    const auto good = folder.getChildFile ("knob_000.png");
    ASSERT_TRUE (good.replaceWithData (png.getData(), png.getSize()));
    // GIF bytes under a .png name: the content must decide, not the extension.
    const auto gifFile = folder.getChildFile ("gif.png");
    const auto gifBytes = gif (1, 20000, 8);
    ASSERT_TRUE (gifFile.replaceWithData (gifBytes.getData(), gifBytes.getSize()));

    using O = PictureLoader::Outcome;
    EXPECT_EQ (PictureLoader::load (good, limits).outcome, O::picture);
    // A cap one byte below the file's size; the other two limits leave ample room for 12 x 12.
    EXPECT_EQ (PictureLoader::load (good, { png.getSize() - 1, 4096, 1 << 24 }).outcome, O::refused);
    EXPECT_EQ (PictureLoader::load (gifFile, limits).outcome, O::refused);
    EXPECT_EQ (PictureLoader::load (folder, limits).outcome, O::refused) << "a folder where a file should be";
    EXPECT_EQ (PictureLoader::load (folder.getChildFile ("missing.png"), limits).outcome, O::missing);

    // Through the image cache: once decoded, the same picture comes back; refused files give none.
    const auto cached = PictureLoader::loadCached (good, limits);
    ASSERT_TRUE (cached.isValid());
    // Image equality compares the shared pixel data, not the pixels, so a second decode of the
    // same file would fail this.
    EXPECT_EQ (PictureLoader::loadCached (good, limits), cached);
    EXPECT_FALSE (PictureLoader::loadCached (gifFile, limits).isValid());
    EXPECT_FALSE (PictureLoader::loadCached (gifFile, limits).isValid());
    folder.deleteRecursively();
}

// A picture always shown small (a pack picture) is decoded at most that large, its proportions
// kept, whatever size it is stored at.
TEST (PictureLoader, APictureShownSmallIsDecodedToFitItsLongerSide)
{
    // With a longest side of 40, 640 x 160 shrinks 16 times to 40 x 10 and 100 x 800 shrinks 20
    // times to 5 x 40. 30 x 20 is not enlarged. 2000 x 3 would come to a height of 0.06, which is
    // held at 1.
    const struct { const char* what; juce::MemoryBlock bytes; juce::Rectangle<int> bounds; } cases[] = {
        { "a wide PNG", written (juce::PNGImageFormat(), 640, 160), { 40, 10 } },
        { "a tall JPEG", written (juce::JPEGImageFormat(), 100, 800), { 5, 40 } },
        { "a PNG smaller already", written (juce::PNGImageFormat(), 30, 20), { 30, 20 } },
        { "a thin PNG", written (juce::PNGImageFormat(), 2000, 3), { 40, 1 } },
    };
    for (const auto& c : cases)
    {
        const auto result = PictureLoader::decodeFitting (c.bytes.getData(), c.bytes.getSize(), limits, 40);
        EXPECT_EQ (result.outcome, PictureLoader::Outcome::picture) << c.what;
        EXPECT_EQ (result.image.getBounds(), c.bounds) << c.what;
    }
    // The limits apply to the declared size, not the size shown: 5000 is over 4096 even though the
    // result would fit in 40.
    const auto beyondTheLimits = pngDeclaring (5000, 5);
    EXPECT_EQ (PictureLoader::decodeFitting (beyondTheLimits.getData(), beyondTheLimits.getSize(), limits, 40).outcome, PictureLoader::Outcome::refused);
}
