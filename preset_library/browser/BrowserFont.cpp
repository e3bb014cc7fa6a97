/*
 * Supplies the browser's fonts from one embedded typeface. The first call of get() builds it
 * through makeTypeface(), which passes data to JUCE only after looksLikeFontData() accepts it;
 * later calls only set a height.
 */
#include "preset_library/browser/BrowserFont.h"

#include "PresetBrowserAssets.h"

namespace plain_preset_manager::gui::presets
{
namespace
{
// Widened before shifting, since a first byte of 0x80 or more would overflow a signed int.
juce::uint32 bigEndian32 (const juce::uint8* p) { return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3]; }
juce::uint16 bigEndian16 (const juce::uint8* p) { return (juce::uint16) ((p[0] << 8) | p[1]); }
}

bool BrowserFont::looksLikeFontData (const void* data, size_t size)
{
    if (data == nullptr || size < 12)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    const auto version = bigEndian32 (bytes);
    const bool knownVersion = version == 0x00010000u || version == 0x4f54544fu /* OTTO */ || version == 0x74727565u /* true */;
    if (! knownVersion)
        return false;

    // A 12-byte header precedes 16-byte records: 10 tables need 12 + 160 = 172 bytes, so 171 are
    // refused.
    const size_t tables = bigEndian16 (bytes + 4);
    if (tables == 0 || tables > 256 || 12 + tables * 16 > size)
        return false;

    for (size_t i = 0; i < tables; ++i)
    {
        const auto* record = bytes + 12 + i * 16;
        // In 64 bits the sum below cannot wrap; in 32, 0xfffffff0 + 0x20 would become 0x10 and
        // pass.
        const auto offset = (juce::uint64) bigEndian32 (record + 8);
        const auto length = (juce::uint64) bigEndian32 (record + 12);
        if (offset + length > size)
            return false;
    }
    return true;
}

juce::Typeface::Ptr BrowserFont::makeTypeface (const void* data, size_t size)
{
    if (! looksLikeFontData (data, size))
        return {};
    return juce::Typeface::createSystemTypefaceFor (data, size);
}

juce::Font BrowserFont::get (float height)
{
    static const juce::Typeface::Ptr typeface = makeTypeface (assets::Inter_Medium_otf, (size_t) assets::Inter_Medium_otfSize);
    // Zero, negative, infinite and NaN heights become 1.
    const float safeHeight = std::isfinite (height) && height > 0.0f ? height : 1.0f;
    if (typeface == nullptr)
        return juce::Font (safeHeight);
    return juce::Font (typeface).withHeight (safeHeight);
}
}
