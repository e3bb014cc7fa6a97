/*
 * Turns a fixed folder layout into the catalogue by fetching each listed name's text from the
 * embedded resources. This happens once, on the first folders() call; later calls return the same
 * list.
 */
#include "core/ModesConfig.h"

#include "BinaryData.h"

juce::String ModesConfig::embeddedProfileText (const juce::String& name)
{
    const auto fileName = name + ".mode";

    for (int i = 0; i < VortelleData::namedResourceListSize; ++i)
    {
        // Both resource arrays share the index: the file name is matched here, then the identifier
        // at the same position fetches the data.
        if (fileName != VortelleData::originalFilenames[i])
            continue;

        int size = 0;
        if (const auto* data = VortelleData::getNamedResource (VortelleData::namedResourceList[i], size))
            return juce::String::fromUTF8 (data, size);
    }

    return {};
}

const std::vector<Folder>& ModesConfig::folders()
{
    static const std::vector<Folder> builtIn = []
    {
        const std::vector<std::pair<juce::String, juce::StringArray>> layout {
            { "RELEASE", { "FLANGE WARP", "CLEAN WARP", "DEGRADE WARP", "FILTER SPAM", "HARMO-NICER", "FAUXCODER", "LO-FIZZLY" } },
            { "v2", { "FilterVerb2", "CleanWarp2" } },
        };

        std::vector<Folder> result;
        for (const auto& [folderName, entryNames] : layout)
        {
            Folder folder { folderName, {} };
            // A name without an embedded file still gets its entry, with an empty text.
            for (const auto& entryName : entryNames)
                folder.presets.push_back ({ entryName, embeddedProfileText (entryName) });
            result.push_back (std::move (folder));
        }
        return result;
    }();

    return builtIn;
}
