#include "preset_library/PresetHeaders.h"
#include "preset_library/FormattedVarFile.h"
#include "preset_library/PresetLibraryHelpers.h"
#include "preset_library/PresetTypes.h"

#include "guarded_io/GuardedFile.h"
#include "guarded_io/JsonHeaderReader.h"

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
// The header of a preset the plug-in writes comes before its state and takes a few hundred
// bytes; a whole preset takes a few kilobytes.
constexpr size_t leadingBytes = size_t { 64 } << 10;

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

// The header of a whole text in the selected form, the text checked and counted but its state
// not built.
std::optional<PresetHeaders::Header> headerOfWholeText (const juce::MemoryBlock& bytes)
{
    static const juce::StringArray opened { "state" };
    return headerFrom (parseFormattedVarBytes (static_cast<const char*> (bytes.getData()), bytes.getSize(), presetFileLimits, &opened));
}
}

std::optional<PresetHeaders::Header> PresetHeaders::read (const juce::File& file)
{
    return readStamped (file, GuardedFile::stampOf (file));
}

std::optional<PresetHeaders::Header> PresetHeaders::read (const GuardedFile::ListedFile& listed)
{
    return readStamped (listed.file, listed.stamp);
}

std::optional<PresetHeaders::Header> PresetHeaders::readStamped (const juce::File& file, const std::optional<GuardedFile::Stamp>& stamp)
{
    auto& kept = store();
    const auto path = file.getFullPathName();
    const int format = presetsFormat;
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
    bool whole = true;
    auto bytes = GuardedFile::readLeadingBytes (file, presetFileLimits.maxBytes, format == 0 ? leadingBytes : presetFileLimits.maxBytes,
                                                whole, &readStamp);

    // A large preset is judged by what precedes its state, so what the state holds costs a scan
    // nothing; one whose header does not come first (or names no plug-in there) is read whole.
    // Every file the plug-in writes names the preset before its state: a file whose name comes
    // after the state (the order of members is free) is read whole rather than listed under its
    // file name.
    std::optional<Header> header;
    if (bytes.has_value() && ! whole)
    {
        const auto leading = JsonHeaderReader::parseUntil (static_cast<const char*> (bytes->getData()), bytes->getSize(), "state", presetFileLimits);
        if (const auto* object = leading.getDynamicObject(); object != nullptr && object->hasProperty ("name"))
            header = headerFrom (leading);
        if (header.has_value() && header->plugin.isEmpty() && header->pluginName.isEmpty())
            header.reset();
        if (! header.has_value())
            bytes = GuardedFile::readBytes (file, presetFileLimits.maxBytes, nullptr, &readStamp);
    }

    if (! bytes.has_value())
    {
        const juce::ScopedLock scopedLock (kept.lock);
        kept.files.erase (path);
        return std::nullopt;
    }

    if (! header.has_value())
        header = headerOfWholeText (*bytes);

    const juce::ScopedLock scopedLock (kept.lock);
    if (kept.files.size() >= maxKeptFiles)
        kept.files.clear();
    kept.files[path] = { readStamp, format, header };
    return header;
}

std::optional<PresetHeaders::Header> PresetHeaders::readChecked (const juce::File& file)
{
    const auto bytes = GuardedFile::readBytes (file, presetFileLimits.maxBytes);
    if (! bytes.has_value())
        return std::nullopt;
    return headerOfWholeText (*bytes);
}

void PresetHeaders::forgetAll()
{
    auto& kept = store();
    const juce::ScopedLock scopedLock (kept.lock);
    kept.files.clear();
}
}
