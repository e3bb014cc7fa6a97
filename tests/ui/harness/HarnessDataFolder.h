#pragma once

#include <juce_core/juce_core.h>

// The data folder of one harness run: XDG_DATA_HOME points at it before the processor exists,
// and it is seeded with the generated art (into the settings root) and the factory content
// (into the presets root), copying or hard-linking only files that are not there yet. A
// temporary folder is deleted again at the end; a folder given on the command line is kept.
class HarnessDataFolder
{
public:
    // An empty `folder` makes a temporary one.
    explicit HarnessDataFolder (const juce::File& folder = {});
    ~HarnessDataFolder();

    // Copies every file below each source folder to the same relative place below `target`,
    // leaving files that already exist untouched. Missing sources are skipped. Returns the
    // number of files copied.
    static int seed (const juce::StringArray& sourceFolders, const juce::File& target);

    // Seeds the plug-in's two roots below this folder as an installation leaves them: each of
    // `settingsSeeds` below "TOVO Audio/settings/Vortelle", each of `presetsSeeds` below
    // "TOVO Audio/presets/Vortelle".
    void seedInstallation (const juce::StringArray& settingsSeeds, const juce::StringArray& presetsSeeds) const;
    // The same with the build's generated art and factory content.
    void seedInstallation() const;

    // The folder a --data argument names, relative to the working directory; none for "".
    static juce::File fromArgument (const juce::String& path);

    const juce::File& getFolder() const { return folder; }

private:
    juce::File folder;
    bool temporary = false;

    JUCE_DECLARE_NON_COPYABLE (HarnessDataFolder)
};
