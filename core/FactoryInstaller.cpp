/*
 * Copies the factory presets and settings into the user's library, then flags the packs in its
 * metadata. install() walks both folder trees and hands each file to copyIfMissing(), stopping at
 * the first failure. The metadata is edited only after all files are in place. Files copied before
 * a failure stay, so a second run counts them as kept and goes on from there.
 */
#include "core/FactoryInstaller.h"
#include "preset_library/LibraryFiles.h"

#include "guarded_io/GuardedFile.h"

#include <cerrno>
#include <unistd.h>

namespace
{
    using plain_preset_manager::presets::PresetManager;

    // Gives a pack entry the factory flags, keeping everything else; returns whether it changed.
    bool markFactoryPack (juce::var& packs, const juce::String& key)
    {
        // A var shares its object by reference, so setting properties through entry changes the
        // metadata tree itself.
        auto entry = packs[juce::Identifier (key)];
        if (entry.getDynamicObject() == nullptr)
        {
            // A missing key, or one whose value is not an object, gets a new object. packs must
            // already hold an object to attach it to.
            entry = juce::var (new juce::DynamicObject());
            packs.getDynamicObject()->setProperty (key, entry);
        }

        auto* object = entry.getDynamicObject();
        bool changed = false;
        if (! object->hasProperty ("isUserPack") || object->getProperty ("isUserPack") != juce::var (false))
        {
            object->setProperty ("isUserPack", false);
            changed = true;
        }
        // A pack the user switched off holds false, which is not void, so it stays off. Only a
        // missing or null value becomes true.
        if (! object->hasProperty ("isActive") || object->getProperty ("isActive").isVoid())
        {
            object->setProperty ("isActive", true);
            changed = true;
        }
        return changed;
    }
}

bool FactoryInstaller::copyIfMissing (const juce::File& source, const juce::File& target, bool& copied)
{
    copied = false;
    if (target.exists())
        return true;

    // The temporary file goes in the target's own folder because link() works only within one file
    // system.
    const auto folder = target.getParentDirectory();
    if (! folder.createDirectory().wasOk())
        return false;

    // Hidden, and not ending in the preset extension: never listed while it is being written.
    const auto temporary = folder.getNonexistentChildFile ("." + target.getFileName() + ".partial", {}, false);

    juce::MemoryBlock bytes;
    if (! source.loadFileAsData (bytes)
        || ! GuardedFile::writeAtomically (temporary, bytes.getData(), bytes.getSize()))
    {
        temporary.deleteFile();
        return false;
    }

    // Unlike a rename, link() never replaces a target: a file that appeared meanwhile (from the
    // user or another install) is kept as well.
    const bool linked = ::link (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    // errno is read before the temporary file is deleted, since that call may overwrite it.
    const int linkError = errno;
    temporary.deleteFile();

    copied = linked;
    // EEXIST counts as success with copied left false, so install() adds the file to filesKept.
    return linked || linkError == EEXIST;
}

FactoryInstaller::Result FactoryInstaller::install (const juce::File& contentFolder, const PresetManager::Options& library)
{
    Result result;
    const auto contentPresets = contentFolder.getChildFile ("presets").getChildFile (library.pluginName);
    const auto contentSettings = contentFolder.getChildFile ("settings").getChildFile (library.pluginName);
    if (! contentPresets.isDirectory())
        return { false, contentFolder.getFullPathName() + " holds no factory presets" };

    const std::pair<juce::File, juce::File> roots[] { { contentPresets, library.presetsFolder },
                                                      { contentSettings, library.settingsFolder } };
    for (const auto& [from, to] : roots)
    {
        // The settings folder is optional; a missing presets folder has already ended the install
        // above.
        if (! from.isDirectory())
            continue;

        auto files = from.findChildFiles (juce::File::findFiles, true);
        // Sorting fixes the order, so repeated runs over the same content meet a failing file at
        // the same point.
        files.sort();
        for (const auto& source : files)
        {
            // The path below the root is kept: "PackA/one" under the content's presets lands at
            // "PackA/one" under the library's presets folder.
            const auto target = to.getChildFile (source.getRelativePathFrom (from));
            bool copied = false;
            if (! copyIfMissing (source, target, copied))
            {
                result.ok = false;
                result.message = "cannot copy " + source.getFullPathName() + " to " + target.getFullPathName();
                return result;
            }
            ++(copied ? result.filesCopied : result.filesKept);
        }
    }

    // The library's transaction: its lock, the file read again, an unreadable file kept aside,
    // and an atomic write, skipped when every entry is already as it should be.
    PresetManager manager (library, [] { return juce::var(); }, [] (const juce::var&) { return false; });

    juce::StringArray keys;
    for (const auto& pack : contentPresets.findChildFiles (juce::File::findDirectories, false))
        keys.add (manager.packKey (library.presetsFolder.getChildFile (pack.getFileName())));
    bool changed = false;
    result.metadataWritten = manager.editMetadata ([&] (juce::var& metadata)
    {
        auto packs = metadata["packs"];
        // markFactoryPack comes first in the expression because || would skip the call, and leave
        // later packs unmarked, once changed is true.
        for (const auto& key : keys)
            changed = markFactoryPack (packs, key) || changed;
        return changed;
    });

    // An unwritten file is an error only if a flag had to change; a second run over marked packs
    // has nothing to write.
    if (changed && ! result.metadataWritten)
    {
        result.ok = false;
        result.message = "cannot write " + library.metadataFile.getFullPathName();
    }
    return result;
}
