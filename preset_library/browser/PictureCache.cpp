/*
 * Loads pack pictures, scales them down and remembers the results for the whole process. A call to
 * load looks up path, size and modification time, and only a miss reaches PictureLoader;
 * packPicture then turns the outcome into the image to draw. The shared store is used without a
 * lock, so callers must stay on one thread.
 */
#include "preset_library/browser/PictureCache.h"

#include "PresetBrowserAssets.h"

#include "guarded_io/PictureLoader.h"

#include <map>
#include <tuple>

namespace plain_preset_manager::gui::presets
{
namespace
{
// Size and time are part of the key, so an edited file misses its old entry and is read again.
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

juce::Image scaledOnce (const juce::Image& decoded)
{
    if (! decoded.isValid())
        return {};
    const int longest = juce::jmax (decoded.getWidth(), decoded.getHeight());
    if (longest <= PictureCache::maxSide)
        return decoded;
    // One factor for both sides keeps the proportions: a longer side of twice maxSide gives 0.5.
    // The floor of 1 keeps a very thin picture from rounding to no width or height.
    const double factor = (double) PictureCache::maxSide / longest;
    return decoded.rescaled (juce::jmax (1, juce::roundToInt (decoded.getWidth() * factor)),
                             juce::jmax (1, juce::roundToInt (decoded.getHeight() * factor)),
                             juce::Graphics::highResamplingQuality);
}

PictureCache::Outcome outcomeOf (PictureLoader::Outcome outcome)
{
    switch (outcome)
    {
        case PictureLoader::Outcome::picture: return PictureCache::Outcome::picture;
        case PictureLoader::Outcome::missing: return PictureCache::Outcome::missing;
        case PictureLoader::Outcome::undecodable: return PictureCache::Outcome::undecodable;
        case PictureLoader::Outcome::refused:
        default: return PictureCache::Outcome::refused;
    }
}
}

PictureCache::Result PictureCache::load (const juce::File& file)
{
    // Missing files are not stored, so one that appears later is found by the next call.
    if (file == juce::File() || ! file.existsAsFile())
        return { {}, Outcome::missing };

    const Key key { file.getFullPathName(), file.getSize(), file.getLastModificationTime().toMilliseconds() };
    auto& s = store();
    // Failed outcomes are stored too, so a bad file is not tried again until its size or time
    // changes.
    if (auto found = s.entries.find (key); found != s.entries.end())
        return found->second;

    // The cast comes before the multiplication so that the pixel limit is computed in 64 bits.
    constexpr PictureLoader::Limits limits { (size_t) maxFileBytes, maxDeclaredSide, (juce::int64) maxDeclaredSide * maxDeclaredSide };
    // Decoded at the size shown: a 4096-pixel picture never costs its full size.
    const auto loaded = PictureLoader::loadFitting (file, limits, maxSide);
    // Refused files do not count as decodes; failed attempts do.
    if (loaded.outcome == PictureLoader::Outcome::picture || loaded.outcome == PictureLoader::Outcome::undecodable)
        ++s.decodes;
    const Result result { scaledOnce (loaded.image), outcomeOf (loaded.outcome) };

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
        // An invalid image, not the default picture, so the caller draws none.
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
        // Set before decoding, so a failure is not retried at each call.
        s.defaultDecoded = true;
        ++s.decodes;
        s.defaultImage = juce::ImageFileFormat::loadFrom (assets::_DEFAULT_png, (size_t) assets::_DEFAULT_pngSize);
    }
    return s.defaultImage;
}

int PictureCache::decodeCount() { return store().decodes; }

void PictureCache::clear()
{
    // The decode count is kept, and images already handed out stay valid because juce::Image
    // shares its pixels by reference count.
    auto& s = store();
    s.entries.clear();
    s.defaultImage = {};
    s.defaultDecoded = false;
}
}
