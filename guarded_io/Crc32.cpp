#include "guarded_io/Crc32.h"

#include <zlib.h>

#include <algorithm>

juce::uint32 Crc32::update (juce::uint32 crc, const void* data, size_t size) noexcept
{
    // zlib's is several times faster than a byte-wise table, which every picture's chunks and
    // every archive entry would otherwise pay for; it takes lengths that fit an unsigned int.
    const auto* bytes = static_cast<const Bytef*> (data);
    uLong c = crc;
    while (size > 0)
    {
        const auto piece = (uInt) std::min (size, (size_t) 1 << 30);
        c = crc32 (c, bytes, piece);
        bytes += piece;
        size -= piece;
    }
    return (juce::uint32) c;
}
