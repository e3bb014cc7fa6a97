#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <optional>

// The plug-in's one way to turn bytes from disk into a picture (pack pictures, thumbnails,
// profile pictures, the settings root's images, knob frames). JUCE decodes by content whatever
// the file's name says, its GIF reader crashes on damaged data and checks only a GIF's outer
// size, a failed large allocation in its PNG reader lets libpng write through a null row, and
// its PNG and JPEG error handlers return into libpng and libjpeg after an error, which then
// crash. So no byte from disk reaches JUCE's decoders:
// - the format is decided from the bytes, and only PNG and JPEG (what the plug-in writes and
//   its library takes) are read; every other format is refused;
// - the size the header declares is checked against the caller's limits before anything is
//   decoded;
// - a PNG is decoded only when every chunk is whole with a correct CRC and its header, chunk
//   order and amount of image data are sane (isIntactPng also inflates the image data to check
//   that it holds exactly the rows the header declares; the decoder checks that as it decodes,
//   so the data is not inflated twice); a JPEG only when its markers, tables, frame and scans are
//   whole and sane and it ends with its end-of-image marker;
// - then libpng or libjpeg decodes it under error handlers of our own (PngDecoder,
//   JpegDecoder), on the size already checked; any error there gives no picture. Their work is
//   bounded by that size (no image data past the rows, no text, no JPEG scans beyond what
//   encoders write, no JPEG whose data cannot fill it, no JPEG in several scans over 8 megapixels:
//   refused) and, for a picture shown smaller, by the size it is shown at.
class PictureLoader
{
public:
    enum class Format { png, jpeg };

    struct Header
    {
        Format format;
        int width;
        int height;
    };

    struct Limits
    {
        size_t maxFileBytes;
        int maxSide;
        juce::int64 maxPixels;
    };

    enum class Outcome
    {
        picture,     // decoded
        missing,     // no such file
        refused,     // not a regular file, too large, a format we do not read, or a declared size beyond the limits or JpegDecoder's
        undecodable  // damaged, or the decoder gave nothing
    };

    struct Result
    {
        juce::Image image;
        Outcome outcome = Outcome::missing;
    };

    // The format and the width and height the bytes declare (a PNG's header chunk, a JPEG's
    // frame header); nothing for any other data. Sizes beyond int read as int's largest value.
    static std::optional<Header> readHeader (const void* data, size_t size);

    static bool isIntactPng (const void* data, size_t size);
    static bool isIntactJpeg (const void* data, size_t size);

    static Result decode (const void* data, size_t size, const Limits& limits);
    static Result load (const juce::File& file, const Limits& limits);

    // As decode() and load(), after the same checks, but at most `maxWidth` x `maxHeight`: a
    // larger PNG is shrunk as it is decoded, so a picture shown small never costs its full size
    // in memory; a larger JPEG is decoded at the smallest of a half, a quarter and an eighth of
    // its size that is still as large, then shrunk. Nothing is cached.
    static Result decodeWithin (const void* data, size_t size, const Limits& limits, int maxWidth, int maxHeight);
    static Result loadWithin (const juce::File& file, const Limits& limits, int maxWidth, int maxHeight);

    // As decodeWithin() and loadWithin(), at most `maxSide` on the longer side with the picture's
    // proportions kept (each side rounded, at least 1), for a picture always shown small.
    static Result decodeFitting (const void* data, size_t size, const Limits& limits, int maxSide);
    static Result loadFitting (const juce::File& file, const Limits& limits, int maxSide);

    // load() through JUCE's image cache, keyed by the path like juce::ImageCache::getFromFile. A
    // file that gave no picture is not read again until its size or modification time change.
    static juce::Image loadCached (const juce::File& file, const Limits& limits);
};
