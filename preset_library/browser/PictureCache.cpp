#include "preset_library/browser/PictureCache.h"

#include "PresetBrowserAssets.h"

#include <array>
#include <map>
#include <tuple>

namespace plain_preset_manager::gui::presets
{
namespace
{
struct Key
{
    juce::String path;
    juce::int64 size = 0;
    juce::int64 modified = 0;

    bool operator< (const Key& other) const
    {
        return std::tie (path, size, modified) < std::tie (other.path, other.size, other.modified);
    }
};

struct Store
{
    std::map<Key, PictureCache::Result> entries;
    juce::Image defaultImage;
    bool defaultDecoded = false;
    int decodes = 0;
};

Store& store()
{
    static Store s;
    return s;
}

int readByte (juce::InputStream& in) { return in.isExhausted() ? -1 : (int) (juce::uint8) in.readByte(); }

juce::Image scaledOnce (const juce::Image& decoded)
{
    if (! decoded.isValid())
        return {};
    const int longest = juce::jmax (decoded.getWidth(), decoded.getHeight());
    if (longest <= PictureCache::maxSide)
        return decoded;
    const double factor = (double) PictureCache::maxSide / longest;
    return decoded.rescaled (juce::jmax (1, juce::roundToInt (decoded.getWidth() * factor)),
                             juce::jmax (1, juce::roundToInt (decoded.getHeight() * factor)),
                             juce::Graphics::highResamplingQuality);
}

juce::uint32 readBigEndian (const juce::uint8* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

juce::uint32 crcOf (const juce::uint8* data, size_t size)
{
    static const auto table = []
    {
        std::array<juce::uint32, 256> t {};
        for (juce::uint32 n = 0; n < 256; ++n)
        {
            auto c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    juce::uint32 c = 0xffffffffu;
    for (size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

std::optional<juce::Point<int>> jpegSize (juce::InputStream& in)
{
    // Walk the segments up to the first start-of-frame marker.
    while (! in.isExhausted())
    {
        int b = readByte (in);
        if (b != 0xff)
            return std::nullopt;
        int marker = readByte (in);
        while (marker == 0xff)
            marker = readByte (in);
        if (marker < 0)
            return std::nullopt;
        if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01)
            continue;

        const int high = readByte (in), low = readByte (in);
        if (high < 0 || low < 0)
            return std::nullopt;
        const int length = (high << 8) | low;
        if (length < 2)
            return std::nullopt;

        const bool startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (startOfFrame)
        {
            juce::uint8 frame[5];
            if (in.read (frame, 5) != 5)
                return std::nullopt;
            return juce::Point<int> ((frame[3] << 8) | frame[4], (frame[1] << 8) | frame[2]);
        }
        if (! in.setPosition (in.getPosition() + length - 2))
            return std::nullopt;
    }
    return std::nullopt;
}
}

bool PictureCache::isIntactPng (const void* data, size_t size)
{
    static const juce::uint8 signature[8] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (bytes == nullptr || size < 8 + 25 + 12 || std::memcmp (bytes, signature, 8) != 0)
        return false;

    juce::uint32 width = 0, height = 0;
    int bitDepth = 0, colourType = -1, interlace = 0;
    bool sawHeader = false, sawPalette = false, sawEnd = false, idatDone = false, inIdat = false;
    juce::MemoryBlock compressed;

    size_t pos = 8;
    while (pos + 12 <= size && ! sawEnd)
    {
        const auto length = (size_t) readBigEndian (bytes + pos);
        if (length > size - pos - 12)
            return false;
        const auto* type = bytes + pos + 4;
        const auto* body = bytes + pos + 8;
        if (crcOf (type, length + 4) != readBigEndian (body + length))
            return false;
        for (int i = 0; i < 4; ++i)
            if (! juce::CharacterFunctions::isLetter ((char) type[i]))
                return false;

        const auto is = [type] (const char* name) { return std::memcmp (type, name, 4) == 0; };
        if (! sawHeader && ! is ("IHDR"))
            return false;

        if (is ("IHDR"))
        {
            if (sawHeader || length != 13)
                return false;
            sawHeader = true;
            width = readBigEndian (body);
            height = readBigEndian (body + 4);
            bitDepth = body[8];
            colourType = body[9];
            interlace = body[12];
            if (width == 0 || height == 0 || body[10] != 0 || body[11] != 0 || interlace > 1)
                return false;
            const bool depthFits = (colourType == 0 && (bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16))
                                || (colourType == 3 && (bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8))
                                || ((colourType == 2 || colourType == 4 || colourType == 6) && (bitDepth == 8 || bitDepth == 16));
            if (! depthFits)
                return false;
        }
        else if (is ("PLTE"))
        {
            if (length == 0 || length % 3 != 0 || length > 768 || inIdat || idatDone)
                return false;
            sawPalette = true;
        }
        else if (is ("IDAT"))
        {
            if (idatDone)
                return false;
            inIdat = true;
            compressed.append (body, length);
        }
        else if (is ("IEND"))
        {
            sawEnd = true;
        }
        else if ((type[0] & 0x20) == 0)
        {
            return false; // a critical chunk we do not know
        }

        if (! is ("IDAT") && inIdat)
        {
            inIdat = false;
            idatDone = true;
        }
        pos += length + 12;
    }

    if (! sawHeader || ! sawEnd || compressed.isEmpty() || (colourType == 3 && ! sawPalette))
        return false;

    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const auto bitsPerPixel = (juce::uint64) (channels * bitDepth);
    const auto rowBytes = [bitsPerPixel] (juce::uint64 w) { return (w * bitsPerPixel + 7) / 8; };

    struct Pass { juce::uint64 width, height; };
    std::vector<Pass> passes;
    if (interlace == 0)
    {
        passes.push_back ({ width, height });
    }
    else
    {
        static const int adam7[7][4] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 }, { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
        for (const auto& a : adam7)
        {
            const juce::uint64 w = width > (juce::uint32) a[0] ? (width - (juce::uint64) a[0] + (juce::uint64) a[2] - 1) / (juce::uint64) a[2] : 0;
            const juce::uint64 h = height > (juce::uint32) a[1] ? (height - (juce::uint64) a[1] + (juce::uint64) a[3] - 1) / (juce::uint64) a[3] : 0;
            if (w > 0 && h > 0)
                passes.push_back ({ w, h });
        }
    }

    juce::uint64 expected = 0;
    for (const auto& p : passes)
        expected += p.height * (1 + rowBytes (p.width));
    if (expected > (juce::uint64) maxDeclaredSide * maxDeclaredSide * 8 + maxDeclaredSide * 8)
        return false;

    juce::MemoryInputStream source (compressed, false);
    juce::GZIPDecompressorInputStream inflater (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryBlock raw;
    raw.setSize ((size_t) expected + 1);
    const auto got = (juce::uint64) inflater.read (raw.getData(), (int) raw.getSize());
    if (got != expected || ! inflater.isExhausted())
        return false;

    const auto* rows = static_cast<const juce::uint8*> (raw.getData());
    juce::uint64 offset = 0;
    for (const auto& p : passes)
        for (juce::uint64 y = 0; y < p.height; ++y)
        {
            if (rows[offset] > 4)
                return false;
            offset += 1 + rowBytes (p.width);
        }
    return true;
}

bool PictureCache::isIntactJpeg (const void* data, size_t size)
{
    const auto* b = static_cast<const juce::uint8*> (data);
    if (b == nullptr || size < 4 || b[0] != 0xff || b[1] != 0xd8)
        return false;

    bool quantDefined[4] = {};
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
                size_t codes = 0;
                for (int k = 1; k <= 16; ++k)
                    codes += seg[i + (size_t) k];
                if (codes > 256)
                    return false;
                i += 17 + codes;
                if (i > segLength)
                    return false;
            }
        }
        else if (marker == 0xc0 || marker == 0xc1 || marker == 0xc2)
        {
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
        else if (marker >= 0xc3 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
        {
            return false; // lossless, hierarchical and arithmetic-coded frames: not for pictures here
        }
        else if (marker == 0xda) // start of scan
        {
            if (! sawFrame || segLength < 1)
                return false;
            const int n = seg[0];
            if (n < 1 || n > componentCount || segLength != 1 + (size_t) n * 2 + 3)
                return false;
            for (int c = 0; c < n; ++c)
            {
                const int id = seg[1 + c * 2];
                if (std::find (componentIds, componentIds + componentCount, id) == componentIds + componentCount)
                    return false;
            }
            const int ss = seg[1 + n * 2], se = seg[2 + n * 2], ah = seg[3 + n * 2] >> 4, al = seg[3 + n * 2] & 15;
            if (progressive ? (ss > se || se > 63 || (ss == 0 && se != 0) || ah > 13 || al > 13)
                            : (ss != 0 || se != 63 || ah != 0 || al != 0))
                return false;
            sawScan = true;

            // Skip the entropy-coded data to the next marker.
            pos += length;
            while (pos + 1 < size && ! (b[pos] == 0xff && b[pos + 1] != 0x00 && (b[pos + 1] < 0xd0 || b[pos + 1] > 0xd7)))
                ++pos;
            if (pos + 1 >= size)
                return false;
            continue;
        }
        pos += length;
    }
    return false;
}

std::optional<juce::Point<int>> PictureCache::declaredSize (juce::InputStream& in)
{
    const auto start = in.getPosition();
    juce::uint8 head[24] = {};
    const int got = in.read (head, (int) sizeof (head));
    in.setPosition (start);

    static const juce::uint8 pngSignature[8] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    if (got >= 24 && std::memcmp (head, pngSignature, 8) == 0 && std::memcmp (head + 12, "IHDR", 4) == 0)
    {
        const auto be = [] (const juce::uint8* p) { return (juce::int64) (((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3]); };
        const auto w = be (head + 16), h = be (head + 20);
        if (w > std::numeric_limits<int>::max() || h > std::numeric_limits<int>::max())
            return juce::Point<int> (std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
        return juce::Point<int> ((int) w, (int) h);
    }

    if (got >= 10 && (std::memcmp (head, "GIF87a", 6) == 0 || std::memcmp (head, "GIF89a", 6) == 0))
        return juce::Point<int> (head[6] | (head[7] << 8), head[8] | (head[9] << 8));

    if (got >= 3 && head[0] == 0xff && head[1] == 0xd8)
    {
        auto size = jpegSize (in);
        in.setPosition (start);
        return size;
    }
    return std::nullopt;
}

PictureCache::Result PictureCache::load (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return { {}, Outcome::missing };

    const Key key { file.getFullPathName(), file.getSize(), file.getLastModificationTime().toMilliseconds() };
    auto& s = store();
    if (auto found = s.entries.find (key); found != s.entries.end())
        return found->second;

    Result result { {}, Outcome::refused };
    if (key.size > 0 && key.size <= maxFileBytes)
    {
        if (auto stream = file.createInputStream())
        {
            const auto size = declaredSize (*stream);
            if (size.has_value() && size->x > 0 && size->y > 0 && size->x <= maxDeclaredSide && size->y <= maxDeclaredSide)
            {
                juce::MemoryBlock bytes;
                stream->readIntoMemoryBlock (bytes);
                const auto* head = static_cast<const juce::uint8*> (bytes.getData());
                const bool png = bytes.getSize() > 8 && head[0] == 0x89 && head[1] == 'P';
                const bool jpeg = bytes.getSize() > 2 && head[0] == 0xff && head[1] == 0xd8;
                if ((png && ! isIntactPng (bytes.getData(), bytes.getSize()))
                    || (jpeg && ! isIntactJpeg (bytes.getData(), bytes.getSize())))
                {
                    result = { {}, Outcome::undecodable };
                }
                else
                {
                    ++s.decodes;
                    const auto decoded = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
                    result = decoded.isValid() ? Result { scaledOnce (decoded), Outcome::picture } : Result { {}, Outcome::undecodable };
                }
            }
        }
    }

    // Stale entries of the same file go, so an edited picture does not pile up.
    for (auto it = s.entries.begin(); it != s.entries.end();)
        it = it->first.path == key.path ? s.entries.erase (it) : std::next (it);
    s.entries.emplace (key, result);
    return result;
}

juce::Image PictureCache::packPicture (const juce::File& file)
{
    const auto result = load (file);
    switch (result.outcome)
    {
        case Outcome::picture: return result.image;
        case Outcome::undecodable: return {};
        case Outcome::missing:
        case Outcome::refused:
        default: return defaultPicture();
    }
}

juce::Image PictureCache::defaultPicture()
{
    auto& s = store();
    if (! s.defaultDecoded)
    {
        s.defaultDecoded = true;
        ++s.decodes;
        s.defaultImage = juce::ImageFileFormat::loadFrom (assets::_DEFAULT_png, (size_t) assets::_DEFAULT_pngSize);
    }
    return s.defaultImage;
}

int PictureCache::decodeCount() { return store().decodes; }

void PictureCache::clear()
{
    auto& s = store();
    s.entries.clear();
    s.defaultImage = {};
    s.defaultDecoded = false;
}
}
