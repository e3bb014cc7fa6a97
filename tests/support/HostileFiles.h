#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>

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
}
