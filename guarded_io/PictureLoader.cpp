/*
 * Turns PNG and JPEG bytes into images, judging them by content before a decoder sees them. Each
 * decoding path ends in decodeWithin, which holds the header's declared size against the limits,
 * walks the chunks or segments for damage, decodes, and rescales if the size is not the one
 * wanted. The file variants read the bytes first, and the fitting ones work out a target size from
 * the header. Only loadCached keeps state between calls: JUCE's image cache for pictures and a
 * locked table for files that gave none.
 */
#include "guarded_io/PictureLoader.h"

#include "guarded_io/Crc32.h"
#include "guarded_io/GuardedFile.h"
#include "guarded_io/JpegDecoder.h"
#include "guarded_io/PngDecoder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

namespace
{
const juce::uint8 pngSignature[8] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };

// High byte first: 00 00 01 02 gives 258. The casts come before the shifts, since a byte of 0x80
// or more shifted by 24 does not fit an int.
juce::uint32 readBigEndian (const juce::uint8* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

// A plain cast could turn 0xffffffff negative; here it becomes 2147483647, which still reads as
// too large.
int clampedSide (juce::uint32 side)
{
    return side > (juce::uint32) std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : (int) side;
}

// 0xc4, 0xc8 and 0xcc lie in this range without starting a frame: Huffman tables, a reserved
// marker and arithmetic-coding conditions.
bool isStartOfFrame (int marker)
{
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Expects the caller to have matched the first two bytes. Tables and scans are stepped over by
// length, not checked; isIntactJpeg does that.
std::optional<PictureLoader::Header> jpegHeader (const juce::uint8* b, size_t size)
{
    // The segments up to the first start-of-frame marker.
    size_t pos = 2;
    while (pos + 2 <= size)
    {
        if (b[pos] != 0xff)
            return std::nullopt;
        int marker = b[pos + 1];
        pos += 2;
        while (marker == 0xff && pos < size)
            marker = b[pos++];
        // These markers stand alone; reading a length after one would take the next marker's bytes
        // for it.
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue;
        if (pos + 2 > size)
            return std::nullopt;
        // The length counts its own two bytes, so pos stays on the field and adding length lands
        // on the next marker.
        const size_t length = ((size_t) b[pos] << 8) | b[pos + 1];
        if (length < 2)
            return std::nullopt;
        if (isStartOfFrame (marker))
        {
            // Seven bytes reach to the end of the width: length 2, precision 1, height 2, width 2.
            if (pos + 7 > size)
                return std::nullopt;
            const auto* frame = b + pos + 2;
            return PictureLoader::Header { PictureLoader::Format::jpeg, (frame[3] << 8) | frame[4], (frame[1] << 8) | frame[2] };
        }
        pos += length;
    }
    return std::nullopt;
}

// Files that gave loadCached no picture, by full path, each with its size and modification time in
// milliseconds. Hold lock for any access to files.
struct Refusals
{
    juce::CriticalSection lock;
    std::map<juce::String, std::pair<juce::int64, juce::int64>> files;
};

Refusals& refusals()
{
    static Refusals r;
    return r;
}
}

std::optional<PictureLoader::Header> PictureLoader::readHeader (const void* data, size_t size)
{
    const auto* b = static_cast<const juce::uint8*> (data);
    if (b == nullptr)
        return std::nullopt;

    // Signature 8, chunk length 4 and type 4 put the width at 16 and the height at 20, so 24 bytes
    // are the least needed.
    if (size >= 24 && std::memcmp (b, pngSignature, 8) == 0 && std::memcmp (b + 12, "IHDR", 4) == 0)
        return Header { Format::png, clampedSide (readBigEndian (b + 16)), clampedSide (readBigEndian (b + 20)) };

    if (size >= 4 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff)
        return jpegHeader (b, size);

    return std::nullopt;
}

namespace
{
// What a walk over a PNG's chunks found: its layout and how much compressed image data it holds.
struct PngLayout
{
    juce::uint32 width = 0, height = 0;
    int bitDepth = 0, colourType = -1, interlace = 0;
    size_t compressedBytes = 0;
};

// Every chunk whole with a correct CRC, in an order and with a header libpng takes, nothing
// critical that libpng does not know, and no more image rows declared than the data could
// inflate to (about a thousand times its size: more is damage, found before any time is spent).
// The image data itself is not inflated here. Its checksums may be left to libpng, which checks
// those of the chunks it needs as it reads them and stops at a wrong one.
enum class ImageDataChecksums { check, leaveToTheDecoder };

// A single pass whose flags enforce the order: header first and once, palette before image data,
// image data in one unbroken run, then the end chunk.
std::optional<PngLayout> walkPng (const juce::uint8* bytes, size_t size, ImageDataChecksums checksums)
{
    // The least that could pass: signature 8, header chunk 25 (13 of body, 12 around it), empty
    // end chunk 12.
    if (bytes == nullptr || size < 8 + 25 + 12 || std::memcmp (bytes, pngSignature, 8) != 0)
        return std::nullopt;

    PngLayout layout;
    bool sawHeader = false, sawPalette = false, sawEnd = false, idatDone = false, inIdat = false;

    size_t pos = 8;
    // Every chunk has 12 bytes around its body: length, type and checksum. This condition keeps
    // size - pos - 12 below from wrapping, so the test on length holds for any 32-bit value.
    while (pos + 12 <= size && ! sawEnd)
    {
        const auto length = (size_t) readBigEndian (bytes + pos);
        if (length > size - pos - 12)
            return std::nullopt;
        const auto* type = bytes + pos + 4;
        const auto* body = bytes + pos + 8;
        const bool imageData = std::memcmp (type, "IDAT", 4) == 0;
        if ((! imageData || checksums == ImageDataChecksums::check) && Crc32::of (type, length + 4) != readBigEndian (body + length))
            return std::nullopt;
        for (int i = 0; i < 4; ++i)
            if (! juce::CharacterFunctions::isLetter ((char) type[i]))
                return std::nullopt;

        const auto is = [type] (const char* name) { return std::memcmp (type, name, 4) == 0; };
        if (! sawHeader && ! is ("IHDR"))
            return std::nullopt;

        if (is ("IHDR"))
        {
            if (sawHeader || length != 13)
                return std::nullopt;
            sawHeader = true;
            layout.width = readBigEndian (body);
            layout.height = readBigEndian (body + 4);
            layout.bitDepth = body[8];
            layout.colourType = body[9];
            layout.interlace = body[12];
            const auto bitDepth = layout.bitDepth;
            const auto colourType = layout.colourType;
            if (layout.width == 0 || layout.height == 0 || layout.width > 0x7fffffffu || layout.height > 0x7fffffffu || body[10] != 0
                || body[11] != 0 || layout.interlace > 1)
                return std::nullopt;
            // Depths below 8 go only with greyscale (0) and palette (3), and a palette index never
            // has 16 bits.
            const bool depthFits = (colourType == 0 && (bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16))
                                || (colourType == 3 && (bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8))
                                || ((colourType == 2 || colourType == 4 || colourType == 6) && (bitDepth == 8 || bitDepth == 16));
            if (! depthFits)
                return std::nullopt;
        }
        else if (is ("PLTE"))
        {
            if (length == 0 || length % 3 != 0 || length > 768 || inIdat || idatDone)
                return std::nullopt;
            sawPalette = true;
        }
        else if (is ("IDAT"))
        {
            if (idatDone)
                return std::nullopt;
            inIdat = true;
            layout.compressedBytes += length;
        }
        else if (is ("IEND"))
        {
            sawEnd = true;
        }
        else if ((type[0] & 0x20) == 0)
        {
            // Bit 0x20 makes an ASCII letter lower case, and a small first letter marks a chunk
            // readers may skip: gAMA passes, GAMA would not.
            return std::nullopt; // a critical chunk we do not know
        }

        // Any other chunk closes the run, so in IDAT, tEXt, IDAT the second IDAT is refused.
        if (! is ("IDAT") && inIdat)
        {
            inIdat = false;
            idatDone = true;
        }
        pos += length + 12;
    }

    if (! sawHeader || ! sawEnd || layout.compressedBytes == 0 || (layout.colourType == 3 && ! sawPalette))
        return std::nullopt;
    return layout;
}

// The size in bytes of each pass's rows (one pass unless interlaced), filter bytes excluded.
struct PngPass
{
    juce::uint64 rowBytes, rows;
};

std::vector<PngPass> passesOf (const PngLayout& layout)
{
    const int channels = layout.colourType == 2 ? 3 : layout.colourType == 4 ? 2 : layout.colourType == 6 ? 4 : 1;
    const auto bitsPerPixel = (juce::uint64) (channels * layout.bitDepth);
    // Rows are padded to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2.
    const auto rowBytes = [bitsPerPixel] (juce::uint64 w) { return (w * bitsPerPixel + 7) / 8; };

    std::vector<PngPass> passes;
    if (layout.interlace == 0)
    {
        passes.push_back ({ rowBytes (layout.width), layout.height });
        return passes;
    }

    // First column, first row, column step and row step of each Adam7 pass.
    static const int adam7[7][4] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 }, { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
    for (const auto& a : adam7)
    {
        // Rounded up: at width 5 the third pass (start 0, step 4) has (5 + 3) / 4 = 2 columns. The
        // comparison guards the unsigned subtraction: at width 3 the second pass, starting at
        // column 4, gets 0.
        const juce::uint64 w = layout.width > (juce::uint32) a[0] ? (layout.width - (juce::uint64) a[0] + (juce::uint64) a[2] - 1) / (juce::uint64) a[2] : 0;
        const juce::uint64 h = layout.height > (juce::uint32) a[1] ? (layout.height - (juce::uint64) a[1] + (juce::uint64) a[3] - 1) / (juce::uint64) a[3] : 0;
        // An empty pass has no filter bytes in the stream either, so listing it would make
        // isIntactPng look for one.
        if (w > 0 && h > 0)
            passes.push_back ({ rowBytes (w), h });
    }
    return passes;
}

// The 1 is the filter byte before every row: 3 rows of 2 bytes give 9.
juce::uint64 inflatedSizeOf (const std::vector<PngPass>& passes)
{
    juce::uint64 expected = 0;
    for (const auto& p : passes)
        expected += p.rows * (1 + p.rowBytes);
    return expected;
}

// The walk, and no more rows declared than the data could inflate to.
std::optional<PngLayout> plausiblePng (const void* data, size_t size, ImageDataChecksums checksums)
{
    auto layout = walkPng (static_cast<const juce::uint8*> (data), size, checksums);
    // Deflate gains at best about 1032 to 1, so more than this cannot be in the data. 10000 x
    // 10000 pixels of 8-bit RGBA make 400010000 bytes, or 363645 after the division, the fewest
    // compressed bytes accepted.
    if (layout && inflatedSizeOf (passesOf (*layout)) / 1100 > (juce::uint64) layout->compressedBytes)
        return std::nullopt;
    return layout;
}
}

bool PictureLoader::isIntactPng (const void* data, size_t size)
{
    const auto layout = plausiblePng (data, size, ImageDataChecksums::check);
    if (! layout)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    juce::MemoryBlock compressed (layout->compressedBytes);
    size_t filled = 0;
    // The walk has proved every length up to the end chunk, so none is tested again. The bodies
    // are joined because together they form one zlib stream.
    for (size_t pos = 8; pos + 12 <= size;)
    {
        const auto length = (size_t) readBigEndian (bytes + pos);
        if (std::memcmp (bytes + pos + 4, "IDAT", 4) == 0)
        {
            compressed.copyFrom (bytes + pos + 8, filled, length);
            filled += length;
        }
        if (std::memcmp (bytes + pos + 4, "IEND", 4) == 0)
            break;
        pos += length + 12;
    }

    const auto passes = passesOf (*layout);
    const auto expected = inflatedSizeOf (passes);

    // The rows are inflated in pieces and their filter bytes checked as they come, so the check
    // never holds the whole image.
    juce::MemoryInputStream source (compressed, false);
    juce::GZIPDecompressorInputStream inflater (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
    std::vector<juce::uint8> buffer (1 << 16);

    // got and nextFilter are offsets into the whole inflated stream, across pieces and passes: the
    // bytes already checked and the next filter byte.
    juce::uint64 got = 0, nextFilter = 0, rowInPass = 0;
    size_t pass = 0;
    for (;;)
    {
        const auto n = inflater.read (buffer.data(), (int) buffer.size());
        if (n <= 0)
            break;
        const auto chunkEnd = got + (juce::uint64) n;
        // Refusing here stops a stream that keeps inflating at most one piece past the declared
        // size.
        if (chunkEnd > expected)
            return false;

        // With rows of 2 bytes the filter bytes stand at 0, 3, 6. A row that outlasts this piece
        // leaves nextFilter for a later one, and it is never below got, so the index stays inside
        // the buffer.
        while (pass < passes.size() && nextFilter < chunkEnd)
        {
            if (buffer[(size_t) (nextFilter - got)] > 4)
                return false;
            nextFilter += 1 + passes[pass].rowBytes;
            if (++rowInPass == passes[pass].rows)
            {
                rowInPass = 0;
                ++pass;
            }
        }
        got = chunkEnd;
    }
    return got == expected && inflater.isExhausted();
}

// Accepts only at the end marker, after a frame and a scan; running out of data refuses.
// Compressed samples are skipped, not decoded.
bool PictureLoader::isIntactJpeg (const void* data, size_t size)
{
    const auto* b = static_cast<const juce::uint8*> (data);
    if (b == nullptr || size < 4 || b[0] != 0xff || b[1] != 0xd8)
        return false;

    bool quantDefined[4] = {}, dcDefined[4] = {}, acDefined[4] = {};
    int componentIds[4] = {}, componentCount = 0;
    bool sawFrame = false, sawScan = false, progressive = false;
    size_t pos = 2;

    while (pos + 2 <= size)
    {
        if (b[pos] != 0xff)
            return false;
        int marker = b[pos + 1];
        pos += 2;
        while (marker == 0xff && pos < size)
            marker = b[pos++];
        if (marker == 0xd9)
            return sawFrame && sawScan;
        if (marker == 0xd8 || marker == 0x00 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01)
            return false;
        if (pos + 2 > size)
            return false;
        const size_t length = ((size_t) b[pos] << 8) | b[pos + 1];
        if (length < 2 || pos + length > size)
            return false;
        const auto* seg = b + pos + 2;
        const size_t segLength = length - 2;

        if (marker == 0xdb) // quantisation tables
        {
            size_t i = 0;
            // One segment may hold several tables: 130 bytes are two 8-bit ones of 1 + 64.
            while (i < segLength)
            {
                const int precision = seg[i] >> 4, id = seg[i] & 15;
                if (precision > 1 || id > 3)
                    return false;
                i += 1 + (precision == 1 ? 128 : 64);
                if (i > segLength)
                    return false;
                quantDefined[id] = true;
            }
        }
        else if (marker == 0xc4) // Huffman tables
        {
            size_t i = 0;
            while (i < segLength)
            {
                if (i + 17 > segLength || (seg[i] >> 4) > 1 || (seg[i] & 15) > 3)
                    return false;
                const bool dc = (seg[i] >> 4) == 0;
                // The code lengths must make a prefix code, as libjpeg builds it: an error
                // there is one JUCE's handler cannot return from.
                size_t codes = 0;
                juce::uint32 code = 0;
                for (int k = 1; k <= 16; ++k)
                {
                    // code is one past the last code of k bits and must stay below 1 << k, which
                    // also bars a code of all ones. After one 1-bit code, doubled to 2, one 2-bit
                    // code gives 3 and passes; two give 4 and are refused.
                    code = (code + seg[i + (size_t) k]);
                    codes += seg[i + (size_t) k];
                    if (seg[i + (size_t) k] > 0 && code >= (1u << k))
                        return false;
                    code <<= 1;
                }
                // Tested before the symbols are read: counts that make a prefix code can still
                // exceed 256 or the segment.
                if (codes > 256 || i + 17 + codes > segLength)
                    return false;
                if (dc)
                    for (size_t v = 0; v < codes; ++v)
                        if (seg[i + 17 + v] > 15)
                            return false;
                (dc ? dcDefined : acDefined)[seg[i] & 15] = true;
                i += 17 + codes;
            }
        }
        else if (marker == 0xc0 || marker == 0xc1 || marker == 0xc2)
        {
            // Body: precision 1, height 2, width 2, component count 1, then 3 bytes per component,
            // so 15 for three.
            if (sawFrame || segLength < 6)
                return false;
            sawFrame = true;
            progressive = marker == 0xc2;
            const int height = (seg[1] << 8) | seg[2], width = (seg[3] << 8) | seg[4];
            componentCount = seg[5];
            if (seg[0] != 8 || height <= 0 || width <= 0 || (componentCount != 1 && componentCount != 3 && componentCount != 4)
                || segLength != 6 + (size_t) componentCount * 3)
                return false;
            for (int c = 0; c < componentCount; ++c)
            {
                const auto* comp = seg + 6 + c * 3;
                const int h = comp[1] >> 4, v = comp[1] & 15;
                if (h < 1 || h > 4 || v < 1 || v > 4 || comp[2] > 3 || ! quantDefined[comp[2]])
                    return false;
                componentIds[c] = comp[0];
            }
        }
        else if (isStartOfFrame (marker))
        {
            return false; // lossless, hierarchical and arithmetic-coded frames: not for pictures here
        }
        else if (marker == 0xda) // start of scan
        {
            if (! sawFrame || segLength < 1)
                return false;
            const int n = seg[0];
            // Count 1, two bytes per component, three closing bytes: 10 for three components.
            if (n < 1 || n > componentCount || segLength != 1 + (size_t) n * 2 + 3)
                return false;
            const int ss = seg[1 + n * 2], se = seg[2 + n * 2], ah = seg[3 + n * 2] >> 4, al = seg[3 + n * 2] & 15;
            for (int c = 0; c < n; ++c)
            {
                const int id = seg[1 + c * 2], dcTable = seg[2 + c * 2] >> 4, acTable = seg[2 + c * 2] & 15;
                if (std::find (componentIds, componentIds + componentCount, id) == componentIds + componentCount
                    || dcTable > 3 || acTable > 3)
                    return false;
                // Every table a scan decodes with was defined before it.
                const bool needsDc = ! progressive || (ss == 0 && ah == 0);
                // A progressive scan refining DC values (ss 0, ah above 0) reads plain bits and
                // needs neither table.
                const bool needsAc = ! progressive || ss > 0;
                if ((needsDc && ! dcDefined[dcTable]) || (needsAc && ! acDefined[acTable]))
                    return false;
            }
            if (progressive ? (ss > se || se > 63 || (ss == 0 && se != 0) || ah > 13 || al > 13)
                            : (ss != 0 || se != 63 || ah != 0 || al != 0))
                return false;
            sawScan = true;

            // The entropy-coded data, up to the next marker.
            pos += length;
            // 0xff 0x00 is a data byte and 0xd0 to 0xd7 are restart markers, so neither ends the
            // scan.
            while (pos + 1 < size && ! (b[pos] == 0xff && b[pos + 1] != 0x00 && (b[pos + 1] < 0xd0 || b[pos + 1] > 0xd7)))
                ++pos;
            if (pos + 1 >= size)
                return false;
            // pos is already on the next marker; adding length again would overshoot it.
            continue;
        }
        pos += length;
    }
    return false;
}

PictureLoader::Result PictureLoader::decode (const void* data, size_t size, const Limits& limits)
{
    return decodeWithin (data, size, limits, std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
}

// Each side is bounded alone: 800 x 400 within 200 x 200 becomes 200 x 200. decodeFitting keeps
// the proportions.
PictureLoader::Result PictureLoader::decodeWithin (const void* data, size_t size, const Limits& limits, int maxWidth, int maxHeight)
{
    if (data == nullptr || size == 0 || size > limits.maxFileBytes || maxWidth <= 0 || maxHeight <= 0)
        return { {}, Outcome::refused };

    const auto header = readHeader (data, size);
    // Multiplied in 64 bits, as 50000 x 50000 is beyond an int.
    if (! header || header->width <= 0 || header->height <= 0 || header->width > limits.maxSide || header->height > limits.maxSide
        || (juce::int64) header->width * header->height > limits.maxPixels)
        return { {}, Outcome::refused };

    // A PNG's image data is not inflated and summed twice: the decoder refuses what the full check
    // would (a wrong checksum, an unknown filter byte, rows missing, data left over) as it meets
    // it, and gives no picture.
    const bool intact = header->format == Format::png ? plausiblePng (data, size, ImageDataChecksums::leaveToTheDecoder).has_value() : isIntactJpeg (data, size);
    if (! intact)
        return { {}, Outcome::undecodable };

    const auto width = juce::jmin (maxWidth, header->width);
    const auto height = juce::jmin (maxHeight, header->height);
    JpegDecoder::Work jpegWork;
    auto image = header->format == Format::png ? PngDecoder::decodeShrunk (data, size, header->width, header->height, width, height)
                                               : JpegDecoder::decodeScaled (data, size, header->width, header->height, width, height, &jpegWork);

    // Too much work counts as refused, not as damage.
    if (! image.isValid())
        return { {}, jpegWork.tooLarge ? Outcome::refused : Outcome::undecodable };
    if (image.getWidth() != width || image.getHeight() != height)
        image = image.rescaled (width, height, juce::Graphics::highResamplingQuality);
    return { image, Outcome::picture };
}

PictureLoader::Result PictureLoader::load (const juce::File& file, const Limits& limits)
{
    return loadWithin (file, limits, std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
}

PictureLoader::Result PictureLoader::loadWithin (const juce::File& file, const Limits& limits, int maxWidth, int maxHeight)
{
    if (file == juce::File() || ! file.exists())
        return { {}, Outcome::missing };

    const auto bytes = GuardedFile::readBytes (file, limits.maxFileBytes);
    if (! bytes)
        return { {}, Outcome::refused };
    return decodeWithin (bytes->getData(), bytes->getSize(), limits, maxWidth, maxHeight);
}

PictureLoader::Result PictureLoader::decodeFitting (const void* data, size_t size, const Limits& limits, int maxSide)
{
    const auto header = readHeader (data, size);
    // decodeWithin refuses these, so the outcome is named in one place.
    if (! header || header->width <= 0 || header->height <= 0 || maxSide <= 0)
        return decodeWithin (data, size, limits, maxSide, maxSide);

    const auto longest = juce::jmax (header->width, header->height);
    if (longest <= maxSide)
        return decodeWithin (data, size, limits, header->width, header->height);
    // 800 x 400 at 200 gives 0.25, so 200 x 100. Without the floor of 1, 3000 x 2 at 100 would
    // round to height 0 and be refused.
    const double factor = (double) maxSide / longest;
    return decodeWithin (data, size, limits, juce::jmax (1, juce::roundToInt (header->width * factor)),
                         juce::jmax (1, juce::roundToInt (header->height * factor)));
}

PictureLoader::Result PictureLoader::loadFitting (const juce::File& file, const Limits& limits, int maxSide)
{
    if (file == juce::File() || ! file.exists())
        return { {}, Outcome::missing };

    const auto bytes = GuardedFile::readBytes (file, limits.maxFileBytes);
    if (! bytes)
        return { {}, Outcome::refused };
    return decodeFitting (bytes->getData(), bytes->getSize(), limits, maxSide);
}

juce::Image PictureLoader::loadCached (const juce::File& file, const Limits& limits)
{
    const auto key = file.hashCode64();
    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    auto& r = refusals();
    const auto path = file.getFullPathName();
    // Taken before the read: if the file changes meanwhile, the old stamp is recorded and the next
    // call tries again.
    const std::pair<juce::int64, juce::int64> stamp { file.getSize(), file.getLastModificationTime().toMilliseconds() };
    {
        // Released before decoding, so a slow file does not hold up other threads.
        const juce::ScopedLock lock (r.lock);
        if (const auto found = r.files.find (path); found != r.files.end() && found->second == stamp)
            return {};
    }

    const auto result = load (file, limits);
    if (result.image.isValid())
    {
        juce::ImageCache::addImageToCache (result.image, key);
        return result.image;
    }

    const juce::ScopedLock lock (r.lock);
    r.files[path] = stamp;
    return {};
}
