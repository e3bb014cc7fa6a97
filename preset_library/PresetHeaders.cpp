#include "preset_library/PresetHeaders.h"
#include "preset_library/FormattedVarFile.h"
#include "preset_library/PresetLibraryHelpers.h"
#include "preset_library/PresetTypes.h"

#include "guarded_io/GuardedFile.h"

#include <unordered_map>

namespace plain_preset_manager::presets
{
namespace
{
// A stamp younger than this may not tell the file apart from the next write (times are kept in
// coarse steps, two seconds on some file systems).
constexpr juce::int64 settlingNs = juce::int64 { 3 } * 1000000000;
// Beyond this many files (far more than any library holds) everything kept is dropped first.
constexpr size_t maxKeptFiles = 200000;

struct Kept
{
    GuardedFile::Stamp stamp;
    int format = 0;
    std::optional<PresetHeaders::Header> header;
};

struct Store
{
    juce::CriticalSection lock;
    std::unordered_map<juce::String, Kept, StringHash> files;
};

Store& store()
{
    static Store instance;
    return instance;
}

bool hasSettled (const GuardedFile::Stamp& stamp)
{
    const auto now = juce::Time::currentTimeMillis() * 1000000;
    return now - juce::jmax (stamp.modifiedNs, stamp.changedNs) > settlingNs;
}

std::optional<PresetHeaders::Header> headerFrom (const juce::var& content)
{
    if (content.getDynamicObject() == nullptr)
        return std::nullopt;

    PresetHeaders::Header header;
    header.plugin = readStringProperty (content, "plugin", {});
    header.pluginName = readStringProperty (content, "pluginName", {});
    header.statePluginName = readStringProperty (content["state"], "pluginName", {});
    header.presetId = readStringProperty (content, "preset_id", {});
    if (const auto* object = content.getDynamicObject(); object->hasProperty ("name") && ! object->getProperty ("name").isVoid())
        header.name = object->getProperty ("name").toString();
    return header;
}
}

std::optional<PresetHeaders::Header> PresetHeaders::read (const juce::File& file)
{
    auto& kept = store();
    const auto path = file.getFullPathName();
    const int format = presetsFormat;

    const auto stamp = GuardedFile::stampOf (file);
    {
        const juce::ScopedLock scopedLock (kept.lock);
        const auto found = kept.files.find (path);
        if (! stamp.has_value())
        {
            if (found != kept.files.end())
                kept.files.erase (found);
            return std::nullopt;
        }
        if (found != kept.files.end() && found->second.stamp == *stamp && found->second.format == format && hasSettled (*stamp))
            return found->second.header;
    }

    // The stamp kept is the one of the file actually read, taken from its open descriptor.
    GuardedFile::Stamp readStamp;
    const auto bytes = GuardedFile::readBytes (file, presetFileLimits.maxBytes, nullptr, &readStamp);
    if (! bytes.has_value())
    {
        const juce::ScopedLock scopedLock (kept.lock);
        kept.files.erase (path);
        return std::nullopt;
    }

    static const juce::StringArray opened { "state" };
    auto header = headerFrom (parseFormattedVarBytes (static_cast<const char*> (bytes->getData()), bytes->getSize(), presetFileLimits, &opened));

    const juce::ScopedLock scopedLock (kept.lock);
    if (kept.files.size() >= maxKeptFiles)
        kept.files.clear();
    kept.files[path] = { readStamp, format, header };
    return header;
}

void PresetHeaders::forgetAll()
{
    auto& kept = store();
    const juce::ScopedLock scopedLock (kept.lock);
    kept.files.clear();
}
}
