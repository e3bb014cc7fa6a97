// What the pictures that cost the most inside the readers' caps cost each reader: CPU seconds and
// the peak of resident memory, one picture and reader per process (the picture's name and the
// reader as arguments; no arguments lists them). The pictures are made here, in a temporary folder.
#include "guarded_io/PictureLoader.h"
#include "preset_library/PackFiles.h"
#include "preset_library/browser/PictureCache.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestPictures.h"
#include "toolkit/MyAssets.h"

#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace
{
void chunk (juce::MemoryOutputStream& out, const char* type, const void* body, size_t size)
{
    hostile::appendPngChunk (out, type, juce::MemoryBlock (body, size));
}

// Feeds the same block to zlib `repeat` times and collects one continuous stream, so a huge
// inflated size never has to be held in memory: 512 passes over 1 MiB stand for 512 MiB of input.
// A repeat of 0 returns an empty block, not a valid empty stream.
juce::MemoryBlock deflated (const juce::MemoryBlock& raw, size_t repeat)
{
    z_stream z {};
    deflateInit (&z, 9);
    std::vector<unsigned char> out (1 << 20);
    juce::MemoryBlock result;
    for (size_t i = 0; i < repeat; ++i)
    {
        // deflate advances next_in and counts avail_in down as it reads, so both are set back to
        // the start of the block on each pass.
        z.next_in = (Bytef*) raw.getData();
        z.avail_in = (uInt) raw.getSize();
        // Only the last pass finishes the stream. Finishing earlier would end it after one copy,
        // and the later copies would not belong to it.
        const auto flush = i + 1 == repeat ? Z_FINISH : Z_NO_FLUSH;
        do
        {
            // A completely filled buffer may mean that more output is waiting, so deflate is
            // called again with an empty one. Space left over means this pass has been drained. If
            // the output happened to end exactly at the buffer's end, the extra call adds no
            // bytes.
            z.next_out = out.data();
            z.avail_out = (uInt) out.size();
            deflate (&z, flush);
            result.append (out.data(), out.size() - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
    }
    deflateEnd (&z);
    return result;
}

// The 13-byte PNG header body: width and height as big-endian 32-bit numbers, then depth 8, the
// colour type (0 grey, 6 RGBA here) and zeros for compression, filter and interlace, so rows are
// stored in plain order.
juce::MemoryBlock ihdr (int w, int h, int colourType)
{
    juce::MemoryOutputStream b;
    b.writeIntBigEndian (w);
    b.writeIntBigEndian (h);
    const juce::uint8 rest[5] = { 8, (juce::uint8) colourType, 0, 0, 0 };
    b.write (rest, 5);
    return b.getMemoryBlock();
}

const juce::uint8 signature[8] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };

// 16 x 16 grey whose zlib stream inflates to `extra` zero bytes past its rows.
juce::MemoryBlock bombPng (size_t extraMegabytes)
{
    juce::MemoryOutputStream out;
    out.write (signature, 8);
    const auto header = ihdr (16, 16, 0);
    chunk (out, "IHDR", header.getData(), header.getSize());
    // Zeros serve as valid rows too: 16 rows of one filter byte and 16 grey bytes take the first
    // 272 bytes, and the rest of the stream is surplus.
    juce::MemoryBlock megabyte (1 << 20, true);
    const auto idat = deflated (megabyte, extraMegabytes);
    // Consecutive IDAT chunks carry one zlib stream, so it can be cut at any byte; here each piece
    // holds at most 4 MiB.
    for (size_t at = 0; at < idat.getSize(); at += 4 << 20)
        chunk (out, "IDAT", static_cast<const char*> (idat.getData()) + at, juce::jmin (idat.getSize() - at, size_t { 4 } << 20));
    chunk (out, "IEND", nullptr, 0);
    return out.getMemoryBlock();
}

// 16 x 16 grey with 500 compressed text chunks of 8 MB each inflated.
juce::MemoryBlock textPng (bool international)
{
    juce::MemoryOutputStream out;
    out.write (signature, 8);
    const auto header = ihdr (16, 16, 0);
    chunk (out, "IHDR", header.getData(), header.getSize());
    juce::MemoryBlock spaces (7'900'000);
    spaces.fillWith (' ');
    // Compressed once and reused for every chunk, so building stays cheap while a reader that
    // inflates all 500 handles 500 x 7,900,000 bytes, about 3.95 GB.
    const auto text = deflated (spaces, 1);
    // The lengths are given because the text holds zero bytes. zTXt takes the 7-letter keyword,
    // its terminator and the method: 9 bytes. iTXt adds a compression flag of 1 and the
    // terminators of an empty language and an empty translated keyword: 12 bytes.
    juce::MemoryBlock body (international ? juce::MemoryBlock ("Comment\0\1\0\0\0", 12) : juce::MemoryBlock ("Comment\0\0", 9));
    body.append (text.getData(), text.getSize());
    // The text chunks stand before IDAT, so a reader going through the file in order meets them
    // before any pixel data.
    for (int i = 0; i < 500; ++i)
        chunk (out, international ? "iTXt" : "zTXt", body.getData(), body.getSize());
    const juce::MemoryBlock rows (16 * 17, true);
    const auto idat = deflated (rows, 1);
    chunk (out, "IDAT", idat.getData(), idat.getSize());
    chunk (out, "IEND", nullptr, 0);
    return out.getMemoryBlock();
}

// A flat RGBA PNG: a few kilobytes per megapixel.
juce::MemoryBlock flatPng (int side)
{
    juce::MemoryOutputStream out;
    out.write (signature, 8);
    const auto header = ihdr (side, side, 6);
    chunk (out, "IHDR", header.getData(), header.getSize());
    // One filter byte and four bytes per pixel, all zero: transparent black. A side of 4096 gives
    // 16,385 bytes a row and 67,112,960 bytes inflated.
    juce::MemoryBlock row ((size_t) side * 4 + 1, true);
    const auto idat = deflated (row, (size_t) side);
    chunk (out, "IDAT", idat.getData(), idat.getSize());
    chunk (out, "IEND", nullptr, 0);
    return out.getMemoryBlock();
}

// A detailed picture, progressive in `scans` scans (libjpeg's own ten when 0, more than 66 for
// more), or baseline for 1; chroma at a quarter, or at full size for a luma sampling of 1.
juce::MemoryBlock jpeg (int width, int height, int scans, int quality, int lumaSampling = 2, J_COLOR_SPACE space = JCS_RGB)
{
    testpictures::JpegRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.content = testpictures::JpegRecipe::Content::noisy;
    recipe.quality = quality;
    recipe.lumaH = recipe.lumaV = lumaSampling;
    recipe.space = space;
    // Set for 0 alone. A count above 1 is passed on through the band counts below, and 1 sets
    // neither.
    recipe.progressive = scans == 0;
    if (scans > 1)
    {
        // Luma's coefficients one at a time but for their lowest bit, then that bit in the bands left.
        recipe.lumaBands = 63;
        // For 90 scans this gives 24, as 63 + 24 + 3 = 90. A count below 66 would make it
        // negative.
        recipe.refinementBands = scans - 3 - 63;
    }
    return testpictures::writtenJpeg (recipe);
}

// A 16 x 16 baseline JPEG whose frame says `side` x `side`.
juce::MemoryBlock stretchedJpeg (int side)
{
    auto bytes = hostile::writtenJpeg();
    const auto frame = hostile::jpegSegmentAt (bytes, 0xc0);
    // Counted from the segment's marker, the frame's height is at byte 5 and its width at byte 7,
    // both 16-bit big-endian: 4096 is written as 0x10, 0x00. The coded data is left as it was, so
    // it still covers only 16 x 16.
    for (const size_t at : { 5, 7 })
    {
        bytes[frame + at] = (char) (side >> 8);
        bytes[frame + at + 1] = (char) (side & 0xff);
    }
    return bytes;
}

// User and system time of the whole process, so work a reader hands to other threads counts too.
double cpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec + ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec) / 1e6;
}

// Linux gives ru_maxrss in kilobytes. It is a high-water mark that never falls, which is why one
// process measures a single picture and reader.
long peakMegabytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}
}

int main (int argc, char** argv)
{
    // Each entry holds a function, not bytes, so only the picture asked for is built.
    const std::vector<std::pair<const char*, std::function<juce::MemoryBlock()>>> pictures = {
        { "bomb", [] { return bombPng (512); } },
        { "ztxt", [] { return textPng (false); } },
        { "itxt", [] { return textPng (true); } },
        { "flat-png-4096", [] { return flatPng (4096); } },
        { "progressive-90-4096", [] { return jpeg (4096, 4096, 90, 75); } },
        { "progressive-10-4096", [] { return jpeg (4096, 4096, 0, 75); } },
        { "baseline-4096", [] { return jpeg (4096, 4096, 1, 75); } },
        { "progressive-90-6000", [] { return jpeg (6000, 6000, 90, 85); } },
        { "progressive-10-6000", [] { return jpeg (6000, 6000, 0, 85); } },
        { "progressive-10-design", [] { return jpeg (3728, 2194, 0, 85); } },
        { "progressive-90-design", [] { return jpeg (3728, 2194, 90, 85); } },
        { "progressive-10-design-444", [] { return jpeg (3728, 2194, 0, 85, 1); } },
        { "progressive-10-cap", [] { return jpeg (4096, 2048, 0, 85); } },
        { "progressive-10-cap-444", [] { return jpeg (4096, 2048, 0, 85, 1); } },
        { "progressive-90-cap-444", [] { return jpeg (4096, 2048, 90, 85, 1); } },
        { "progressive-10-cap-grey", [] { return jpeg (4096, 2048, 0, 85, 1, JCS_GRAYSCALE); } },
        { "progressive-10-over-cap", [] { return jpeg (4096, 2056, 0, 85); } },
        { "stretched-jpeg-4096", [] { return stretchedJpeg (4096); } },
    };
    constexpr PictureLoader::Limits frameLimits { size_t { 4 } << 20, 1024, 1024 * 1024 };
    // Each reader returns whether it accepted the picture. A refusal is a result like any other
    // and does not change the exit code.
    const std::vector<std::pair<const char*, std::function<bool (const juce::File&)>>> readers = {
        { "pack-picture", [] (const juce::File& f) { return plain_preset_manager::gui::presets::PictureCache::load (f).image.isValid(); } },
        { "pack-import-check", [] (const juce::File& f) { return plain_preset_manager::presets::isAcceptablePackImage (f); } },
        { "interface-half-design", [] (const juce::File& f) { return MyAssets::loadDiskImageWithin (f, 1864, 2530).isValid(); } },
        { "interface-whole", [] (const juce::File& f) { return MyAssets::loadDiskImageWithin (f, 8192, 8192).isValid(); } },
        { "knob-frame-200", [frameLimits] (const juce::File& f) { return PictureLoader::loadWithin (f, frameLimits, 200, 200).image.isValid(); } },
    };

    // A single argument also ends up here: pictures are listed on the first line, readers on the
    // second.
    if (argc < 3)
    {
        for (const auto& p : pictures)
            std::printf ("%s ", p.first);
        std::printf ("\n");
        for (const auto& r : readers)
            std::printf ("%s ", r.first);
        std::printf ("\n");
        return 0;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vortelle-picture-cost");
    folder.createDirectory();
    for (const auto& p : pictures)
        for (const auto& r : readers)
            if (juce::String (p.first) == argv[1] && juce::String (r.first) == argv[2])
            {
                const auto file = folder.getChildFile (juce::String (p.first) + ".pic");
                // The folder's name is fixed and its files are kept, so later runs reuse them.
                // After changing a recipe, delete its .pic file or the old picture is measured
                // again.
                if (! file.existsAsFile())
                {
                    const auto bytes = p.second();
                    file.replaceWithData (bytes.getData(), bytes.getSize());
                }
                // Building the picture in this process may already have raised the peak. If the
                // reader stays below that level, both printed figures are equal; a run that finds
                // the file on disk skips the building.
                const auto baseline = peakMegabytes();
                const auto before = cpuSeconds();
                // Only the reader runs between the two clock readings; making and writing the file
                // come before them.
                const bool picture = r.second (file);
                const auto seconds = cpuSeconds() - before;
                std::printf ("%-22s %-22s %9.1f KB  %s  %7.3f s CPU  peak RSS %ld MB (%ld MB before)\n", p.first, r.first,
                             (double) file.getSize() / 1024.0, picture ? "picture" : "none   ", seconds, peakMegabytes(), baseline);
                return 0;
            }
    // Reached when no pair matches both names; nothing is printed, and only the exit code tells.
    return 1;
}
