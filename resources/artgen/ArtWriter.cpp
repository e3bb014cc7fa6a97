#include "ArtWriter.h"

#include <png.h>

#include <algorithm>
#include <unordered_map>
#include <stdexcept>
#include <string>
#include <vector>

ArtWriter::ArtWriter (juce::File r) : root (std::move (r)) {}

namespace
{
struct Rgba
{
    juce::uint8 r, g, b, a;

    // The colour as one number, for counting and indexing the picture's colours.
    juce::uint32 key() const noexcept { return (juce::uint32) a << 24 | (juce::uint32) r << 16 | (juce::uint32) g << 8 | b; }
};

// Every pixel unpremultiplied, row by row, as a PNG stores it.
std::vector<Rgba> straightPixels (const juce::Image& image)
{
    std::vector<Rgba> out ((size_t) image.getWidth() * (size_t) image.getHeight());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    auto* dest = out.data();
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x, ++dest)
        {
            const auto colour = data.getPixelColour (x, y);
            *dest = { colour.getRed(), colour.getGreen(), colour.getBlue(), colour.getAlpha() };
        }
    }
    return out;
}

void writeToBlock (png_structp png, png_bytep data, size_t length)
{
    static_cast<juce::MemoryOutputStream*> (png_get_io_ptr (png))->write (data, length);
}

void noFlush (png_structp) {}

// libpng is C: an error leaves it by the jump it documents, never by an exception.
[[noreturn]] void failed (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

void ignoreWarning (png_structp, png_const_charp) {}

struct Layout
{
    png_uint_32 width, height;
    int colourType;
    bool interlaced;
};

// Holds nothing that needs destroying, so that libpng may jump out of it.
bool write (png_structp png, png_infop info, juce::MemoryOutputStream& out, const Layout& layout,
            std::vector<png_color>& palette, std::vector<png_byte>& paletteAlpha, png_bytepp rows)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_set_write_fn (png, &out, writeToBlock, noFlush);
    png_set_IHDR (png, info, layout.width, layout.height, 8, layout.colourType,
                  layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (layout.colourType == PNG_COLOR_TYPE_PALETTE)
    {
        png_set_PLTE (png, info, palette.data(), (int) palette.size());
        if (! paletteAlpha.empty())
            png_set_tRNS (png, info, paletteAlpha.data(), (int) paletteAlpha.size(), nullptr);
    }
    png_write_info (png, info);
    png_write_image (png, rows);
    png_write_end (png, info);
    return true;
}
} // namespace

// The smallest lossless form: a palette when the picture has at most 256 colours, RGB when it is
// opaque, RGBA otherwise. A picture shown much smaller than it is drawn (the design is drawn at
// several times the window's size) is interlaced, so that a reader can take the rows of the first
// passes alone for a reduced size; a small one is not, as interlacing compresses a little worse.
juce::MemoryBlock ArtWriter::encodePng (const juce::Image& image)
{
    if (! image.isValid())
        throw std::runtime_error ("cannot encode an empty image");

    const auto width = (png_uint_32) image.getWidth(), height = (png_uint_32) image.getHeight();
    const auto pixels = straightPixels (image);

    bool opaque = true;
    std::unordered_map<juce::uint32, int> colours;
    for (const auto& p : pixels)
    {
        opaque = opaque && p.a == 255;
        if (colours.size() <= 256)
            colours.emplace (p.key(), 0);
    }
    const bool paletted = colours.size() <= 256;
    const int colourType = paletted ? PNG_COLOR_TYPE_PALETTE : opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    const int channels = paletted ? 1 : opaque ? 3 : 4;
    const bool interlaced = width >= 1024 || height >= 1024;

    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;
    if (paletted)
    {
        // Translucent entries first, so that the transparency chunk stops at the last of them.
        std::vector<juce::uint32> ordered;
        for (const auto& [colour, index] : colours)
            ordered.push_back (colour);
        std::sort (ordered.begin(), ordered.end());
        std::stable_partition (ordered.begin(), ordered.end(), [] (juce::uint32 c) { return (c >> 24) != 255; });
        for (size_t i = 0; i < ordered.size(); ++i)
        {
            const auto c = ordered[i];
            colours[c] = (int) i;
            palette.push_back ({ (png_byte) (c >> 16), (png_byte) (c >> 8), (png_byte) c });
            if ((c >> 24) != 255)
                paletteAlpha.push_back ((png_byte) (c >> 24));
        }
    }

    std::vector<png_byte> rows ((size_t) width * height * (size_t) channels);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        const auto& p = pixels[i];
        auto* dest = rows.data() + i * (size_t) channels;
        if (paletted)
        {
            dest[0] = (png_byte) colours[p.key()];
            continue;
        }
        dest[0] = p.r;
        dest[1] = p.g;
        dest[2] = p.b;
        if (channels == 4)
            dest[3] = p.a;
    }
    std::vector<png_bytep> rowPointers (height);
    for (png_uint_32 y = 0; y < height; ++y)
        rowPointers[y] = rows.data() + (size_t) y * width * (size_t) channels;

    juce::MemoryOutputStream out;
    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, failed, ignoreWarning);
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;
    const bool written = info != nullptr && write (png, info, out, { width, height, colourType, interlaced }, palette, paletteAlpha, rowPointers.data());
    png_destroy_write_struct (&png, &info);
    if (! written)
        throw std::runtime_error ("cannot encode an image");
    return out.getMemoryBlock();
}

void ArtWriter::writePng (const juce::String& relativePath, const juce::Image& image)
{
    writeBytes (relativePath, encodePng (image));
}

void ArtWriter::writeText (const juce::String& relativePath, const juce::String& text)
{
    juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());
    writeBytes (relativePath, block);
}

void ArtWriter::writeBytes (const juce::String& relativePath, const juce::MemoryBlock& bytes)
{
    const auto file = root.getChildFile (relativePath);
    juce::MemoryBlock existing;
    if (file.existsAsFile() && file.loadFileAsData (existing) && existing == bytes)
        return;

    // Several writer threads create the same folders at once: a mkdir that loses the race to
    // another thread fails although the folder is there, so each level is tried again.
    const auto folder = file.getParentDirectory();
    for (int attempt = 0; ! folder.isDirectory(); ++attempt)
        if (! folder.createDirectory() && ! folder.isDirectory() && attempt >= 16)
            throw std::runtime_error (("cannot create the folder of " + relativePath).toStdString());

    juce::TemporaryFile temp (file);
    if (! temp.getFile().replaceWithData (bytes.getData(), bytes.getSize()) || ! temp.overwriteTargetFileWithTemporary())
        throw std::runtime_error (("cannot write " + relativePath).toStdString());
    ++written;
}
