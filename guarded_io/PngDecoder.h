#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

// A PNG decoded by libpng itself, under error handlers that abandon the decode the way libpng
// documents (a longjmp back to where it started), never returning into libpng after an error:
// JUCE's own handlers return, and libpng then goes on past a duplicate palette or missing image
// data and crashes the process. A warning about anything but an ancillary chunk (missing or
// extra image data among them) is an error too. The pixels come out as JUCE's PNG reader gives
// them: 16-bit samples cut to 8, palettes, low bit depths and transparency expanded, grey made
// RGB, ARGB premultiplied when the picture has alpha or a transparent colour, RGB otherwise.
//
// What libpng does is bounded by the declared size: it is handed no image data past the last row
// beyond the end of the zlib stream (a stream that goes on is refused before it is inflated), and
// text chunks, never shown, are skipped uninflated.
class PngDecoder
{
public:
    // What a decode cost: compressed image data handed to libpng, and memory libpng asked for.
    struct Work
    {
        juce::uint64 imageDataRead = 0;
        juce::uint64 allocated = 0;
    };

    // The picture, or an invalid image on any error, or when the header declares another size
    // than the one the caller has already checked.
    static juce::Image decode (const void* data, size_t size, int width, int height, Work* work = nullptr);

    // The picture shrunk to a smaller size as its rows are decoded (each target pixel the mean of
    // the source pixels it covers), without ever holding it whole; decode() when the target is
    // not smaller in both directions. An interlaced picture's rows come in passes over the whole
    // of it: shown at half its size or less, it is read from the first passes alone (those that
    // hold every 8th, 4th or 2nd pixel each way, the coarsest still at least the target's size),
    // and each target pixel is the mean of those pixels; otherwise it is decoded whole first.
    static juce::Image decodeShrunk (const void* data, size_t size, int width, int height, int targetWidth, int targetHeight,
                                     Work* work = nullptr);
};
