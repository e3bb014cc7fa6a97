// Any bytes as a picture from disk: the header check, the check that the data is whole, and the
// decoder for what passes both; and the decoders alone on everything whose header fits (whole,
// shrunk at three sizes, and a JPEG at an eighth), so they hold on their own where the checks
// before them miss something.
#include "FuzzSupport.h"

#include "guarded_io/JpegDecoder.h"
#include "guarded_io/PictureLoader.h"
#include "guarded_io/PngDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <tuple>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    startFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    constexpr PictureLoader::Limits limits { size_t { 1 } << 20, 1024, 1 << 20 };
    const auto header = PictureLoader::readHeader (data, size);
    const auto result = PictureLoader::decode (data, size, limits);

    // A picture comes only from a header that was read and kept inside the limits.
    if (result.image.isValid() && (! header || result.image.getWidth() != header->width || result.image.getHeight() != header->height))
        std::abort();

    if (header && header->width > 0 && header->height > 0 && header->width <= limits.maxSide && header->height <= limits.maxSide
        && (juce::int64) header->width * header->height <= limits.maxPixels)
    {
        const auto alone = header->format == PictureLoader::Format::png ? PngDecoder::decode (data, size, header->width, header->height)
                                                                        : JpegDecoder::decode (data, size, header->width, header->height);
        if (alone.isValid() && (alone.getWidth() != header->width || alone.getHeight() != header->height))
            std::abort();

        // The window's pictures are decoded shrunk to their size on screen, row by row; an
        // interlaced one at a quarter or an eighth from its first passes alone.
        if (header->format == PictureLoader::Format::png)
        {
            for (const auto [widthDivisor, heightNumerator, heightDivisor] : { std::tuple { 3, 2, 3 }, std::tuple { 4, 1, 4 }, std::tuple { 8, 1, 8 } })
            {
                const int targetWidth = juce::jmax (1, header->width / widthDivisor);
                const int targetHeight = juce::jmax (1, (header->height * heightNumerator) / heightDivisor);
                const auto shrunk = PngDecoder::decodeShrunk (data, size, header->width, header->height, targetWidth, targetHeight);
                const bool shrinks = targetWidth < header->width && targetHeight < header->height;
                if (shrunk.isValid() && (shrunk.getWidth() != (shrinks ? targetWidth : header->width)
                                         || shrunk.getHeight() != (shrinks ? targetHeight : header->height)))
                    std::abort();
            }
        }
        else
        {
            // At an eighth, where a progressive picture is decoded from its means' scans alone.
            const auto eighth = JpegDecoder::decodeScaled (data, size, header->width, header->height, 1, 1);
            if (eighth.isValid() && (eighth.getWidth() != (header->width + 7) / 8 || eighth.getHeight() != (header->height + 7) / 8))
                std::abort();
        }
    }
    return 0;
}
