/*
 * Holds the guarded PNG and JPEG decoders against JUCE's own, pixel for pixel, and checks that
 * crafted or oversized input is turned away at little cost. Most tests build a picture in memory
 * with writePng or writtenJpeg, decode the same bytes through oursDecoded and juceDecoded, and
 * compare the two with identical. Shrinking PNG decodes are measured against a slow, plain
 * reference: boxShrunk over the whole picture, or over the grid that firstPassesStep and gridOf
 * pick for an interlaced one. Tests about cost call PngDecoder or JpegDecoder directly with a Work
 * record, which reports what was read or allocated, while tests about refusals look at
 * PictureLoader's outcome. The tests share constants but no changing state, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include "guarded_io/JpegDecoder.h"
#include "guarded_io/PictureLoader.h"
#include "guarded_io/PngDecoder.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestPictures.h"

#include <png.h>

#include <cstdio>
#include <jpeglib.h>

#include <vector>

namespace
{
using testpictures::JpegRecipe;
using testpictures::patternAt;
using testpictures::writtenJpeg;

// Used for every PictureLoader decode here except two: the factory art and the pictures in several
// scans bring larger limits of their own.
constexpr PictureLoader::Limits limits { size_t { 16 } << 20, 4096, 4096 * 4096 };

// An aggregate filled in by position, so a row of the table names only the fields it needs and the
// rest keep their defaults. The default width of 13 is odd on purpose for packed samples: 13
// one-bit pixels take two bytes, and the last 3 bits are padding that a decoder must not show.
struct PngForm
{
    const char* what;
    int colourType;
    int bitDepth;
    bool interlaced = false;
    int transparentEntries = 0; // palette entries with alpha, or 1 for a transparent grey or RGB colour
    int width = 13, height = 7;
};

// Encodes one form with libpng into memory. The colour type and bit depth must be a pair that PNG
// allows, since libpng treats others as an error and no error handler is given here.
juce::MemoryBlock writePng (const PngForm& form)
{
    juce::MemoryOutputStream out;
    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png_create_info_struct (png);
    // The lambda captures nothing, so it can serve as a C callback; it finds its stream through
    // the pointer to `out` that libpng hands back.
    png_set_write_fn (png, &out, [] (png_structp p, png_bytep data, size_t length) { static_cast<juce::MemoryOutputStream*> (png_get_io_ptr (p))->write (data, length); }, nullptr);
    png_set_IHDR (png, info, (png_uint_32) form.width, (png_uint_32) form.height, form.bitDepth, form.colourType,
                  form.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);

    // All 256 entries are filled whatever the form, but only the first paletteSize of them are
    // written.
    std::vector<png_color> palette (256);
    for (int i = 0; i < 256; ++i)
        palette[(size_t) i] = { patternAt (i, 0, 0, 1), patternAt (i, 0, 1, 1), patternAt (i, 0, 2, 1) };
    // A 4-bit palette has 1 << 4 = 16 entries. Zero also serves below as the sign that the picture
    // has no palette.
    const int paletteSize = form.colourType == PNG_COLOR_TYPE_PALETTE ? 1 << form.bitDepth : 0;
    if (paletteSize > 0)
        png_set_PLTE (png, info, palette.data(), paletteSize);

    // 77 is odd, so i * 77 % 256 gives 256 different alphas: 0, 77, 154, 231, 52 and so on. The
    // first entry is thus wholly transparent and its neighbours partly so.
    std::vector<png_byte> alphas (256);
    for (int i = 0; i < 256; ++i)
        alphas[(size_t) i] = (png_byte) (i * 77 % 256);
    // The colour 40, 77, 114, or grey 40. The loop over the rows writes the same 40 + c * 37 into
    // the first pixel of each row, so the two must be changed together.
    png_color_16 transparent {};
    transparent.gray = transparent.red = 40;
    transparent.green = 40 + 37;
    transparent.blue = 40 + 2 * 37;
    // PNG has two kinds of transparency chunk: a palette takes a list of alphas, one for each
    // leading entry, while grey and RGB take a single colour that is to be see-through. Only the
    // one that fits the form is passed.
    if (form.transparentEntries > 0)
        png_set_tRNS (png, info, alphas.data(), paletteSize > 0 ? form.transparentEntries : 0, paletteSize > 0 ? nullptr : &transparent);

    // Writes the header, palette and transparency, so those must be set before this call. The byte
    // swap is a transformation of the rows and is set after it.
    png_write_info (png, info);
    if (form.bitDepth == 16)
        png_set_swap (png); // our rows hold 16-bit samples in the machine's order

    // A palette picture has one channel, the index, just as grey has.
    const int channels = form.colourType == PNG_COLOR_TYPE_RGB ? 3 : form.colourType == PNG_COLOR_TYPE_RGBA ? 4
                       : form.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    // All ones in binary, 15 for 4 bits and 65535 for 16, so it works as a mask as well as a
    // maximum. For palettes it also keeps each index inside the 1 << bitDepth entries written.
    const int maxSample = (1 << form.bitDepth) - 1;
    std::vector<std::vector<png_byte>> rows ((size_t) form.height);
    for (int y = 0; y < form.height; ++y)
    {
        auto& row = rows[(size_t) y];
        // The bytes must start at zero because samples of less than 8 bits are ORed into place.
        row.assign (png_get_rowbytes (png, info) + 2, 0);
        for (int x = 0; x < form.width; ++x)
            for (int c = 0; c < channels; ++c)
            {
                // Multiplying by 257 repeats an 8-bit value in both bytes, and x * 11 then makes
                // the low byte differ from the high one, so a 16-bit decode that takes the wrong
                // byte shows up. With a pattern value of 3 at x = 2 the sum is 793, or 0x319: 793
                // as a 16-bit sample, 25 as an 8-bit one and 1 as a 1-bit one.
                const int sample = (patternAt (x, y, c, 0) * 257 + x * 11) & maxSample;
                const int index = x * channels + c;
                if (form.bitDepth == 16)
                    reinterpret_cast<juce::uint16*> (row.data())[index] = (juce::uint16) sample;
                else if (form.bitDepth == 8)
                    row[(size_t) index] = (png_byte) sample;
                else
                {
                    // PNG packs the leftmost sample into the highest bits. At 2 bits, index 5 goes
                    // to byte 5 / 4 = 1 with a shift of 8 - 2 * (1 + 1) = 4, which is the second
                    // pair of bits from the top.
                    const int perByte = 8 / form.bitDepth;
                    const int shift = 8 - form.bitDepth * (index % perByte + 1);
                    row[(size_t) (index / perByte)] |= (png_byte) (sample << shift);
                }
            }
        // Some samples meet the transparent colour, so it shows.
        if (form.transparentEntries > 0 && paletteSize == 0 && form.bitDepth == 8)
            for (int c = 0; c < channels; ++c)
                row[(size_t) c] = (png_byte) (40 + c * 37);
    }
    std::vector<png_bytep> rowPointers;
    for (auto& row : rows)
        rowPointers.push_back (row.data());
    // Takes all rows at once because an interlaced picture goes over them several times, once for
    // each pass. The pointers stay good since `rows` is not resized after they are taken.
    png_write_image (png, rowPointers.data());
    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);
    return out.getMemoryBlock();
}

// The same format, size, flag and bytes in every pixel: what JUCE's decoder gave is what the
// picture looked like before.
::testing::AssertionResult identical (const juce::Image& ours, const juce::Image& juces)
{
    // Two invalid pictures do not count as identical, so a form that neither decoder reads fails
    // the test instead of passing with nothing compared.
    if (! ours.isValid() || ! juces.isValid())
        return ::testing::AssertionFailure() << "ours valid " << ours.isValid() << ", JUCE's valid " << juces.isValid();
    if (ours.getFormat() != juces.getFormat() || ours.getBounds() != juces.getBounds())
        return ::testing::AssertionFailure() << "format or size differ";
    // The default of -1 is neither true nor false, so a flag set on one picture and absent from
    // the other is a difference, while one absent from both is not.
    if (ours.getProperties()->getWithDefault ("originalImageHadAlpha", -1) != juces.getProperties()->getWithDefault ("originalImageHadAlpha", -1))
        return ::testing::AssertionFailure() << "the alpha flag differs";
    // Equal formats and sizes were established above, which is what lets both pictures be walked
    // with the width and pixel stride of the first.
    const juce::Image::BitmapData a (ours, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (juces, juce::Image::BitmapData::readOnly);
    // Goes row by row because a row may be followed by padding, which holds no pixels and is left
    // out of the comparison.
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (a.width * a.pixelStride)) != 0)
            return ::testing::AssertionFailure() << "pixels differ in row " << y;
    return ::testing::AssertionSuccess();
}

juce::Image juceDecoded (const juce::MemoryBlock& bytes)
{
    // The stream reads from `bytes` without copying, so the block has to outlive it.
    juce::MemoryInputStream in (bytes, false);
    // The header decides which JUCE decoder is used. Bytes without a readable header go to the PNG
    // one.
    const auto header = PictureLoader::readHeader (bytes.getData(), bytes.getSize());
    return header && header->format == PictureLoader::Format::jpeg ? juce::JPEGImageFormat().decodeImage (in)
                                                                  : juce::PNGImageFormat().decodeImage (in);
}

juce::Image oursDecoded (const juce::MemoryBlock& bytes)
{
    // Drops the outcome, so callers see a failed decode only as an invalid image. Tests that care
    // why a decode failed call PictureLoader themselves.
    return PictureLoader::decode (bytes.getData(), bytes.getSize(), limits).image;
}
}

TEST (PictureDecoders, PicturesThatCrashedJucesDecodersGiveNoPicture)
{
    for (const auto& crafted : hostile::picturesThatCrashedTheDecoders())
    {
        const auto& bytes = crafted.bytes;
        const auto header = PictureLoader::readHeader (bytes.getData(), bytes.getSize());
        // Stops the test here because the next check dereferences the header; the later checks
        // carry on to the next picture.
        ASSERT_TRUE (header.has_value()) << crafted.name;
        EXPECT_TRUE (header->format == PictureLoader::Format::png ? PictureLoader::isIntactPng (bytes.getData(), bytes.getSize())
                                                                   : PictureLoader::isIntactJpeg (bytes.getData(), bytes.getSize()))
            << crafted.name << " no longer passes the checks before decoding, so it no longer reaches the decoder";

        const auto result = PictureLoader::decode (bytes.getData(), bytes.getSize(), limits);
        // The outcome tells the stages apart: the bytes have passed the earlier checks, so the
        // failure has to come from the decoding itself.
        EXPECT_EQ (result.outcome, PictureLoader::Outcome::undecodable) << crafted.name;
        EXPECT_FALSE (result.image.isValid()) << crafted.name;
    }
}

TEST (PictureDecoders, ADeclaredSizeOtherThanTheCheckedOneGivesNoPicture)
{
    // 13 x 7 is PngForm's default size. The sizes passed below stand for what a caller learned
    // from the header, and being off by one in either direction must be enough to give no picture.
    const auto png = writePng ({ "RGBA", PNG_COLOR_TYPE_RGBA, 8 });
    const auto jpeg = writtenJpeg ({});
    EXPECT_TRUE (PngDecoder::decode (png.getData(), png.getSize(), 13, 7).isValid());
    EXPECT_FALSE (PngDecoder::decode (png.getData(), png.getSize(), 12, 7).isValid());
    EXPECT_FALSE (PngDecoder::decode (png.getData(), png.getSize(), 13, 8).isValid());
    EXPECT_TRUE (JpegDecoder::decode (jpeg.getData(), jpeg.getSize(), 37, 21).isValid());
    EXPECT_FALSE (JpegDecoder::decode (jpeg.getData(), jpeg.getSize(), 36, 21).isValid());
    // Each decoder gets the other's bytes along with their true size, so the format is the only
    // thing left to object to.
    EXPECT_FALSE (PngDecoder::decode (jpeg.getData(), jpeg.getSize(), 37, 21).isValid());
    EXPECT_FALSE (JpegDecoder::decode (png.getData(), png.getSize(), 13, 7).isValid());
}

namespace
{
std::vector<PngForm> pngForms()
{
    // Past 8 bits the test is how samples are narrowed, below 8 how they are unpacked. In a
    // palette, entries beyond those given an alpha are opaque: 100 to 255 in the 8-bit form, only
    // entry 3 in the 2-bit one. The 1 x 1 picture leaves all interlace passes but the first empty,
    // and 301 x 97 is a multiple of 8 in neither direction, so its passes end part way through a
    // grid cell.
    return {
        { "grey 1-bit", PNG_COLOR_TYPE_GRAY, 1 },
        { "grey 2-bit", PNG_COLOR_TYPE_GRAY, 2 },
        { "grey 4-bit", PNG_COLOR_TYPE_GRAY, 4 },
        { "grey 8-bit", PNG_COLOR_TYPE_GRAY, 8 },
        { "grey 16-bit", PNG_COLOR_TYPE_GRAY, 16 },
        { "grey with a transparent grey", PNG_COLOR_TYPE_GRAY, 8, false, 1 },
        { "grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8 },
        { "grey and alpha 16-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16 },
        { "RGB", PNG_COLOR_TYPE_RGB, 8 },
        { "RGB 16-bit", PNG_COLOR_TYPE_RGB, 16 },
        { "RGB with a transparent colour", PNG_COLOR_TYPE_RGB, 8, false, 1 },
        { "RGBA", PNG_COLOR_TYPE_RGBA, 8 },
        { "RGBA 16-bit", PNG_COLOR_TYPE_RGBA, 16 },
        { "palette 1-bit", PNG_COLOR_TYPE_PALETTE, 1 },
        { "palette 4-bit", PNG_COLOR_TYPE_PALETTE, 4 },
        { "palette 8-bit", PNG_COLOR_TYPE_PALETTE, 8 },
        { "palette with alpha for some entries", PNG_COLOR_TYPE_PALETTE, 8, false, 100 },
        { "interlaced RGBA", PNG_COLOR_TYPE_RGBA, 8, true },
        { "interlaced palette 2-bit", PNG_COLOR_TYPE_PALETTE, 2, true, 3 },
        { "interlaced grey 16-bit", PNG_COLOR_TYPE_GRAY, 16, true },
        { "interlaced 1 x 1", PNG_COLOR_TYPE_RGB, 8, true, 0, 1, 1 },
        { "interlaced RGBA, larger", PNG_COLOR_TYPE_RGBA, 8, true, 0, 301, 97 },
    };
}

// The picture shrunk by averaging blocks of it, as a shrinking decode is meant to: each target
// pixel the mean of the premultiplied source pixels whose position maps into it.
juce::Image boxShrunk (const juce::Image& whole, int width, int height)
{
    // The target must be no larger than the source each way. Otherwise some target pixels would
    // receive no source pixel, and their alpha would be divided by a count of 0.
    juce::Image out (whole.getFormat(), width, height, true);
    std::vector<double> sums ((size_t) (width * height * 4)), counts ((size_t) (width * height));
    const juce::Image::BitmapData in (whole, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
        {
            // Rounding down makes blocks that differ by at most one pixel. For 29 columns shrunk
            // to 7, columns 0 to 4 fall in target 0 (4 * 7 / 29 = 0) and columns 5 to 8 in target
            // 1 (5 * 7 / 29 = 1).
            const auto target = (size_t) ((y * height / in.height) * width + x * width / in.width);
            const auto pixel = in.getPixelColour (x, y);
            const double a = pixel.getAlpha();
            // Weighting by alpha keeps the hidden colour of transparent pixels out of the mean. An
            // opaque red of 200 beside a fully transparent pixel averages to red 200 at half
            // alpha, not to red 100.
            sums[target * 4 + 0] += pixel.getRed() * a;
            sums[target * 4 + 1] += pixel.getGreen() * a;
            sums[target * 4 + 2] += pixel.getBlue() * a;
            sums[target * 4 + 3] += a;
            counts[target] += 1.0;
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto t = (size_t) (y * width + x);
            // The colours are divided by the summed alpha, which undoes the weighting, and the
            // alpha by the number of pixels. A block that is wholly transparent has no alpha to
            // divide by and becomes transparent black.
            const auto alpha = sums[t * 4 + 3];
            const auto channel = [&] (int c) { return (juce::uint8) (alpha > 0 ? juce::roundToInt (sums[t * 4 + (size_t) c] / alpha) : 0); };
            out.setPixelAt (x, y, juce::Colour (channel (0), channel (1), channel (2), (juce::uint8) juce::roundToInt (alpha / counts[t])));
        }
    return out;
}

// An interlaced picture's first passes hold every 8th, 4th or 2nd pixel each way; a shrinking
// decode reads only those when that grid is still at least the size asked for (the coarsest
// such grid, for pictures of at least 8 x 8). 1 when the whole picture is read.
int firstPassesStep (const PngForm& form, int width, int height)
{
    // Small pictures are read whole, however small the size asked for.
    if (! form.interlaced || form.width < 8 || form.height < 8)
        return 1;
    // Tries the coarsest grid first. The sizes are rounded up because the grid starts at pixel 0:
    // 29 columns at step 8 give columns 0, 8, 16 and 24, which is (29 + 7) / 8 = 4.
    for (const int step : { 8, 4, 2 })
        if ((form.width + step - 1) / step >= width && (form.height + step - 1) / step >= height)
            return step;
    return 1;
}

// Every `step`th pixel each way, from the top left one.
juce::Image gridOf (const juce::Image& whole, int step)
{
    // The last position read stays inside the picture, since rounding up by step - 1 adds a column
    // only where one starts: for 29 columns at step 8 it is 3 * 8 = 24.
    juce::Image grid (whole.getFormat(), (whole.getWidth() + step - 1) / step, (whole.getHeight() + step - 1) / step, true);
    for (int y = 0; y < grid.getHeight(); ++y)
        for (int x = 0; x < grid.getWidth(); ++x)
            grid.setPixelAt (x, y, whole.getPixelAt (x * step, y * step));
    return grid;
}

// Runs over the size of `a`, so `b` must be at least as large; the caller checks the sizes first.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            // Compares premultiplied values, so a colour error in a nearly transparent pixel
            // weighs only as much as it would show.
            const auto p = a.getPixelAt (x, y).getPixelARGB(), q = b.getPixelAt (x, y).getPixelARGB();
            for (const auto d : { (int) p.getAlpha() - q.getAlpha(), (int) p.getRed() - q.getRed(), (int) p.getGreen() - q.getGreen(), (int) p.getBlue() - q.getBlue() })
                largest = juce::jmax (largest, std::abs (d));
        }
    return largest;
}
} // namespace

TEST (PictureDecoders, EveryPngFormGivesThePixelsJuceGave)
{
    for (const auto& form : pngForms())
    {
        const auto png = writePng (form);
        EXPECT_TRUE (identical (oursDecoded (png), juceDecoded (png))) << form.what;
    }
}

// A picture shown smaller than it is stored is shrunk as it is decoded: every form gives the
// block means of its whole picture at the asked size, never larger than the picture; an
// interlaced one shown at half its size or less, the block means of its first passes' pixels.
TEST (PictureDecoders, AShrinkingDecodeGivesTheBlockMeansOfEveryPngForm)
{
    // A copy, because the size is changed for this test.
    for (auto form : pngForms())
    {
        // At least 29 x 17, so that each target below is smaller than the picture in both
        // directions. This also enlarges the 1 x 1 form, which could not be shrunk at all.
        form.width = juce::jmax (form.width, 29);
        form.height = juce::jmax (form.height, 17);
        const auto png = writePng (form);
        const auto whole = oursDecoded (png);
        ASSERT_TRUE (whole.isValid()) << form.what;

        // The last pair shrinks 29 columns to 28 but 17 rows to 3, so blocks that are mostly one
        // pixel wide and several pixels high are covered too.
        for (const auto [width, height] : { std::pair { 7, 5 }, std::pair { 1, 1 }, std::pair { 28, 3 } })
        {
            const auto shrunk = PictureLoader::decodeWithin (png.getData(), png.getSize(), limits, width, height);
            ASSERT_EQ (shrunk.outcome, PictureLoader::Outcome::picture) << form.what;
            EXPECT_EQ (shrunk.image.getBounds(), juce::Rectangle<int> (width, height)) << form.what;
            EXPECT_EQ (shrunk.image.getFormat(), whole.getFormat()) << form.what;
            // The reference works from the decoded picture's rounded, premultiplied pixels.
            const auto step = firstPassesStep (form, width, height);
            // An interlaced 29 x 17 picture asked for at 7 x 5 has a grid of only 4 x 3 at step 8
            // but 8 x 5 at step 4, so the reference is taken from every 4th pixel. At 28 x 3 even
            // step 2 gives just 15 columns, and the whole picture is used.
            const auto source = step > 1 ? gridOf (whole, step) : whole;
            EXPECT_LE (largestDifference (shrunk.image, boxShrunk (source, width, height)), 4)
                << form.what << " at " << width << " x " << height;
        }
    }

    const auto png = writePng ({ "RGBA", PNG_COLOR_TYPE_RGBA, 8 });
    EXPECT_TRUE (identical (PictureLoader::decodeWithin (png.getData(), png.getSize(), limits, 1000, 1000).image, oursDecoded (png)))
        << "a larger size than the picture's gives the picture as it is";
    // Each side is capped on its own and the proportions are not kept: the width stays at 13 while
    // the height shrinks from 7 to 3.
    EXPECT_EQ (PictureLoader::decodeWithin (png.getData(), png.getSize(), limits, 1000, 3).image.getBounds(), juce::Rectangle<int> (13, 3));
}

// The window's large pictures are stored interlaced so that, shown at a fraction of their size,
// only their first passes are inflated: at a quarter of its size, a sixteenth of its pixels.
TEST (PictureDecoders, AnInterlacedPictureShownSmallIsReadFromItsFirstPassesAlone)
{
    const PngForm form { "interlaced RGBA", PNG_COLOR_TYPE_RGBA, 8, true, 0, 256, 192 };
    const auto png = writePng (form);
    // A full decode of the same bytes is the yardstick, so the shares below do not depend on how
    // well the picture compresses.
    PngDecoder::Work whole;
    ASSERT_TRUE (PngDecoder::decode (png.getData(), png.getSize(), form.width, form.height, &whole).isValid());

    struct Case
    {
        int width, height;
        double largestShareRead;
    };
    // The grids at steps 8, 4 and 2 are 32 x 24, 64 x 48 and 128 x 96, holding 1/64, 1/16 and 1/4
    // of the pixels. The shares allowed are looser, since the data read need not fall exactly with
    // the pixel count. A width of 129 is one more than the step 2 grid offers, so that case reads
    // everything.
    for (const auto& c : { Case { 32, 24, 0.06 }, Case { 64, 48, 0.25 }, Case { 100, 60, 0.5 }, Case { 129, 24, 1.01 } })
    {
        PngDecoder::Work work;
        const auto shrunk = PngDecoder::decodeShrunk (png.getData(), png.getSize(), form.width, form.height, c.width, c.height, &work);
        ASSERT_EQ (shrunk.getBounds(), juce::Rectangle<int> (c.width, c.height)) << c.width;
        EXPECT_LE ((double) work.imageDataRead, c.largestShareRead * (double) whole.imageDataRead) << c.width << " x " << c.height;
    }
}

// The checks before any decode hold for a shrinking decode too.
TEST (PictureDecoders, AShrinkingDecodeRefusesWhatADecodeRefuses)
{
    using O = PictureLoader::Outcome;
    const auto png = writePng ({ "RGBA", PNG_COLOR_TYPE_RGBA, 8, false, 0, 64, 64 });
    auto cut = png;
    // The closing chunk takes 12 bytes, so cutting 20 also removes the checksum and the last 4
    // data bytes of the image data before it.
    cut.setSize (png.getSize() - 20);
    // A picture turned away for its declared or requested size, or for being empty, is `refused`;
    // one that is broken inside is `undecodable`. Callers can tell the two apart, so the table
    // pins which one each input gives.
    const struct { const char* what; juce::MemoryBlock bytes; int width; O outcome; } cases[] = {
        { "a PNG declaring 10^6 x 10^6", hostile::pngDeclaring (1'000'000, 1'000'000), 8, O::refused },
        { "a truncated PNG", cut, 8, O::undecodable },
        { "a size of 0", png, 0, O::refused },
        { "nothing", {}, 8, O::refused },
    };
    for (const auto& c : cases)
    {
        const auto result = PictureLoader::decodeWithin (c.bytes.getData(), c.bytes.getSize(), limits, c.width, 8);
        EXPECT_EQ (result.outcome, c.outcome) << c.what;
        EXPECT_FALSE (result.image.isValid()) << c.what;
    }
}

TEST (PictureDecoders, EveryJpegFormGivesThePixelsJuceGave)
{
    // JPEG decoders may round differently, so equal bytes need the same inverse transform and the
    // same chroma upsampling as JUCE's decoder uses; a change to either shows here. The 1 x 1
    // picture still codes a full 16 x 16 unit, of which a single pixel may be kept.
    const struct { const char* what; JpegRecipe recipe; } forms[] = {
        { "RGB, chroma at a quarter", {} },
        { "RGB, chroma at full size", { JCS_RGB, 1, 1 } },
        { "RGB, chroma at half width", { JCS_RGB, 2, 1 } },
        { "RGB, chroma at a quarter, 1 x 1", { JCS_RGB, 2, 2, false, 0, 1, 1 } },
        { "grey", { JCS_GRAYSCALE } },
        { "progressive", { JCS_RGB, 2, 2, true } },
        { "progressive grey", { JCS_GRAYSCALE, 1, 1, true } },
        { "with restart markers", { JCS_RGB, 2, 2, false, 1 } },
        { "larger", { JCS_RGB, 2, 2, false, 0, 400, 300 } },
    };
    for (const auto& form : forms)
    {
        const auto jpeg = writtenJpeg (form.recipe);
        EXPECT_TRUE (identical (oursDecoded (jpeg), juceDecoded (jpeg))) << form.what;
    }
}

TEST (PictureDecoders, ACmykJpegGivesNoPictureAsBefore)
{
    const auto cmyk = writtenJpeg ({ JCS_CMYK, 1, 1 });
    // Shows that the bytes get past the intactness check, so the missing picture below is due to
    // the decoding and not to a damaged input.
    ASSERT_TRUE (PictureLoader::isIntactJpeg (cmyk.getData(), cmyk.getSize()));
    EXPECT_FALSE (juceDecoded (cmyk).isValid());
    const auto result = PictureLoader::decode (cmyk.getData(), cmyk.getSize(), limits);
    EXPECT_EQ (result.outcome, PictureLoader::Outcome::undecodable);
}

// The generated art and factory pack pictures as they are installed: a profile's section
// pictures, every knob's first frame of one profile and every pack picture, as the window and
// the browser showed them before (the large backgrounds cost seconds each and are of the same
// kind).
TEST (PictureDecoders, TheFactoryArtGivesThePixelsJuceGave)
{
    const juce::File art (VORTELLE_DISK_ART_DIR);
    const juce::File settings = juce::File (VORTELLE_FACTORY_CONTENT).getChildFile ("settings/Vortelle");
    std::vector<juce::File> files;
    // These two paths are added without looking whether they exist, so a missing one fails later
    // when it is loaded. The folders searched below simply give nothing if they are absent.
    for (const auto* path : { "sd images/leftSectionHeaders/CLEAN WARP.png", "sd images/combinedRightSection/CLEAN WARP.png" })
        files.push_back (art.getChildFile (path));
    for (const auto& knob : art.getChildFile ("knobFrames").findChildFiles (juce::File::findDirectories, false))
        for (const auto& frame : knob.getChildFile ("CLEAN WARP").findChildFiles (juce::File::findFiles, false, "*_000.png"))
            files.push_back (frame);
    for (const auto* folder : { "thumbnails", "generic" })
        for (const auto& picture : settings.getChildFile (folder).findChildFiles (juce::File::findFiles, false, "*.png"))
            files.push_back (picture);
    // Guards against a wrong directory, with which the loop below would have next to nothing to
    // compare and pass.
    ASSERT_GE (files.size(), 20u);

    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        constexpr PictureLoader::Limits artLimits { size_t { 64 } << 20, 8192, 8192 * 8192 };
        EXPECT_TRUE (identical (PictureLoader::decode (bytes.getData(), bytes.getSize(), artLimits).image, juceDecoded (bytes)))
            << file.getFullPathName();
    }
}

// A picture whose zlib stream goes on far past its rows: libpng inflated all of it before it
// called it too much image data.
TEST (PictureDecoders, ImageDataPastTheLastRowIsRefusedBeforeItIsInflated)
{
    const auto png = hostile::handMadePng ({ .width = 16, .height = 16, .extraBytes = 16 << 20 });
    // Deflate shrinks data by at most about 1032 to 1, so 16 MiB of extra bytes cannot take less
    // than about 16,000. A shorter file would mean the extra data is not in it and the test proves
    // nothing.
    ASSERT_GT (png.getSize(), 15000u);
    for (const bool shrunk : { false, true })
    {
        PngDecoder::Work work;
        const auto image = shrunk ? PngDecoder::decodeShrunk (png.getData(), png.getSize(), 16, 16, 4, 4, &work)
                                  : PngDecoder::decode (png.getData(), png.getSize(), 16, 16, &work);
        EXPECT_FALSE (image.isValid()) << shrunk;
        // Far below the compressed file's own length, let alone the 16 MiB it would inflate to, so
        // the decode must have stopped soon after the last row.
        EXPECT_LT (work.imageDataRead, 4096u) << shrunk;
    }
    EXPECT_EQ (PictureLoader::decode (png.getData(), png.getSize(), limits).outcome, PictureLoader::Outcome::undecodable);
}

// Text chunks of a megabyte each once inflated: libpng inflated each, twice.
TEST (PictureDecoders, CompressedTextIsSkippedUninflated)
{
    const auto plain = writePng ({ "RGB", PNG_COLOR_TYPE_RGB, 8 });
    juce::MemoryBlock text;
    {
        // The inner scope matters: the compressor finishes its stream when it is destroyed, and
        // the memory stream then trims `text` to the length written. Read any earlier, the block
        // would be incomplete.
        juce::MemoryOutputStream compressed (text, false);
        juce::GZIPCompressorOutputStream zlib (compressed, 9);
        juce::MemoryBlock spaces (size_t { 1 } << 20);
        spaces.fillWith (' ');
        zlib.write (spaces.getData(), spaces.getSize());
    }
    // The lengths are given because the headers contain zero bytes. For zTXt, 7 letters, a
    // terminator and the compression method make 9. For iTXt, 7 letters, a terminator, the flag
    // for compressed text, the method, and the terminators of an empty language and an empty
    // translated keyword make 12.
    const struct { const char* type; juce::MemoryBlock header; } kinds[] = {
        { "zTXt", juce::MemoryBlock ("Comment\0\0", 9) },
        { "iTXt", juce::MemoryBlock ("Comment\0\1\0\0\0", 12) },
    };
    for (const auto& kind : kinds)
    {
        juce::MemoryOutputStream out;
        // The header chunk has 4 bytes of length, 4 of type, 13 of data and 4 of checksum, 25 in
        // all. PNG requires it to come first, so the text goes in right after it and the rest of
        // the picture follows unchanged.
        out.write (plain.getData(), 8 + 25); // the signature and the header chunk
        for (int i = 0; i < 4; ++i)
        {
            auto body = kind.header;
            body.append (text.getData(), text.getSize());
            hostile::appendPngChunk (out, kind.type, body);
        }
        out.write (static_cast<const char*> (plain.getData()) + 8 + 25, plain.getSize() - 8 - 25);
        const auto png = out.getMemoryBlock();

        PngDecoder::Work work;
        const auto image = PngDecoder::decode (png.getData(), png.getSize(), 13, 7, &work);
        EXPECT_TRUE (identical (image, oursDecoded (plain))) << kind.type;
        // One inflated text alone would take 1 MiB, so staying under that for the whole decode
        // shows that none of the four was unpacked into memory.
        EXPECT_LT (work.allocated, juce::uint64 { 1 } << 20) << kind.type;
    }
}

// Decoded at an eighth, a progressive picture needs only the means of its full-resolution
// component (and its chroma whole), and gives what the whole picture gives at that scale.
TEST (PictureDecoders, AJpegShownSmallIsDecodedAtAReducedScale)
{
    // The scale is the smallest of 1/8, 1/4, 1/2 and 1 that still covers the target: 100 of 512
    // needs 128, and 300 needs the full 512, as half gives only 256. libjpeg's colour progression
    // has 10 scans, 2 for the block means, 4 for the finer detail of the luma and 4 for that of
    // the chroma. At an eighth the luma's 4 are skipped, leaving 6; grey keeps just the 2 for the
    // means.
    const struct { const char* what; JpegRecipe form; int target; int outputWidth; int scans; } cases[] = {
        { "baseline at an eighth", { JCS_RGB, 2, 2, false, 0, 512, 256 }, 64, 64, 1 },
        { "baseline at a quarter", { JCS_RGB, 2, 2, false, 0, 512, 256 }, 100, 128, 1 },
        { "baseline whole", { JCS_RGB, 2, 2, false, 0, 512, 256 }, 300, 512, 1 },
        { "progressive at an eighth", { JCS_RGB, 2, 2, true, 0, 512, 256 }, 64, 64, 6 },
        { "progressive grey at an eighth", { JCS_GRAYSCALE, 1, 1, true, 0, 512, 256 }, 64, 64, 2 },
        { "progressive at a half", { JCS_RGB, 2, 2, true, 0, 512, 256 }, 200, 256, 10 },
    };
    for (const auto& c : cases)
    {
        const auto jpeg = writtenJpeg (c.form);
        JpegDecoder::Work work;
        const auto image = JpegDecoder::decodeScaled (jpeg.getData(), jpeg.getSize(), 512, 256, c.target, c.target / 2, &work);
        EXPECT_EQ (image.getWidth(), c.outputWidth) << c.what;
        EXPECT_EQ (work.scans, c.scans) << c.what;

        // decodeScaled stops at the nearest scale above, while decodeWithin goes on to the exact
        // size, from 128 to 100 columns for instance.
        const auto shrunk = PictureLoader::decodeWithin (jpeg.getData(), jpeg.getSize(), limits, c.target, c.target / 2).image;
        EXPECT_EQ (shrunk.getBounds(), juce::Rectangle<int> (c.target, c.target / 2)) << c.what;
    }

    // What libjpeg gives from every scan at an eighth.
    const auto jpeg = writtenJpeg ({ JCS_RGB, 2, 2, true, 0, 512, 256 });
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error (&errors);
    jpeg_create_decompress (&info);
    jpeg_mem_src (&info, static_cast<const unsigned char*> (jpeg.getData()), (unsigned long) jpeg.getSize());
    jpeg_read_header (&info, TRUE);
    // Has to be set between these two calls: reading the header resets the output settings to
    // their defaults, and starting the decompression fixes the output size from them.
    info.scale_denom = 8;
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress (&info);
    // The output size is known only once decompression has started; at an eighth it is 64 x 32, or
    // 6144 samples.
    std::vector<JSAMPLE> whole ((size_t) info.output_width * info.output_height * 3);
    while (info.output_scanline < info.output_height)
    {
        // output_scanline moves on with each row read, so the row pointer is worked out afresh
        // every time round.
        JSAMPROW row = whole.data() + (size_t) info.output_scanline * info.output_width * 3;
        jpeg_read_scanlines (&info, &row, 1);
    }
    jpeg_finish_decompress (&info);
    jpeg_destroy_decompress (&info);

    // This decode skips the luma's detail scans while the reference above reads every scan, yet no
    // pixel may differ.
    const auto means = JpegDecoder::decodeScaled (jpeg.getData(), jpeg.getSize(), 512, 256, 64, 32);
    ASSERT_EQ (means.getBounds(), juce::Rectangle<int> (64, 32));
    // Differences are counted and checked once, so a mismatch gives one failure with its extent
    // instead of up to 2048 messages.
    int differing = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const auto* p = whole.data() + ((size_t) y * 64 + (size_t) x) * 3;
            differing += means.getPixelAt (x, y) != juce::Colour (p[0], p[1], p[2]) ? 1 : 0;
        }
    EXPECT_EQ (differing, 0);
}

// Each scan is a pass over the blocks it covers: scans past what encoders write and a picture's
// size is worth are left unread, and the picture is shown from those before them.
TEST (PictureDecoders, TheScansOfAJpegAreReadOnlyUpToALimit)
{
    // Two limits are at work. The 64 x 64 picture has only 64 blocks and is stopped by the count,
    // at 100 scans. The 1024 x 1024 one has 16,384 blocks a scan: 61 scans cover 999,424 and a
    // 62nd would pass a million. Both still give a picture from the scans read.
    const struct { const char* what; JpegRecipe form; int scans; } cases[] = {
        { "libjpeg's progression", { JCS_RGB, 2, 2, true, 0, 256, 256 }, 10 },
        { "libjpeg's grey progression", { JCS_GRAYSCALE, 1, 1, true, 0, 256, 256 }, 6 },
        { "127 scans", { JCS_GRAYSCALE, 1, 1, true, 0, 64, 64, JpegRecipe::Content::pattern, 85, 63, 63 }, 100 },
        { "64 scans over a million pixels", { JCS_GRAYSCALE, 1, 1, true, 0, 1024, 1024, JpegRecipe::Content::pattern, 85, 63 }, 61 },
    };
    for (const auto& c : cases)
    {
        const auto jpeg = writtenJpeg (c.form);
        JpegDecoder::Work work;
        EXPECT_TRUE (JpegDecoder::decode (jpeg.getData(), jpeg.getSize(), c.form.width, c.form.height, &work).isValid()) << c.what;
        EXPECT_EQ (work.scans, c.scans) << c.what;
        // The block budget is a million or six times the picture's 8 x 8 blocks, whichever is
        // more. The second part counts only above about 166,000 blocks, so for these pictures the
        // million applies.
        EXPECT_LE (work.scanBlocks, juce::jmax (juce::int64 { 1'000'000 }, juce::int64 { c.form.width } * c.form.height / 64 * 6)) << c.what;
    }
}

// Every block takes at least a bit: a frame declaring far more blocks than its data could code
// is refused before it is decoded, and the flattest real pictures still decode.
TEST (PictureDecoders, AJpegWhoseDataCannotFillItsSizeIsRefused)
{
    auto stretched = hostile::writtenJpeg();
    const auto frame = hostile::jpegSegmentAt (stretched, 0xc0);
    // 0xff 0xc0, length, precision, then height and width.
    for (const int at : { 5, 7 })
    {
        // 0x08 followed by 0 is 2048, high byte first as JPEG stores it. That size is within
        // `limits`, so it is not refused for being too large; but 256 x 256 blocks at one bit each
        // need 8192 bytes, more than the small picture's data holds.
        stretched[frame + (size_t) at] = (char) 0x08;
        stretched[frame + (size_t) at + 1] = 0;
    }
    EXPECT_EQ (PictureLoader::decode (stretched.getData(), stretched.getSize(), limits).outcome, PictureLoader::Outcome::undecodable);

    // The other side of the same check: flat pictures come closest to one bit a block and must
    // still be read. In progressive ones a single code can cover a long run of empty blocks in the
    // detail scans, so only the scan of block means is sure to spend a bit on each block.
    constexpr auto flatContent = JpegRecipe::Content::flat;
    const struct { const char* what; JpegRecipe recipe; } flat[] = {
        { "flat", { JCS_RGB, 2, 2, false, 0, 2048, 2048, flatContent } },
        { "flat, progressive", { JCS_RGB, 2, 2, true, 0, 2048, 2048, flatContent } },
        { "flat grey, progressive", { JCS_GRAYSCALE, 1, 1, true, 0, 2048, 2048, flatContent } },
        { "flat, chroma at full size, progressive", { JCS_RGB, 1, 1, true, 0, 2048, 2048, flatContent } },
    };
    for (const auto& form : flat)
    {
        const auto jpeg = writtenJpeg (form.recipe);
        EXPECT_EQ (PictureLoader::decodeWithin (jpeg.getData(), jpeg.getSize(), limits, 256, 256).outcome, PictureLoader::Outcome::picture) << form.what;
    }
}

// A picture in several scans has every coefficient of the whole picture held at once, zeroed
// first: one of more pixels than any the plug-in shows is refused before libjpeg sets anything up
// for it, and the largest interface picture's size is read in every sampling. A picture in one
// scan is decoded a few rows at a time, whatever its size.
TEST (PictureDecoders, AJpegInSeveralScansLargerThanAnyShownIsRefusedBeforeDecoding)
{
    constexpr auto flat = JpegRecipe::Content::flat;
    // A block is 64 coefficients of 2 bytes each.
    constexpr juce::int64 blockBytes = 128;
    // The last field is the memory expected for coefficients: -1 for a picture that must be
    // refused, 0 for one in a single scan, which holds none. The cap counts pixels, not bytes: the
    // design size with full chroma needs about 49 MB and is read, while grey at 4096 x 2056 would
    // need under 17 MB and is refused. With chroma at a quarter, 2194 rows fill 138 units of 16,
    // hence 276 rows of luma blocks instead of 275.
    const struct { const char* what; JpegRecipe recipe; juce::int64 wholePictureBytes; } cases[] = {
        { "progressive grey at the cap", { JCS_GRAYSCALE, 1, 1, true, 0, 4096, 2048, flat }, 512 * 256 * blockBytes },
        { "progressive grey a block row over", { JCS_GRAYSCALE, 1, 1, true, 0, 4096, 2056, flat }, -1 },
        { "baseline grey a block row over", { JCS_GRAYSCALE, 1, 1, false, 0, 4096, 2056, flat }, 0 },
        // Y's blocks rounded up to whole MCUs of 2 x 2 blocks.
        { "progressive, the design size", { JCS_RGB, 2, 2, true, 0, 3728, 2194, flat }, (466 * 276 + 2 * 233 * 138) * blockBytes },
        { "progressive, the design size, chroma at full size", { JCS_RGB, 1, 1, true, 0, 3728, 2194, flat }, 3 * 466 * 275 * blockBytes },
    };
    for (const auto& c : cases)
    {
        const auto jpeg = writtenJpeg (c.recipe);
        const auto width = c.recipe.width, height = c.recipe.height;
        const bool read = c.wholePictureBytes >= 0;
        JpegDecoder::Work work;
        const auto image = JpegDecoder::decodeScaled (jpeg.getData(), jpeg.getSize(), width, height, width / 8, height / 8, &work);
        EXPECT_EQ (image.isValid(), read) << c.what;
        EXPECT_EQ (work.tooLarge, ! read) << c.what;
        // A refused picture must not have had a single scan read.
        EXPECT_EQ (work.scans > 0, read) << c.what;
        // Turns the -1 of a refused picture into the 0 bytes it should have reserved.
        EXPECT_EQ (work.wholePictureBytes, juce::jmax (juce::int64 { 0 }, c.wholePictureBytes)) << c.what;

        // Well above every size in the table, so a refusal here comes from the rule about several
        // scans and not from the caller's limits.
        constexpr PictureLoader::Limits large { size_t { 64 } << 20, 8192, 8192 * 8192 };
        EXPECT_EQ (PictureLoader::decodeFitting (jpeg.getData(), jpeg.getSize(), large, 400).outcome,
                   read ? PictureLoader::Outcome::picture : PictureLoader::Outcome::refused) << c.what;
    }
}
