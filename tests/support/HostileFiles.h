#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

// Files crafted to crash or stall a reader that trusts them, shared by the readers' own tests
// and the host's: a library folder holding them must still load.
namespace hostile
{
// JUCE's parser takes single-quoted strings, so a quote inside one hid the brackets after it
// from a scan that knows only double quotes; the parser then recursed once per bracket.
inline std::string singleQuoteNesting (int depth)
{
    return "['\"'," + std::string ((size_t) depth, '[');
}

// A flat object of distinct keys: JUCE pools every name with a linear search per property.
inline std::string objectOfKeys (int count)
{
    std::string text = R"({"name":"Keys","plugin":"TestPlug","state":{"gain":0.5})";
    for (int i = 0; i < count; ++i)
        text += ",\"k" + std::to_string (i) + "\":0";
    return text + "}";
}

inline juce::uint32 crc32 (const juce::uint8* data, size_t size)
{
    juce::uint32 crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// A real PNG whose header then declares another size, its checksum made right again, so a
// decoder that trusts it reserves width x height pixels: what a hostile knob frame does.
inline juce::MemoryBlock pngDeclaring (juce::uint32 width, juce::uint32 height)
{
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    juce::Graphics (image).fillAll (juce::Colours::teal);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    auto block = out.getMemoryBlock();
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    for (int i = 0; i < 4; ++i)
    {
        bytes[16 + i] = (juce::uint8) (width >> (24 - 8 * i));
        bytes[20 + i] = (juce::uint8) (height >> (24 - 8 * i));
    }
    // The checksum covers the chunk's type and its 13 bytes of data.
    const auto crc = crc32 (bytes + 12, 17);
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = (juce::uint8) (crc >> (24 - 8 * i));
    return block;
}

// A GIF of one image: the outer screen, then the image descriptor with its own size and the
// LZW code size its data starts with.
inline juce::MemoryBlock gif (int screen, int inner, int lzwCodeSize)
{
    juce::MemoryOutputStream out;
    out.write ("GIF89a", 6);
    out.writeShort ((short) screen); out.writeShort ((short) screen);
    out.writeByte (0); out.writeByte (0); out.writeByte (0);
    out.writeByte (0x2c);
    out.writeShort (0); out.writeShort (0);
    out.writeShort ((short) inner); out.writeShort ((short) inner);
    out.writeByte (0);
    out.writeByte ((char) lzwCodeSize);
    out.writeByte (2); out.writeByte ((char) 0x4c); out.writeByte (1);
    out.writeByte (0);
    out.writeByte (0x3b);
    return out.getMemoryBlock();
}

inline void appendPngChunk (juce::MemoryOutputStream& out, const char* type, const juce::MemoryBlock& body, bool breakCrc = false)
{
    juce::MemoryBlock typed (type, 4);
    typed.append (body.getData(), body.getSize());
    out.writeIntBigEndian ((int) body.getSize());
    out.write (typed.getData(), typed.getSize());
    out.writeIntBigEndian ((int) (crc32 (static_cast<const juce::uint8*> (typed.getData()), typed.getSize()) ^ (breakCrc ? 1u : 0u)));
}

// A PNG of 8-bit samples built chunk by chunk, every checksum right unless asked otherwise, so
// each kind of damage reaches the reader past a check of the chunks: grey, RGB or paletted, with
// as many palette chunks as asked, a chunk of any type after the header, and image data whose
// rows are damaged, cut or padded.
struct PngRecipe
{
    int width = 8, height = 8;
    int colourType = 2;               // 0 grey, 2 RGB, 3 paletted
    int palettes = 0;                 // PLTE chunks
    const char* extraChunk = nullptr; // after the header
    int filterByte = 0;               // of the third row
    int extraBytes = 0;               // more inflated data than the rows need
    int missingBytes = 0;             // less
    bool withoutAdler32 = false;      // the zlib stream cut before its closing checksum
    bool breakIdatCrc = false;
};

inline juce::MemoryBlock handMadePng (const PngRecipe& r)
{
    juce::MemoryOutputStream out;
    const juce::uint8 signature[8] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    out.write (signature, 8);

    juce::MemoryOutputStream header;
    header.writeIntBigEndian (r.width);
    header.writeIntBigEndian (r.height);
    const juce::uint8 rest[5] = { 8, (juce::uint8) r.colourType, 0, 0, 0 };
    header.write (rest, 5);
    appendPngChunk (out, "IHDR", header.getMemoryBlock());
    if (r.extraChunk != nullptr)
        appendPngChunk (out, r.extraChunk, juce::MemoryBlock ("abc", 3));

    const juce::uint8 palette[12] = { 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255 };
    for (int i = 0; i < r.palettes; ++i)
        appendPngChunk (out, "PLTE", juce::MemoryBlock (palette, sizeof (palette)));

    juce::MemoryBlock rows;
    for (int y = 0; y < r.height; ++y)
    {
        const juce::uint8 filter = (juce::uint8) (y == 2 ? r.filterByte : 0);
        rows.append (&filter, 1);
        for (int x = 0; x < r.width; ++x)
        {
            const juce::uint8 index = (juce::uint8) ((x + y) % 4);
            if (r.colourType == 2)
                rows.append (palette + index * 3, 3);
            else
                rows.append (&index, 1);
        }
    }
    rows.setSize (rows.getSize() + (size_t) r.extraBytes, true);
    rows.setSize (rows.getSize() - (size_t) r.missingBytes);

    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zlib (compressed, 9);
        zlib.write (rows.getData(), rows.getSize());
    }
    auto idat = compressed.getMemoryBlock();
    if (r.withoutAdler32)
        idat.setSize (idat.getSize() - 4);
    appendPngChunk (out, "IDAT", idat, r.breakIdatCrc);
    appendPngChunk (out, "IEND", {});
    return out.getMemoryBlock();
}

// A 16 x 16 baseline JPEG as JUCE writes one (Y sampled 2 x 2, Cb and Cr 1 x 1), and where in
// it a marker's segment starts (its 0xff), found by walking the segments.
inline juce::MemoryBlock writtenJpeg()
{
    juce::Image image (juce::Image::RGB, 16, 16, true);
    juce::Graphics (image).fillAll (juce::Colours::orange);
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

inline size_t jpegSegmentAt (const juce::MemoryBlock& jpeg, int marker)
{
    const auto* b = static_cast<const juce::uint8*> (jpeg.getData());
    for (size_t pos = 2; pos + 4 <= jpeg.getSize() && b[pos] == 0xff; pos += 2 + (size_t) ((b[pos + 2] << 8) | b[pos + 3]))
        if (b[pos + 1] == marker)
            return pos;
    return 0;
}

// Y sampled 4 x 4 beside Cb and Cr at 1 x 1: 18 blocks in each MCU, where libjpeg has room for 10.
inline juce::MemoryBlock jpegWithEighteenBlocksPerMcu()
{
    auto jpeg = writtenJpeg();
    const auto frame = jpegSegmentAt (jpeg, 0xc0);
    // 0xff 0xc0, length, precision, height, width, component count, then Y's id and sampling.
    jpeg[frame + 11] = (char) 0x44;
    return jpeg;
}

// A DAC segment (arithmetic-coding conditioning) before the frame, naming tables 16 to 255
// where libjpeg has 32 (16 DC, 16 AC).
inline juce::MemoryBlock jpegWithOutOfRangeArithmeticTables()
{
    const auto jpeg = writtenJpeg();
    juce::MemoryOutputStream out;
    out.write (jpeg.getData(), 2);
    out.writeByte ((char) 0xff);
    out.writeByte ((char) 0xcc);
    out.writeShortBigEndian ((short) (2 + 2 * 240));
    for (int table = 16; table < 256; ++table)
    {
        out.writeByte ((char) table);
        out.writeByte ((char) 0xff);
    }
    out.write (static_cast<const char*> (jpeg.getData()) + 2, jpeg.getSize() - 2);
    return out.getMemoryBlock();
}

// Pictures that pass a check of their header, chunks and markers and then crashed JUCE's
// decoders, which return into libpng and libjpeg after an error.
struct NamedFile
{
    const char* name;
    juce::MemoryBlock bytes;
};

// A picture whose second chunk declares almost 2 GB and holds four bytes: libpng allocates
// and clears what a chunk declares before it reads it.
inline juce::MemoryBlock pngWithAChunkLongerThanTheFile()
{
    static const juce::uint8 bytes[] = { 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
                                         0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x07, 0x08, 0x06, 0x00, 0x00, 0x00, 0xda, 0x9b, 0x67,
                                         0x60, 0x7c, 0x00, 0x00, 0x00, 0x73, 0x50, 0x4c, 0x54, 0x45, 0x42, 0x49, 0x54 };
    return { bytes, sizeof (bytes) };
}

inline std::vector<NamedFile> picturesThatCrashedTheDecoders()
{
    return {
        { "two-palettes.png", handMadePng ({ .colourType = 3, .palettes = 2 }) },
        { "rgb-two-palettes.png", handMadePng ({ .colourType = 2, .palettes = 2 }) },
        { "no-adler32.png", handMadePng ({ .withoutAdler32 = true }) },
        { "eighteen-blocks-per-mcu.jpg", jpegWithEighteenBlocksPerMcu() },
        { "out-of-range-dac.jpg", jpegWithOutOfRangeArithmeticTables() },
    };
}
}
