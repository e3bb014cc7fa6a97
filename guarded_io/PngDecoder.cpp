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

// Once libpng has every row, what is left of the zlib stream is its end and checksum, a few
// bytes. libpng would inflate anything more, up to the end of the image data, before calling it
// too much: a 3 MB stream that inflates to gigabytes past a 16 x 16 picture costs seconds. Image
// data libpng asks for beyond this after the last row is refused unread, so what libpng inflates
// past the rows is at most what it already holds (one read) and this.
constexpr size_t imageDataAfterTheRows = 1024;

constexpr png_uint_32 imageDataChunk = 0x49444154; // "IDAT" as libpng names chunks

// libpng reads image data in pieces of this size, and inflates a whole piece once it holds it.
constexpr size_t imageDataReadSize = 1024;

struct Decode
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    Source source {};
    png_uint_32 width = 0, height = 0;
    bool hasAlpha = false;
    PngDecoder::Work work {};
    juce::uint64 rowsToInflate = 0, rowsInflated = 0;
    size_t imageDataAfterRows = 0;
};

void readFromSource (png_structp png, png_bytep out, size_t length)
{
    auto& d = *static_cast<Decode*> (png_get_io_ptr (png));
    auto& source = d.source;
    if (length > source.size - source.position)
        png_error (png, "Read past the end of the data");

    if ((png_get_io_state (png) & PNG_IO_CHUNK_DATA) != 0 && png_get_io_chunk_type (png) == imageDataChunk)
    {
        if (d.rowsToInflate > 0 && d.rowsInflated >= d.rowsToInflate)
        {
            d.imageDataAfterRows += length;
            if (d.imageDataAfterRows > imageDataAfterTheRows)
                png_error (png, "Image data goes on past the last row");
        }
        d.work.imageDataRead += length;
    }
    std::memcpy (out, source.data + source.position, length);
    source.position += length;
}

// Called by libpng on every row it has inflated, each pass's rows of an interlaced picture
// included, and before it looks for the end of the image data.
void countRow (png_structp png, png_row_infop, png_bytep)
{
    ++static_cast<Decode*> (png_get_io_ptr (png))->rowsInflated;
}

// Rows libpng inflates for the picture: each Adam7 pass's rows when interlaced.
juce::uint64 rowsOf (png_uint_32 width, png_uint_32 height, bool interlaced)
{
    if (! interlaced)
        return height;
    juce::uint64 rows = 0;
    for (int pass = 0; pass < 7; ++pass)
        if (PNG_PASS_COLS (width, pass) > 0)
            rows += PNG_PASS_ROWS (height, pass);
    return rows;
}

// libpng takes a chunk's declared length on trust and allocates it before reading the chunk
// (Debian's build sets no limit, and png_set_chunk_malloc_max does not reach every chunk's
// handler): a chunk that says it holds 2 GB in a 61-byte file would be allocated and cleared.
// Nothing libpng needs for a picture we take comes near this: its own buffers hold a row or
// zlib's window, and the pixels are ours. Refusing more abandons the decode, or drops an
// ancillary chunk as a damaged one is dropped.
constexpr size_t largestLibpngAllocation = size_t { 8 } << 20;

png_voidp allocate (png_structp png, png_alloc_size_t size)
{
    if (size > largestLibpngAllocation)
        return nullptr;
    if (auto* work = static_cast<PngDecoder::Work*> (png_get_mem_ptr (png)))
        work->allocated += size;
    return std::malloc (size);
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

// The two steps around libpng's calls hold nothing that needs destroying: a longjmp out of
// libpng lands in them and they return at once. Their caller owns every buffer.
bool readInfo (Decode& d, png_uint_32 expectedWidth, png_uint_32 expectedHeight)
{
    if (setjmp (png_jmpbuf (d.png)) != 0)
        return false;

    png_set_user_limits (d.png, expectedWidth, expectedHeight);
    png_set_read_fn (d.png, &d, readFromSource);
    png_set_compression_buffer_size (d.png, imageDataReadSize);
    // Text is never shown, and libpng inflates each compressed text chunk (twice, up to 8 MB).
    static const png_byte textChunks[] = "tEXt\0zTXt\0iTXt";
    png_set_keep_unknown_chunks (d.png, PNG_HANDLE_CHUNK_NEVER, textChunks, 3);
    png_read_info (d.png, d.info);

    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR (d.png, d.info, &d.width, &d.height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    if (d.width != expectedWidth || d.height != expectedHeight)
        return false;
    d.rowsToInflate = rowsOf (d.width, d.height, interlace != PNG_INTERLACE_NONE);
    png_set_read_user_transform_fn (d.png, countRow);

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
// A box filter run over the rows as libpng gives them: every source pixel adds its premultiplied
// colour to the target pixel it falls in, so the whole picture is never held.
struct Shrink
{
    Shrink (png_uint_32 width, png_uint_32 height, int targetW, int targetH)
        : sourceWidth (width), sourceHeight (height), targetWidth (targetW), targetHeight (targetH),
          targetColumn (width), columnCounts ((size_t) targetW), sums ((size_t) targetW * 4),
          out ((size_t) targetW * (size_t) targetH * 4)
    {
        for (png_uint_32 x = 0; x < width; ++x)
        {
            targetColumn[x] = (int) ((juce::uint64) x * (juce::uint64) targetWidth / width);
            ++columnCounts[(size_t) targetColumn[x]];
        }
    }

    // Rows in order, top to bottom, each RGBA.
    void add (png_uint_32 y, const png_byte* src)
    {
        const auto target = (int) ((juce::uint64) y * (juce::uint64) targetHeight / sourceHeight);
        if (target != currentTarget)
            flush();
        currentTarget = target;

        for (png_uint_32 x = 0; x < sourceWidth; ++x, src += 4)
        {
            auto* sum = sums.data() + (size_t) targetColumn[x] * 4;
            const juce::uint64 a = src[3];
            sum[0] += src[0] * a;
            sum[1] += src[1] * a;
            sum[2] += src[2] * a;
            sum[3] += a;
        }
        ++rowsAdded;
        if (y + 1 == sourceHeight)
            flush();
    }

    void flush()
    {
        auto* dest = out.data() + (size_t) currentTarget * (size_t) targetWidth * 4;
        for (int x = 0; x < targetWidth; ++x, dest += 4)
        {
            auto* sum = sums.data() + (size_t) x * 4;
            const auto n = columnCounts[(size_t) x] * rowsAdded;
            const auto mean = [n] (juce::uint64 total, juce::uint64 unit) { return (juce::uint8) (n > 0 ? (total + n * unit / 2) / (n * unit) : 0); };
            const juce::PixelARGB pixel (mean (sum[3], 1), mean (sum[0], 255), mean (sum[1], 255), mean (sum[2], 255));
            std::memcpy (dest, &pixel, 4);
            sum[0] = sum[1] = sum[2] = sum[3] = 0;
        }
        rowsAdded = 0;
    }

    juce::Image toImage (bool withAlpha) const
    {
        juce::Image image (withAlpha ? juce::Image::ARGB : juce::Image::RGB, targetWidth, targetHeight, false);
        image.getProperties()->set ("originalImageHadAlpha", image.hasAlphaChannel());
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        if (pixels.data == nullptr)
            return {};
        for (int y = 0; y < targetHeight; ++y)
        {
            const auto* src = out.data() + (size_t) y * (size_t) targetWidth * 4;
            auto* dest = pixels.getLinePointer (y);
            for (int x = 0; x < targetWidth; ++x, src += 4, dest += pixels.pixelStride)
            {
                juce::PixelARGB pixel;
                std::memcpy (&pixel, src, 4);
                if (pixels.pixelFormat == juce::Image::ARGB)
                    *reinterpret_cast<juce::PixelARGB*> (dest) = pixel;
                else
                    reinterpret_cast<juce::PixelRGB*> (dest)->set (pixel);
            }
        }
        return image;
    }

    png_uint_32 sourceWidth, sourceHeight;
    int targetWidth, targetHeight;
    std::vector<int> targetColumn;           // per source column
    std::vector<juce::uint64> columnCounts;  // source columns per target column
    std::vector<juce::uint64> sums;          // one target row: premultiplied R, G, B and A
    std::vector<png_byte> out;               // the target, premultiplied ARGB in JUCE's byte order
    int currentTarget = 0;
    juce::uint64 rowsAdded = 0;
};

bool readRowsShrunk (Decode& d, Shrink& s, png_bytep row)
{
    if (setjmp (png_jmpbuf (d.png)) != 0)
        return false;

    for (png_uint_32 y = 0; y < d.height; ++y)
    {
        png_read_row (d.png, row, nullptr);
        s.add (y, row);
    }
    png_read_end (d.png, d.info);
    return true;
}

// The coarsest grid of an interlaced picture that its first passes complete (every 8th, 4th or
// 2nd pixel each way) and that is still at least the target's size; 1 when none is. A picture
// under 8 pixels a side has empty passes, which libpng skips: it is read whole.
png_uint_32 gridStepFor (png_uint_32 width, png_uint_32 height, int targetWidth, int targetHeight)
{
    if (width < 8 || height < 8)
        return 1;
    for (png_uint_32 step : { 8u, 4u, 2u })
        if ((width + step - 1) / step >= (png_uint_32) targetWidth && (height + step - 1) / step >= (png_uint_32) targetHeight)
            return step;
    return 1;
}

// Reads an interlaced picture's passes up to the one that completes the grid of `step`, each
// pixel into its place in `grid` (`gridWidth` times the grid's height, RGBA), and no further.
// `row` holds one of the picture's rows.
bool readGrid (Decode& d, png_uint_32 step, png_uint_32 gridWidth, png_byte* grid, png_bytep row)
{
    if (setjmp (png_jmpbuf (d.png)) != 0)
        return false;

    const int passes = step == 8 ? 1 : step == 4 ? 3 : 5;
    for (int pass = 0; pass < passes; ++pass)
    {
        for (png_uint_32 y = 0; y < d.height; ++y)
        {
            // libpng expects a call for every row of every pass, and writes only the pixels of
            // the rows and columns the pass holds.
            png_read_row (d.png, row, nullptr);
            if (! PNG_ROW_IN_INTERLACE_PASS (y, pass))
                continue;
            auto* target = grid + (size_t) (y / step) * gridWidth * 4;
            for (png_uint_32 x = PNG_PASS_START_COL (pass); x < d.width; x += PNG_PASS_COL_OFFSET (pass))
                std::memcpy (target + (size_t) (x / step) * 4, row + (size_t) x * 4, 4);
        }
    }
    return true;
}

// A picture held whole (RGBA rows, one after another), shrunk to the target.
juce::Image shrunkFrom (const std::vector<png_byte>& pixels, png_uint_32 width, png_uint_32 height, int targetWidth, int targetHeight,
                        bool hasAlpha)
{
    Shrink s (width, height, targetWidth, targetHeight);
    for (png_uint_32 y = 0; y < height; ++y)
        s.add (y, pixels.data() + (size_t) y * width * 4);
    return s.toImage (hasAlpha);
}

// libpng set up on the data, its header read and checked, then `rows` run; any error in them gives
// no picture.
template <typename Rows>
juce::Image decodeWith (const void* data, size_t size, int width, int height, PngDecoder::Work* work, Rows&& rows)
{
    Decode d;
    d.source = { static_cast<const png_byte*> (data), size, 0 };
    d.png = png_create_read_struct_2 (PNG_LIBPNG_VER_STRING, nullptr, abandon, warn, &d.work, allocate, release);
    if (d.png == nullptr)
        return {};
    d.info = png_create_info_struct (d.png);

    juce::Image image;
    if (d.info != nullptr && readInfo (d, (png_uint_32) width, (png_uint_32) height))
    {
        try
        {
            image = rows (d);
        }
        catch (const std::bad_alloc&)
        {
            image = {};
        }
    }

    png_destroy_read_struct (&d.png, d.info != nullptr ? &d.info : nullptr, nullptr);
    if (work != nullptr)
        *work = d.work;
    return image;
}

// Every row of the picture, decoded into one buffer; empty on an error.
std::vector<png_byte> wholePicture (Decode& d, std::vector<png_bytep>& rows)
{
    const auto rowBytes = (size_t) d.width * 4;
    std::vector<png_byte> pixels (rowBytes * d.height);
    rows.resize (d.height);
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels.data() + y * rowBytes;
    if (! readRows (d, rows.data()))
        pixels.clear();
    return pixels;
}
}

juce::Image PngDecoder::decode (const void* data, size_t size, int width, int height, Work* work)
{
    if (data == nullptr || width <= 0 || height <= 0)
        return {};

    return decodeWith (data, size, width, height, work, [] (Decode& d)
    {
        std::vector<png_bytep> rows;
        const auto pixels = wholePicture (d, rows);
        return pixels.empty() ? juce::Image() : toImage (d, rows);
    });
}

juce::Image PngDecoder::decodeShrunk (const void* data, size_t size, int width, int height, int targetWidth, int targetHeight, Work* work)
{
    if (data == nullptr || width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0)
        return {};
    if (targetWidth >= width || targetHeight >= height)
        return decode (data, size, width, height, work);

    return decodeWith (data, size, width, height, work, [targetWidth, targetHeight] (Decode& d)
    {
        if (png_get_interlace_type (d.png, d.info) == PNG_INTERLACE_NONE)
        {
            Shrink s (d.width, d.height, targetWidth, targetHeight);
            std::vector<png_byte> row ((size_t) d.width * 4);
            return readRowsShrunk (d, s, row.data()) ? s.toImage (d.hasAlpha) : juce::Image();
        }

        // The first Adam7 passes hold every 8th, 4th or 2nd pixel each way: when that grid is
        // still at least the target's size, the later passes (3/4 of the data or more) are
        // never inflated.
        if (const auto step = gridStepFor (d.width, d.height, targetWidth, targetHeight); step > 1)
        {
            const auto gridWidth = (d.width + step - 1) / step, gridHeight = (d.height + step - 1) / step;
            std::vector<png_byte> grid ((size_t) gridWidth * gridHeight * 4), row ((size_t) d.width * 4);
            if (! readGrid (d, step, gridWidth, grid.data(), row.data()))
                return juce::Image();
            return shrunkFrom (grid, gridWidth, gridHeight, targetWidth, targetHeight, d.hasAlpha);
        }

        // Otherwise libpng gives an interlaced picture's rows only in passes over the whole of it.
        std::vector<png_bytep> rows;
        const auto pixels = wholePicture (d, rows);
        return pixels.empty() ? juce::Image() : shrunkFrom (pixels, d.width, d.height, targetWidth, targetHeight, d.hasAlpha);
    });
}
