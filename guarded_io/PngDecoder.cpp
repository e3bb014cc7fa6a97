#include "guarded_io/PngDecoder.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace
{
struct Source
{
    const png_byte* data;
    size_t size;
    size_t position;
};

void readFromSource (png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<Source*> (png_get_io_ptr (png));
    if (length > source->size - source->position)
        png_error (png, "Read past the end of the data");
    std::memcpy (out, source->data + source->position, length);
    source->position += length;
}

// libpng takes a chunk's declared length on trust and allocates it before reading the chunk
// (Debian's build sets no limit, and png_set_chunk_malloc_max does not reach every chunk's
// handler): a chunk that says it holds 2 GB in a 61-byte file would be allocated and cleared.
// Nothing libpng needs for a picture we take comes near this: its own buffers hold a row or
// zlib's window, and the pixels are ours. Refusing more abandons the decode, or drops an
// ancillary chunk as a damaged one is dropped.
constexpr size_t largestLibpngAllocation = size_t { 8 } << 20;

png_voidp allocate (png_structp, png_alloc_size_t size)
{
    return size <= largestLibpngAllocation ? std::malloc (size) : nullptr;
}

void release (png_structp, png_voidp memory)
{
    std::free (memory);
}

[[noreturn]] void abandon (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

// libpng names the chunk a complaint is about ("iCCP: known incorrect sRGB profile"); a chunk
// whose name starts in lower case is ancillary, and libpng has already dropped it. Every other
// warning is about the image itself ("Not enough image data", "IDAT: Too much image data").
void warn (png_structp png, png_const_charp message)
{
    const bool aboutAnAncillaryChunk = message != nullptr && std::strlen (message) >= 6 && message[0] >= 'a' && message[0] <= 'z'
                                    && juce::CharacterFunctions::isLetter (message[1]) && juce::CharacterFunctions::isLetter (message[2])
                                    && juce::CharacterFunctions::isLetter (message[3]) && message[4] == ':' && message[5] == ' ';
    if (! aboutAnAncillaryChunk)
        png_longjmp (png, 1);
}

struct Decode
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    Source source {};
    png_uint_32 width = 0, height = 0;
    bool hasAlpha = false;
};

// The two steps around libpng's calls hold nothing that needs destroying: a longjmp out of
// libpng lands in them and they return at once. Their caller owns every buffer.
bool readInfo (Decode& d, png_uint_32 expectedWidth, png_uint_32 expectedHeight)
{
    if (setjmp (png_jmpbuf (d.png)) != 0)
        return false;

    png_set_user_limits (d.png, expectedWidth, expectedHeight);
    png_set_read_fn (d.png, &d.source, readFromSource);
    png_read_info (d.png, d.info);

    int bitDepth = 0, colourType = 0;
    png_get_IHDR (d.png, d.info, &d.width, &d.height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    if (d.width != expectedWidth || d.height != expectedHeight)
        return false;

    png_bytep transparentAlpha = nullptr;
    png_color_16p transparentColour = nullptr;
    int transparentCount = 0;
    png_get_tRNS (d.png, d.info, &transparentAlpha, &transparentCount, &transparentColour);
    d.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparentCount != 0;

    // Every picture comes out as 8-bit RGBA rows, as JUCE's reader has them.
    if (bitDepth == 16)
        png_set_strip_16 (d.png);
    if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8 || png_get_valid (d.png, d.info, PNG_INFO_tRNS) != 0)
        png_set_expand (d.png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (d.png);
    png_set_add_alpha (d.png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling (d.png);
    png_read_update_info (d.png, d.info);
    return png_get_rowbytes (d.png, d.info) == (size_t) d.width * 4;
}

bool readRows (Decode& d, png_bytepp rows)
{
    if (setjmp (png_jmpbuf (d.png)) != 0)
        return false;

    png_read_image (d.png, rows);
    png_read_end (d.png, d.info);
    return true;
}

juce::Image toImage (const Decode& d, const std::vector<png_bytep>& rows)
{
    juce::Image image (d.hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) d.width, (int) d.height, d.hasAlpha);
    image.getProperties()->set ("originalImageHadAlpha", image.hasAlphaChannel());
    const bool withAlpha = image.hasAlphaChannel();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    if (pixels.data == nullptr)
        return {};

    for (int y = 0; y < (int) d.height; ++y)
    {
        const auto* src = rows[(size_t) y];
        auto* dest = pixels.getLinePointer (y);
        for (int x = 0; x < (int) d.width; ++x, src += 4, dest += pixels.pixelStride)
        {
            if (withAlpha)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (dest);
                pixel->setARGB (src[3], src[0], src[1], src[2]);
                pixel->premultiply();
            }
            else
            {
                reinterpret_cast<juce::PixelRGB*> (dest)->setARGB (0, src[0], src[1], src[2]);
            }
        }
    }
    return image;
}
}

juce::Image PngDecoder::decode (const void* data, size_t size, int width, int height)
{
    if (data == nullptr || width <= 0 || height <= 0)
        return {};

    Decode d;
    d.source = { static_cast<const png_byte*> (data), size, 0 };
    d.png = png_create_read_struct_2 (PNG_LIBPNG_VER_STRING, nullptr, abandon, warn, nullptr, allocate, release);
    if (d.png == nullptr)
        return {};
    d.info = png_create_info_struct (d.png);

    juce::Image image;
    if (d.info != nullptr && readInfo (d, (png_uint_32) width, (png_uint_32) height))
    {
        try
        {
            std::vector<png_byte> pixels ((size_t) d.width * 4 * d.height);
            std::vector<png_bytep> rows (d.height);
            for (size_t y = 0; y < rows.size(); ++y)
                rows[y] = pixels.data() + y * (size_t) d.width * 4;
            if (readRows (d, rows.data()))
                image = toImage (d, rows);
        }
        catch (const std::bad_alloc&)
        {
            image = {};
        }
    }

    png_destroy_read_struct (&d.png, d.info != nullptr ? &d.info : nullptr, nullptr);
    return image;
}
