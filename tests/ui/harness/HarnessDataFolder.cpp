#include "tests/ui/harness/HarnessDataFolder.h"

#include <cstdlib>
#include <unistd.h>

// What the build generated for an installation, ";"-separated folders (tests/ui/CMakeLists.txt).
#ifndef VORTELLE_HARNESS_SETTINGS_SEEDS
 #define VORTELLE_HARNESS_SETTINGS_SEEDS ""
#endif
#ifndef VORTELLE_HARNESS_PRESETS_SEEDS
 #define VORTELLE_HARNESS_PRESETS_SEEDS ""
#endif

HarnessDataFolder::HarnessDataFolder (const juce::File& given)
{
    if (given == juce::File())
    {
        folder = juce::File::createTempFile ("vortelle-harness-data");
        temporary = true;
    }
    else
    {
        folder = given;
    }
    folder.createDirectory();
    setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
}

HarnessDataFolder::~HarnessDataFolder()
{
    if (temporary)
        folder.deleteRecursively();
}

int HarnessDataFolder::seed (const juce::StringArray& sourceFolders, const juce::File& target)
{
    int copied = 0;
    for (auto& path : sourceFolders)
    {
        if (! juce::File::isAbsolutePath (path))
            continue;
        const juce::File source (path);
        if (! source.isDirectory())
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (source, true, "*", juce::File::findFiles))
        {
            const auto file = entry.getFile();
            const auto destination = target.getChildFile (file.getRelativePathFrom (source));
            if (destination.exists())
                continue;
            destination.getParentDirectory().createDirectory();
            // The art runs to thousands of pictures: a hard link costs nothing where the build and
            // the data folder share a file system. Files are replaced by rename when written, so
            // a link never lets the harness change the build's copy.
            if (::link (file.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) == 0
                || file.copyFileTo (destination))
                ++copied;
        }
    }
    return copied;
}

void HarnessDataFolder::seedInstallation (const juce::StringArray& settingsSeeds, const juce::StringArray& presetsSeeds) const
{
    const auto root = folder.getChildFile ("TOVO Audio");
    seed (settingsSeeds, root.getChildFile ("settings/Vortelle"));
    seed (presetsSeeds, root.getChildFile ("presets/Vortelle"));
}

void HarnessDataFolder::seedInstallation() const
{
    seedInstallation (juce::StringArray::fromTokens (VORTELLE_HARNESS_SETTINGS_SEEDS, ";", ""),
                      juce::StringArray::fromTokens (VORTELLE_HARNESS_PRESETS_SEEDS, ";", ""));
}

juce::File HarnessDataFolder::fromArgument (const juce::String& path)
{
    if (path.isEmpty())
        return {};
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
