#pragma once

#include <juce_graphics/juce_graphics.h>

namespace plain_preset_manager::gui::presets
{
// The typeface of every browser text, made once from the embedded font. JUCE's Linux typeface
// loader crashes on data it cannot parse, so the data is checked first; data that fails the
// check gives the default sans-serif font instead.
struct BrowserFont
{
    static juce::Font get (float height);

    // True when the bytes start like an OpenType or TrueType font whose table directory fits
    // inside them, with every table inside the data.
    static bool looksLikeFontData (const void* data, size_t size);

    // The shared typeface made from the given data, or null when the data fails the check.
    static juce::Typeface::Ptr makeTypeface (const void* data, size_t size);
};
}
