/*
 * Keeps an in-memory database of the packs and presets found on disk, and carries out loading,
 * saving, browsing, pack edits and archive import and export on top of it. Tags, pack flags and
 * pictures are recorded through editMetadata, which applies an edit to the metadata file as it
 * stands under the library lock. After such a change the folders are scanned again, which rebuilds
 * the packs and ends the life of pointers into the old ones, so methods copy the files, names and
 * keys they need beforehand. initialise has to run first, as it prepares the folders and makes the
 * first scan.
 */
#include "preset_library/PresetManager.h"
#include "preset_library/FormattedVarFile.h"
#include "preset_library/LibraryFiles.h"
#include "preset_library/LibraryLock.h"
#include "preset_library/PackArchiveReader.h"
#include "preset_library/PackFiles.h"
#include "preset_library/PackNames.h"
#include "preset_library/PresetHeaders.h"
#include "preset_library/PresetLibraryHelpers.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <map>
#include <unordered_map>

namespace plain_preset_manager::presets
{
namespace
{
// The order is also the order of preference: findThumbnailForPackName returns the first kind it
// finds, so a ".png" hides a ".jpg" of the same name. The entries are in lower case and matched
// exactly, which is why isImageFile lowers the extension it asks about.
const juce::StringArray imageExtensions { ".png", ".jpg", ".jpeg" };

bool isImageFile (const juce::File& file)
{
    return imageExtensions.contains (file.getFileExtension().toLowerCase());
}

// juce::File::withFileExtension, kept inside the folder.
juce::File withExtension (const juce::File& file, const juce::String& extension)
{
    // An empty File passes through as an empty File, so this can be wrapped around childFile and
    // only the final result tested. "INIT" with ".tovo" gives "INIT.tovo", and "INIT.old" gives
    // the same.
    if (file == juce::File())
        return {};
    return childFile (file.getParentDirectory(), file.getFileNameWithoutExtension() + extension);
}

// What the scan lists for a preset file, its colour tag left grey.
std::optional<PresetInfo> untaggedPresetHeader (const PresetManager::Options& options, const juce::File& file, int packIndex,
                                                const std::optional<PresetHeaders::Header>& header)
{
    if (! header.has_value())
        return std::nullopt;

    // The first of the three texts that is not empty decides, and it must equal the plugin's own
    // name exactly, case included. A file that names another plugin, or none while this plugin has
    // a name, yields nothing and so stays out of the list.
    auto plugin = header->plugin;
    if (plugin.isEmpty())
        plugin = header->pluginName;
    if (plugin.isEmpty())
        plugin = header->statePluginName;
    if (plugin != options.pluginName)
        return std::nullopt;

    PresetInfo info;
    // Only an absent or void name falls back to the file name; an empty name stored in the file is
    // shown as it is.
    info.name = header->name.value_or (file.getFileNameWithoutExtension());
    info.presetId = header->presetId;
    info.file = file;
    info.packIndex = packIndex;
    return info;
}

// Walks the entries and compares their keys as text, which suits a single lookup. The full scan
// builds a hash map instead, as repeating this walk for each preset would grow with the square of
// the library. A missing entry, or one that is not an object, counts as grey.
PresetColourTag colourTagOf (const juce::var& metadata, const juce::String& key)
{
    if (auto* entries = metadata["presets"].getDynamicObject())
        for (const auto& property : entries->getProperties())
            if (property.name.toString() == key)
                return colourTagFromString (readStringProperty (property.value, "colourTag", "grey"));
    return PresetColourTag::grey;
}

bool pointsInto (const std::vector<PresetInfo>& presets, const PresetInfo* address)
{
    if (presets.empty())
        return false;
    // The built-in < gives no dependable order for pointers into different arrays, whereas
    // std::less does. The address is only compared, not read, and the range excludes its end: with
    // 3 presets, data() + 2 is inside and data() + 3 is not.
    const std::less<const PresetInfo*> before;
    return ! before (address, presets.data()) && before (address, presets.data() + presets.size());
}

// How long an edit waits for another instance to finish its own before it gives up.
constexpr int metadataLockTimeoutMs = 3000;

juce::DynamicObject* packEntryFor (juce::var& metadata, const juce::String& key)
{
    // The property is read into a local var, which ensureObject may replace with a new object.
    // Storing it back is what ties that object to the tree; without it the caller would fill in an
    // entry that is dropped afterwards. The returned pointer stays valid while the tree holds the
    // entry.
    auto* packsObject = ensureChildObject (metadata, "packs");
    auto entry = packsObject->getProperty (key);
    ensureObject (entry);
    packsObject->setProperty (key, entry);
    return entry.getDynamicObject();
}

// Whether the entry under that key, as the file holds it now, marks a read-only pack: another
// instance (or the factory installer) may have marked it since this one's database was read.
bool isMarkedReadOnly (const juce::var& metadata, const juce::String& key)
{
    // A flag that is absent, along with a missing entry or a missing "packs" object, reads as void
    // and does not count as read-only. Only a flag that is present and false does.
    const auto& flag = metadata["packs"][juce::Identifier (key)]["isUserPack"];
    return ! flag.isVoid() && ! (bool) flag;
}

// Every key of the object that starts with the prefix.
juce::StringArray keysStartingWith (juce::DynamicObject& object, const juce::String& prefix)
{
    // The keys are gathered before anything is changed, because callers add and remove properties
    // of the same object while they go through the result.
    juce::StringArray keys;
    for (const auto& property : object.getProperties())
        if (property.name.toString().startsWith (prefix))
            keys.add (property.name.toString());
    return keys;
}

// Puts `value` under `newKey` where `oldKey` stood (at the end when it stood nowhere), so the
// file keeps its order; nothing stays under the old key, nor under an older entry of the new one.
void renameProperty (juce::DynamicObject& object, const juce::Identifier& oldKey, const juce::Identifier& newKey, const juce::var& value)
{
    // With A, B, C in the object, renaming B to D gives A, D, C; a D that stood there before is
    // dropped. The two keys are expected to differ: if they were equal, the entry would be skipped
    // in the loop and put at the end.
    juce::NamedValueSet renamed;
    bool placed = false;
    for (const auto& property : object.getProperties())
    {
        if (property.name == newKey)
            continue;
        if (property.name == oldKey)
        {
            renamed.set (newKey, value);
            placed = true;
        }
        else
        {
            renamed.set (property.name, property.value);
        }
    }
    if (! placed)
        renamed.set (newKey, value);
    object.getProperties() = std::move (renamed);
}

juce::String relativeKey (const juce::File& root, const juce::File& item, bool isFolder)
{
    // A folder "Bass" below the root gives "Bass/", a preset in it "Bass/Deep.tovo", and a file
    // directly in the root "./Loose.tovo". Since the key is relative and uses "/" throughout, it
    // still fits after the whole presets folder has moved. The closing slash of a pack key keeps
    // "Bass/" from being a prefix of anything in "Bass 2/".
    auto path = item.getRelativePathFrom (root).replaceCharacter ('\\', '/');
    if (isFolder && ! path.endsWithChar ('/'))
        path << "/";
    // Keys of the older form never hold a "/".
    if (! path.containsChar ('/'))
        path = "./" + path;
    return path;
}

bool isLegacyKey (const juce::String& key)
{
    return ! key.containsChar ('/');
}

const juce::String archiveExtension (".ztovo");
// An import keeps its work folder while a question about an existing pack is open, which can take
// as long as the user likes. A day leaves far more room than a staged copy needs.
constexpr juce::int64 workFolderLifetimeMs = 24 * 60 * 60 * 1000;
// A pack copy staged beside its target lives for one synchronous install; one left older than
// this was cut short (a crash, a kill), not slow. Another instance of the program may be in the
// middle of its own install, so fresh ones stay.
constexpr juce::int64 stagedPackLifetimeMs = 60 * 60 * 1000;

// Folders an install of this process has staged beside their targets and not yet settled.
// Several library instances may live in one process; none may clear another's.
class StagedFoldersInUse
{
public:
    explicit StagedFoldersInUse (std::initializer_list<juce::File> folders)
    {
        // Instances have to be made before the folders are, so that no other library of the
        // process finds a staged folder that is not registered yet.
        const juce::ScopedLock lock (guard());
        for (const auto& folder : folders)
            paths().add (folder.getFullPathName());
        mine = folders;
    }

    ~StagedFoldersInUse()
    {
        const juce::ScopedLock lock (guard());
        for (const auto& folder : mine)
            paths().removeString (folder.getFullPathName());
    }

    static bool contains (const juce::File& folder)
    {
        const juce::ScopedLock lock (guard());
        return paths().contains (folder.getFullPathName());
    }

private:
    // Both statics are made at first use and shared by all instances in the process. The lock
    // covers the list itself and says nothing about the folders on disk.
    static juce::CriticalSection& guard() { static juce::CriticalSection section; return section; }
    static juce::StringArray& paths() { static juce::StringArray list; return list; }

    std::vector<juce::File> mine;
};

// Adds the files (regular files below rootFolder) as "<rootName>/<path inside rootFolder>".
void addFolderToZipBuilder (juce::ZipFile::Builder& builder, const juce::File& rootFolder, const juce::String& rootName,
                            const std::vector<juce::File>& files)
{
    for (const auto& file : files)
    {
        // Entry names in a zip use "/" on each platform. Should the relative path lead out of the
        // root folder or be absolute, the bare file name is used, so that the entry still lies
        // below rootName.
        auto name = file.getRelativePathFrom (rootFolder).replaceCharacter ('\\', '/');
        if (name.startsWith ("../") || name.startsWithChar ('/'))
            name = file.getFileName();
        builder.addFile (file, 9, rootName + "/" + name);
    }
}

// A pack has one picture, whose kind may change. If a ".png" stayed behind after a ".jpg" was
// chosen, findThumbnailForPackName would go on showing the old one, so the other kinds are
// removed. The file given as keep is spared; by default it is empty and spares nothing.
void deletePackImages (const juce::File& thumbnails, const juce::String& safeName, const juce::File& keep = {})
{
    for (const auto& extension : imageExtensions)
        if (const auto file = childFile (thumbnails, safeName + extension); file != juce::File() && file != keep)
            file.deleteFile();
}
}

//==============================================================================
PresetManager::Options::Options()
    : pluginName ("Plugin"),
      vendor ("User"),
      presetExtension (".tovo"),
      initPresetName ("INIT")
{
}

// The members are copied one by one, so a member added to Options has to be added here as well, or
// copies will hold its default value.
PresetManager::Options::Options (const Options& other)
    : pluginName (other.pluginName),
      vendor (other.vendor),
      presetExtension (other.presetExtension),
      presetsFolder (other.presetsFolder),
      metadataFile (other.metadataFile),
      settingsFolder (other.settingsFolder),
      initPresetName (other.initPresetName),
      protectedPackNames (other.protectedPackNames),
      factoryPackOrder (other.factoryPackOrder),
      pluginVersion (other.pluginVersion)
{
}

//==============================================================================
PresetManager::PresetManager (Options o, std::function<juce::var()> getStateFunction, std::function<bool (const juce::var&)> applyStateFunction)
    : options (std::move (o)),
      getState (std::move (getStateFunction)),
      applyState (std::move (applyStateFunction))
{
    // The steps below build on each other: the settings folder is derived from the presets folder
    // and the metadata file from the settings folder. Here "tovo" becomes ".tovo", as the file
    // patterns and new file names simply append the extension.
    if (! options.presetExtension.startsWith ("."))
        options.presetExtension = "." + options.presetExtension;

    // The plugin name is made into one folder name first, so a "/" in it cannot add a level to the
    // path.
    if (options.presetsFolder == juce::File())
        options.presetsFolder = childFile (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory),
                                           sanitiseFileName (options.pluginName)).getChildFile ("Presets");

    if (options.settingsFolder == juce::File())
        options.settingsFolder = options.presetsFolder.getParentDirectory().getChildFile ("Settings");

    if (options.metadataFile == juce::File())
        options.metadataFile = options.settingsFolder.getChildFile (presetsFormat == 1 ? "preset_metadata.xml" : "preset_metadata.json");
}

PresetManager::~PresetManager()
{
    // Listeners still registered are forgotten; nothing is written or sent.
    listeners.clear();
}

// The order matters. The folders must exist before anything is read. Staged packs are settled
// before the scan, because a pack set aside by an interrupted install may return to its place and
// should be listed. The metadata is read before the check for old keys, and the scan comes last so
// that it sees the result of all this.
void PresetManager::initialise()
{
    options.presetsFolder.createDirectory();
    options.settingsFolder.createDirectory();
    options.settingsFolder.getChildFile ("thumbnails").createDirectory();
    getTemporaryOperationsFolder();
    removeStaleWorkFolders();
    settleStaleStagedPacks();
    loadMetadata();
    // A file of an older version is rewritten once in today's form; when that cannot be done
    // (another instance holds the library, a read-only folder) the keys are translated again
    // at every read.
    if (legacyKeysRead)
        editMetadata ([] (juce::var&) { return true; });
    reloadDatabase();
}

// The folder is returned whether or not it could be made; createWorkFolder tests it before putting
// anything inside.
juce::File PresetManager::getTemporaryOperationsFolder() const
{
    options.settingsFolder.createDirectory();
    const auto folder = options.settingsFolder.getChildFile ("tmp_op");
    folder.createDirectory();
    return folder;
}

//==============================================================================
void PresetManager::addListener (Listener* listener)
{
    // Null and repeated registrations are ignored, so a listener is called once per notification
    // and one removal is enough. The manager does not own its listeners: each has to be removed
    // before it is destroyed.
    if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void PresetManager::removeListener (Listener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void PresetManager::setDirty (bool isDirtyNow)
{
    // Listeners hear of changes only; setting the same value again is silent, which also ends a
    // loop in which a listener sets the flag it was just told about.
    if (isDirtyNow == dirty)
        return;
    dirty = isDirtyNow;
    notifyDirtyChanged();
}

void PresetManager::callListeners (const std::function<void (Listener&)>& call)
{
    // A listener may add or remove listeners while it is called: one removed is not called
    // afterwards, one added waits for the next notification.
    const auto registered = listeners;
    for (auto* listener : registered)
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            call (*listener);
}

void PresetManager::notifyDatabaseChanged()
{
    callListeners ([] (Listener& l) { l.presetDatabaseChanged(); });
}

void PresetManager::notifyDirtyChanged()
{
    // The member is read for each listener: one listener's change reaches those after it.
    callListeners ([this] (Listener& l) { l.presetDirtyStateChanged (dirty); });
}

void PresetManager::notifyCurrentPresetChanged()
{
    // Once a preset is current again, the place remembered for a lost one has served its purpose.
    // When the current preset was lost the pointer is null here, and the remembered order has to
    // survive for the arrows.
    if (currentPreset != nullptr)
        forgetFormerPlace();
    callListeners ([this] (Listener& l) { l.currentPresetChanged (currentPreset); });
}

//==============================================================================
juce::String PresetManager::packKey (const juce::File& packFolder) const
{
    return relativeKey (options.presetsFolder, packFolder, true);
}

juce::String PresetManager::presetKey (const juce::File& presetFile) const
{
    return relativeKey (options.presetsFolder, presetFile, false);
}

juce::String PresetManager::legacyMetadataKey (const juce::File& item)
{
    // The key is a hash of the full path, so it changes when the library moves and cannot be
    // turned back into a path. That is why migrateLegacyKeys hashes what is on disk and looks for
    // matches.
    return juce::String::toHexString (item.getFullPathName().hashCode64());
}

// Returns true only when at least one key was moved. Old keys that match nothing on disk stay in
// the tree, as their pack may come back, but they do not make initialise rewrite the file at each
// start.
bool PresetManager::migrateLegacyKeys (juce::var& tree) const
{
    auto* packsObject = ensureChildObject (tree, "packs");
    auto* presetsObject = ensureChildObject (tree, "presets");

    const auto legacyKeysOf = [] (juce::DynamicObject& object)
    {
        juce::StringArray keys;
        for (const auto& property : object.getProperties())
            if (isLegacyKey (property.name.toString()))
                keys.add (property.name.toString());
        return keys;
    };
    // The keys are collected up front because the moves below change the very objects they come
    // from.
    const auto legacyPacks = legacyKeysOf (*packsObject);
    const auto legacyPresets = legacyKeysOf (*presetsObject);
    if (legacyPacks.isEmpty() && legacyPresets.isEmpty())
        return false;

    // The old keys of what is on disk now, found the way the scan finds it.
    std::map<juce::String, juce::String> packKeys, presetKeys;
    const auto pattern = "*" + options.presetExtension;
    for (const auto& folder : options.presetsFolder.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::yes))
    {
        packKeys[legacyMetadataKey (folder)] = packKey (folder);
        // When only pack keys are old there is nothing to match files against, so the folders need
        // not be listed.
        if (legacyPresets.isEmpty())
            continue;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, pattern, juce::File::FollowSymlinks::yes))
            presetKeys[legacyMetadataKey (file)] = presetKey (file);
    }
    if (const auto init = findInitPresetFile(); init != juce::File())
        presetKeys[legacyMetadataKey (init)] = presetKey (init);

    bool changed = false;
    const auto move = [&changed] (juce::DynamicObject& object, const juce::StringArray& oldKeys, const std::map<juce::String, juce::String>& newKeys)
    {
        for (const auto& oldKey : oldKeys)
        {
            const auto found = newKeys.find (oldKey);
            if (found == newKeys.end())
                continue;
            // An entry already stored under the new key is the more recent one and wins; the old
            // value is then dropped with its key.
            if (! object.hasProperty (found->second))
                object.setProperty (found->second, object.getProperty (oldKey));
            object.removeProperty (oldKey);
            changed = true;
        }
    };
    move (*packsObject, legacyPacks, packKeys);
    move (*presetsObject, legacyPresets, presetKeys);
    return changed;
}

// Reads without taking the lock, which is enough for display; edits read the file again under it.
// Whatever the file held, the tree ends up as an object with "packs" and "presets" objects, so
// later lookups need no special case for a missing or unreadable file.
void PresetManager::loadMetadata()
{
    metadata = parseFormattedVarFile (options.metadataFile, metadataFileLimits);
    ensureChildObject (metadata, "packs");
    ensureChildObject (metadata, "presets");
    legacyKeysRead = migrateLegacyKeys (metadata);
}

juce::File PresetManager::lockFile() const
{
    // "preset_metadata.json" is locked through ".preset_metadata.json.lock" beside it. The lock
    // needs a file of its own because an edit may move the metadata file aside, and instances
    // sharing one metadata file arrive at the same lock name.
    return childFile (options.metadataFile.getParentDirectory(), "." + options.metadataFile.getFileName() + ".lock");
}

// The callback receives the tree as just read under the lock, changes it in place and returns true
// to have it written. On false nothing is written. Changes a callback makes on disk are not undone
// here when a later step fails: a caller that moves or creates things has to put them back when
// this returns false, as renamePack and createPack do.
bool PresetManager::editMetadata (const std::function<bool (juce::var&)>& edit)
{
    const auto file = options.metadataFile;
    lastRefusal = EditRefusal::none;
    const auto fail = [this]
    {
        // A more exact reason set before the call, such as full, is kept.
        if (lastRefusal == EditRefusal::none)
            lastRefusal = EditRefusal::notWritten;
        // The member may already hold the edit that failed. Reading the file again keeps memory
        // from showing flags and tags that were not stored.
        loadMetadata();
        return false;
    };

    if (file == juce::File() || ! file.getParentDirectory().createDirectory().wasOk())
        return false;

    // Held until the function returns, so reading, editing and writing form one step as seen by
    // other instances that take the same lock.
    const LibraryLock lock (lockFile(), metadataLockTimeoutMs);
    if (! lock.isLocked())
        return fail();

    // What another instance wrote since this one last read the file is the base of the edit.
    using ReadProblem = GuardedFile::ReadProblem;
    auto problem = ReadProblem::none;
    auto fresh = parseFormattedVarFile (file, metadataFileLimits, &problem);

    // A file that could not be read at all (permissions, a disk error, something else in its
    // place) may hold every tag and factory flag intact: an edit written over it would lose them.
    if (problem == ReadProblem::notARegularFile || problem == ReadProblem::readError)
        return fail();

    // A missing file is a normal first start. Anything else that did not give an object counts as
    // damaged and is set aside further down before a new file is written.
    const bool damaged = fresh.getDynamicObject() == nullptr && problem != ReadProblem::missing;
    // The member takes the fresh tree before the callback runs, because helpers called from
    // callbacks work on the member: assignNextGenericThumbnailToPack has to change the same tree
    // that packEntryFor was given.
    metadata = fresh;
    ensureChildObject (metadata, "packs");
    ensureChildObject (metadata, "presets");
    // The file may still hold old keys, for instance when the rewrite at start was refused.
    // Without this, a callback looking for a new key would miss the existing entry and begin an
    // empty one.
    migrateLegacyKeys (metadata);

    if (! edit (metadata))
        return fail();

    // Every instance reads the file with the same caps: one written beyond them would read as
    // damaged next time, and its tags and factory flags would be lost with it.
    const auto text = formatVarText (metadata);
    // The finished text is read back with the limits used for loading, and a void result means
    // that it would be refused. The old file is still untouched at this point.
    if (parseFormattedVarBytes (text.toRawUTF8(), text.getNumBytesAsUTF8(), metadataFileLimits).isVoid())
    {
        lastRefusal = EditRefusal::full;
        return fail();
    }

    if (damaged)
    {
        // Tags, hidden packs and factory flags in a damaged file stay recoverable.
        auto aside = file.getSiblingFile (file.getFileName() + ".unreadable-"
                                          + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S"));
        // The name is exact to the second, so two damaged files within one second would collide;
        // the second one gets a further number.
        if (aside.exists())
            aside = aside.getNonexistentSibling (false);
        // If the damaged file cannot be moved, the edit is given up rather than written over it.
        if (! file.moveFileTo (aside))
            return fail();
    }

    if (! GuardedFile::writeAtomically (file, text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return fail();
    return true;
}

//==============================================================================
juce::File PresetManager::findInitPresetFile() const
{
    const auto& settings = options.settingsFolder;
    const auto& init = options.initPresetName;
    const auto safe = sanitiseFileName (init);
    const auto& extension = options.presetExtension;

    // With the name "INIT" and the extension ".tovo" the places tried are INIT, INIT.tovo and then
    // INIT/INIT.tovo in the settings folder. The raw name comes before its sanitised form; where
    // the two are equal the second look simply repeats the first. A folder named INIT is passed
    // over by the first candidate, since only regular files count.
    const juce::File candidates[] {
        childFile (settings, init),
        withExtension (childFile (settings, init), extension),
        childFile (settings, safe),
        withExtension (childFile (settings, safe), extension),
        childFile (childFile (settings, init), safe + extension),
        childFile (childFile (settings, safe), safe + extension),
    };

    for (const auto& candidate : candidates)
        if (candidate != juce::File() && candidate.existsAsFile())
            return candidate;

    // No file has the expected name, so the first preset inside an INIT folder stands in for it.
    for (const auto& folder : { childFile (settings, init), childFile (settings, safe) })
    {
        if (folder == juce::File() || ! folder.isDirectory())
            continue;

        auto files = folder.findChildFiles (juce::File::findFiles, false, "*" + extension);
        // A directory listing has no promised order; sorting by exact name makes the same file win
        // each time.
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                   { return a.getFileName().compare (b.getFileName()) < 0; });
        if (! files.isEmpty())
            return files.getFirst();
    }

    return {};
}

void PresetManager::reloadDatabase()
{
    // The conditional yields a copy of the file, which matters because the entry it comes from is
    // destroyed during the rescan.
    rescanFollowing (currentPreset != nullptr ? currentPreset->file : juce::File());
}

void PresetManager::rescanFollowing (const juce::File& currentFile)
{
    // Pointers into the old database die here; the current preset follows `currentFile`. Should
    // that be gone, the order it stood in is kept, so the arrows still step from its place.
    std::vector<juce::File> order;
    int currentIndex = -1;
    // The files are noted in listing order before packs.clear() frees the entries. Files stay
    // meaningful after the scan, whereas pointers would not. With nothing current the order stays
    // empty and an earlier remembered place is left alone.
    if (currentPreset != nullptr)
        for (const auto& pack : packs)
            for (const auto& preset : pack.presets)
            {
                if (&preset == currentPreset)
                    currentIndex = (int) order.size();
                order.push_back (preset.file);
            }

    loadMetadata();
    packs.clear();
    currentPreset = nullptr;

    options.presetsFolder.createDirectory();
    const auto pattern = "*" + options.presetExtension;

    if (options.initPresetName.trim().isNotEmpty())
    {
        if (const auto file = findInitPresetFile(); file != juce::File())
        {
            // The index 0 is provisional, as is the index given to each pack below; both are
            // replaced after the sort. A file whose header is refused makes no INIT pack.
            if (auto header = readPresetHeader (file, 0))
            {
                PackInfo pack;
                pack.name = options.initPresetName;
                pack.folder = file.getParentDirectory();
                pack.isUserPack = false;
                pack.isActive = true;
                // The shown name is the configured one, whatever the file says, because
                // isProtectedPreset and getAdjacentPreset recognise the preset by that name.
                header->name = options.initPresetName;
                pack.presets.push_back (std::move (*header));
                packs.push_back (std::move (pack));
            }
        }
    }

    const auto packEntries = metadata["packs"];

    // The tags by key, looked up by text: a juce::Identifier per preset key would put every key
    // into JUCE's global name pool, one sorted insertion each.
    std::unordered_map<juce::String, PresetColourTag, StringHash> tags;
    if (auto* entries = metadata["presets"].getDynamicObject())
        for (const auto& property : entries->getProperties())
            tags[property.name.toString()] = colourTagFromString (readStringProperty (property.value, "colourTag", "grey"));

    for (const auto& folder : options.presetsFolder.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::yes))
    {
        if (isFolderNameTheScanSkips (folder.getFileName()))
            continue;

        PackInfo pack;
        pack.name = folder.getFileName();
        pack.folder = folder;

        // A pack without an entry, or with a flag missing, keeps the defaults of PackInfo. A
        // folder the user dropped in by hand is therefore listed without having been registered.
        if (const auto entry = packEntries[juce::Identifier (packKey (folder))]; entry.getDynamicObject() != nullptr)
        {
            if (const auto& flag = entry["isUserPack"]; ! flag.isVoid())
                pack.isUserPack = (bool) flag;
            if (const auto& flag = entry["isActive"]; ! flag.isVoid())
                pack.isActive = (bool) flag;
        }

        // Applied after the metadata, so a protected name stays read-only even when the file marks
        // the pack as the user's.
        if (indexOfPackNameIgnoreCase (options.protectedPackNames, pack.name) >= 0)
            pack.isUserPack = false;

        // The pack's own picture comes first; the generic one assigned in the metadata is used
        // only when there is none.
        pack.thumbnail = findThumbnailForPackName (pack.name);
        if (! pack.thumbnail.existsAsFile())
            pack.thumbnail = findGenericThumbnailForPack (folder);

        const int packIndex = (int) packs.size();
        // A preset's key is its pack's key and its file name: made once per pack, not walked
        // out of two paths per file.
        const auto keyPrefix = packKey (folder);
        for (const auto& listed : GuardedFile::listRegularFiles (folder, pattern))
        {
            if (auto header = untaggedPresetHeader (options, listed.file, packIndex, PresetHeaders::read (listed)))
            {
                // The key built here must equal what presetKey gives for the same file, or the tag
                // is not found. relativeKey turns each backslash into "/", also one that is part
                // of a file name, so the same is done here.
                if (const auto tag = tags.find (keyPrefix + listed.file.getFileName().replaceCharacter ('\\', '/')); tag != tags.end())
                    header->colourTag = tag->second;
                pack.presets.push_back (std::move (*header));
            }
        }

        // Names equal but for case are ordered by their exact text, so lists do not shuffle.
        std::sort (pack.presets.begin(), pack.presets.end(), [] (const PresetInfo& a, const PresetInfo& b)
        {
            if (const int folded = a.name.compareIgnoreCase (b.name); folded != 0)
                return folded < 0;
            return a.name.compare (b.name) < 0;
        });

        packs.push_back (std::move (pack));
    }

    // The sort rules are tried in this order: the INIT pack, then the factory order, then natural
    // name order, then the full path. The path settles folders whose names compare as equal, so
    // the list does not change between scans.
    const auto init = options.initPresetName.trim();
    std::sort (packs.begin(), packs.end(), [this, &init] (const PackInfo& a, const PackInfo& b)
    {
        if (init.isNotEmpty())
        {
            const bool aInit = a.name.equalsIgnoreCase (init);
            const bool bInit = b.name.equalsIgnoreCase (init);
            if (aInit != bInit)
                return aInit;
        }

        const int ia = indexOfPackNameIgnoreCase (options.factoryPackOrder, a.name);
        const int ib = indexOfPackNameIgnoreCase (options.factoryPackOrder, b.name);
        // Two packs outside the factory order both have the index -1 and so are equal here, which
        // sends them to the comparison by name.
        if (ia == ib)
        {
            if (const int byName = compareNamesNaturally (a.name, b.name); byName != 0)
                return byName < 0;
            return a.folder.getFullPathName().compare (b.folder.getFullPathName()) < 0;
        }
        // Exactly one may be -1 at this point. With the order Keys, Bass, a pack "Keys" has 0 and
        // a user pack -1: ib < 0 is true and Keys comes first. Between Keys (0) and Bass (1) the
        // last line decides.
        if (ia < 0 || ib < 0)
            return ib < 0;
        return ia < ib;
    });

    // isProtectedPreset finds a preset's pack through this index, so it has to match the sorted
    // order.
    for (size_t i = 0; i < packs.size(); ++i)
        for (auto& preset : packs[i].presets)
            preset.packIndex = (int) i;

    bool currentLost = false;
    if (currentFile != juce::File())
    {
        // The pointer is taken only now, when the packs have reached their final places.
        currentPreset = findPresetByFile (currentFile);
        currentLost = currentPreset == nullptr;
        if (currentLost && currentIndex >= 0)
        {
            formerOrder = std::move (order);
            formerIndex = currentIndex;
        }
    }

    // Sent before the current preset is reported as lost, so listeners have the new list when they
    // hear of it. A listener may start another rescan from here, so no pointer into the packs is
    // used after this call.
    notifyDatabaseChanged();

    // Whoever shows the current preset must not keep showing one that is no longer there.
    if (currentLost)
        notifyCurrentPresetChanged();
}

std::optional<PresetInfo> PresetManager::readPresetHeader (const juce::File& file, int packIndex) const
{
    auto info = untaggedPresetHeader (options, file, packIndex, PresetHeaders::read (file));
    if (info.has_value())
        info->colourTag = colourTagOf (metadata, presetKey (file));
    return info;
}

juce::File PresetManager::findThumbnailForPackName (const juce::String& packName) const
{
    // Pictures are stored under the sanitised pack name, so the lookup has to sanitise it the same
    // way.
    const auto thumbnails = options.settingsFolder.getChildFile ("thumbnails");
    const auto safe = sanitiseFileName (packName);
    for (const auto& extension : imageExtensions)
        if (const auto file = childFile (thumbnails, safe + extension); file != juce::File() && file.existsAsFile())
            return file;
    return {};
}

juce::File PresetManager::findGenericThumbnailForPack (const juce::File& packFolder) const
{
    const auto name = readStringProperty (metadata["packs"][juce::Identifier (packKey (packFolder))], "genericThumbnail", {});
    if (name.isEmpty())
        return {};

    // The name comes from the metadata file: it may only name a file of the "generic" folder.
    const auto file = childFile (options.settingsFolder.getChildFile ("generic"), name);
    if (file != juce::File() && file.existsAsFile() && isImageFile (file))
        return file;
    return {};
}

std::vector<juce::File> PresetManager::getGenericThumbnailFiles() const
{
    std::vector<juce::File> files;
    const auto folder = options.settingsFolder.getChildFile ("generic");
    if (! folder.isDirectory())
        return files;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (isImageFile (file))
            files.push_back (file);

    // The stored index of the next generic picture counts positions in this list, so the order
    // must be the same on each call.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        if (const int folded = a.getFileName().compareIgnoreCase (b.getFileName()); folded != 0)
            return folded < 0;
        return a.getFileName().compare (b.getFileName()) < 0;
    });
    return files;
}

void PresetManager::assignNextGenericThumbnailToPack (const juce::File& packFolder)
{
    const auto files = getGenericThumbnailFiles();
    if (files.empty())
        return;

    // The pictures are handed out in turn. With 3 files and a stored index of 2, the pack gets the
    // third file and the index becomes (2 + 1) % 3 = 0. A stored value that gives no number starts
    // again at the first.
    const int n = (int) files.size();
    int i = 0;
    if (const auto& next = metadata["nextGenericThumbnailIndex"]; ! next.isVoid())
        i = JsonReader::clampedNumber (next, 0, n - 1).value_or (0);

    // The member tree is changed and nothing is written here, so this has to run inside an
    // editMetadata callback for the choice to be kept.
    auto* packsObject = ensureChildObject (metadata, "packs");
    const juce::Identifier key (packKey (packFolder));
    auto entry = packsObject->getProperty (key);
    ensureObject (entry);
    entry.getDynamicObject()->setProperty ("genericThumbnail", files[(size_t) i].getFileName());
    packsObject->setProperty (key, entry);

    ensureObject (metadata)->setProperty ("nextGenericThumbnailIndex", (i + 1) % n);
}

//==============================================================================
juce::var PresetManager::createPresetObject (const juce::String& name) const
{
    auto* object = new juce::DynamicObject();
    // The var takes a reference to the new object at once, so the object is released even if a
    // later step, such as the host's getState function, throws.
    const juce::var result (object);
    object->setProperty ("name", name);
    object->setProperty ("plugin", options.pluginName);
    if (options.pluginVersion.isNotEmpty())
        object->setProperty ("plugin_version", options.pluginVersion);
    object->setProperty ("vendor", options.vendor);
    // Each call makes a new id, so saving over a preset changes its id. A selection stored before
    // that is still found by restoreSelection through the file path.
    object->setProperty ("preset_id", juce::Uuid().toString());
    object->setProperty ("format_version", 1);
    object->setProperty ("state", getState());
    return result;
}

const PresetInfo* PresetManager::findPresetByFile (const juce::File& file) const
{
    for (const auto& pack : packs)
        for (const auto& preset : pack.presets)
            if (preset.file == file)
                return &preset;
    return nullptr;
}

// An address outside the packs is not read at all; the lookup then goes by file. The address
// matters when it is still good, as it names the very entry the user picked.
const PresetInfo* PresetManager::entryAt (const PresetInfo* address, const juce::File& file) const
{
    // A caller's own copy of an entry must never become the current preset: only an address
    // inside the database is kept, and only while it still holds that file.
    for (const auto& pack : packs)
        if (pointsInto (pack.presets, address))
            return address->file == file ? address : findPresetByFile (file);
    return findPresetByFile (file);
}

// Nothing of the manager changes until the file has been read and applyState has accepted its
// state; a failure before that leaves the current preset and the dirty flag as they were.
bool PresetManager::loadPresetFromFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    const auto content = parseFormattedVarFile (file, presetFileLimits);
    if (content.isVoid())
        return false;

    // Content that is not an object, or that has no "state" member, is handed over whole as the
    // state.
    auto state = content.getDynamicObject() != nullptr ? content["state"] : juce::var();
    if (state.isVoid())
        state = content;

    if (! applyState (state))
        return false;

    // Null for a file outside the library: the state is loaded, but no listed preset becomes
    // current.
    currentPreset = findPresetByFile (file);

    // Cleared after applyState, because applying a state may itself mark the plugin as changed.
    if (dirty)
    {
        dirty = false;
        notifyDirtyChanged();
    }

    notifyCurrentPresetChanged();
    return true;
}

bool PresetManager::loadEntry (const PresetInfo* entry, const juce::File& file)
{
    // Listeners may rescan during the load; the entry is found again afterwards.
    if (! loadPresetFromFile (file))
        return false;

    currentPreset = entryAt (entry, file);
    notifyCurrentPresetChanged();
    return true;
}

bool PresetManager::loadPreset (const PresetInfo& preset)
{
    // The file is copied because the preset may be an entry of the database, and a listener that
    // rescans during the load would destroy it while its file is still needed.
    return loadEntry (&preset, juce::File (preset.file));
}

// The result holds pointers into the database in display order. They end with the next rescan, so
// callers use them at once or keep the files instead.
FilteredPresetList PresetManager::getFilteredPresets (const PresetFilter& filter) const
{
    FilteredPresetList result;
    const auto text = filter.searchText.trim().toLowerCase();

    for (const auto& pack : packs)
    {
        if ((filter.onlyActivePacks && ! pack.isActive) || isPackNameTheBrowserHides (pack.name))
            continue;

        for (const auto& preset : pack.presets)
        {
            if (filter.colourTag.has_value() && preset.colourTag != *filter.colourTag)
                continue;
            // Name and pack are searched as one text. For "Deep" in the pack "Bass" that is "deep
            // bass": "ep ba" finds it, while "bass deep" does not.
            if (text.isNotEmpty() && ! (preset.name + " " + pack.name).toLowerCase().contains (text))
                continue;
            result.presets.push_back (&preset);
        }
    }

    return result;
}

// Selects without loading anything, for a host that has already restored the state itself. The id
// is tried first and then the path, which finds a preset whose id has changed. The dirty flag is
// left alone.
void PresetManager::restoreSelection (const juce::String& presetId, const juce::String& filePath, const juce::String& name)
{
    forgetFormerPlace();
    currentPreset = nullptr;

    if (presetId.isNotEmpty())
    {
        for (const auto& pack : packs)
        {
            for (const auto& preset : pack.presets)
            {
                if (preset.presetId == presetId)
                {
                    currentPreset = &preset;
                    break;
                }
            }
        }
    }

    if (currentPreset == nullptr && filePath.isNotEmpty())
        for (const auto& pack : packs)
            for (const auto& preset : pack.presets)
                if (preset.file.getFullPathName() == filePath)
                    currentPreset = &preset;

    // The name is used only when neither an id nor a path was given. If either was given and not
    // found, the preset is gone, and one that merely shares its name would be the wrong one.
    if (currentPreset == nullptr && presetId.isEmpty() && filePath.isEmpty() && name.isNotEmpty())
    {
        const PresetInfo* match = nullptr;
        int matches = 0;
        for (const auto& pack : packs)
            for (const auto& preset : pack.presets)
                if (preset.name == name && ++matches == 1)
                    match = &preset;
        // With two presets named "Lead" there is no telling which was meant, so none is selected.
        if (matches == 1)
            currentPreset = match;
    }

    notifyCurrentPresetChanged();
}

const PresetInfo* PresetManager::getAdjacentPreset (bool next, const PresetFilter& filter) const
{
    const auto list = getFilteredPresets (filter).presets;
    const int n = (int) list.size();
    if (n == 0)
        return nullptr;

    int index = -1;
    if (currentPreset != nullptr)
    {
        for (int i = 0; i < n; ++i)
        {
            // The file is compared as well as the address, so another entry for the same file
            // still counts as the current position.
            if (list[(size_t) i] == currentPreset || list[(size_t) i]->file == currentPreset->file)
            {
                index = i;
                break;
            }
        }
    }

    const int step = next ? 1 : -1;
    // Adding n keeps the sum from going negative. With 5 presets, stepping back from 0 gives (0 -
    // 1 + 5) % 5 = 4, and stepping on from 4 gives 10 % 5 = 0.
    if (index >= 0)
        return list[(size_t) ((index + step + n) % n)];

    // Reached also when a current preset exists but the filter hides it; the remembered place is
    // used only when nothing is current.
    if (currentPreset == nullptr && formerIndex >= 0)
        if (const auto* neighbour = formerNeighbour (list, step))
            return neighbour;

    // With nothing current, the INIT preset at the top counts as where the user stands.
    if (list.front()->name.equalsIgnoreCase (options.initPresetName))
        return list[(size_t) ((step + n) % n)];
    // Without any place to start from, both directions begin at the first preset of the list.
    return list.front();
}

const PresetInfo* PresetManager::formerNeighbour (const std::vector<const PresetInfo*>& list, int step) const
{
    // Keyed by full path, so each step through the former order costs one lookup instead of a walk
    // through the list.
    std::unordered_map<juce::String, const PresetInfo*> listed;
    listed.reserve (list.size());
    for (const auto* preset : list)
        listed.emplace (preset->file.getFullPathName(), preset);

    // The nearest file in the former order, in the direction of the step, that is listed now.
    const int n = (int) formerOrder.size();
    // The distance stops short of n, since n steps would lead back to the lost preset itself.
    for (int distance = 1; distance < n; ++distance)
    {
        // The remainder of a negative number is negative in C++, hence the second + n and % n.
        // With 4 files, index 0 and a step of -1, distance 1 gives -1 % 4 = -1, then 3 % 4 = 3:
        // the last file.
        const auto& file = formerOrder[(size_t) (((formerIndex + step * distance) % n + n) % n)];
        if (const auto found = listed.find (file.getFullPathName()); found != listed.end())
            return found->second;
    }
    return nullptr;
}

bool PresetManager::loadPreviousPreset (const PresetFilter& filter)
{
    const auto* target = getAdjacentPreset (false, filter);
    return target != nullptr && loadEntry (target, juce::File (target->file));
}

bool PresetManager::loadNextPreset (const PresetFilter& filter)
{
    const auto* target = getAdjacentPreset (true, filter);
    return target != nullptr && loadEntry (target, juce::File (target->file));
}

bool PresetManager::loadRandomPreset (const PresetFilter& filter)
{
    const auto list = getFilteredPresets (filter).presets;
    if (list.empty())
        return false;
    // nextInt gives 0 to size - 1, and the list is known not to be empty here. The current preset
    // is not excluded and may be drawn again.
    const auto* target = list[(size_t) juce::Random::getSystemRandom().nextInt ((int) list.size())];
    return loadEntry (target, juce::File (target->file));
}

// A pack is read-only for any one of three reasons: its flag, its presence in the protected names,
// or its having the INIT name. The names are checked here as well as in the scan, so a PackInfo
// built by a caller is judged the same way.
bool PresetManager::isProtectedPack (const PackInfo& pack) const
{
    if (! pack.isUserPack)
        return true;
    if (indexOfPackNameIgnoreCase (options.protectedPackNames, pack.name) >= 0)
        return true;
    return pack.name.equalsIgnoreCase (options.initPresetName);
}

bool PresetManager::isProtectedPreset (const PresetInfo& preset) const
{
    if (preset.name.equalsIgnoreCase (options.initPresetName))
        return true;
    if (preset.packIndex >= 0 && preset.packIndex < (int) packs.size())
        return isProtectedPack (packs[(size_t) preset.packIndex]);
    // A preset that belongs to no known pack is treated as read-only, so a stale or missing index
    // refuses an edit instead of allowing it.
    return true;
}

juce::File PresetManager::presetFileInPack (const juce::String& name, const PackInfo& pack) const
{
    // Only the file name is sanitised. "Lead/1" is written as "Lead_1.tovo", while savePreset
    // stores "Lead/1" inside the file.
    return childFile (pack.folder, sanitiseFileName (name) + options.presetExtension);
}

bool PresetManager::presetExistsInPack (const juce::String& name, const PackInfo& pack) const
{
    const auto file = presetFileInPack (name, pack);
    return file != juce::File() && file.existsAsFile();
}

bool PresetManager::savePreset (const juce::String& name, const PackInfo& pack, bool overwrite)
{
    if (isProtectedPack (pack))
        return false;
    return savePresetAs (name, presetFileInPack (name, pack), overwrite);
}

bool PresetManager::savePresetAs (const juce::String& name, const juce::File& fileToWrite, bool overwrite)
{
    // The caller's file may be an entry of the database, which the rescan below replaces.
    const juce::File file (fileToWrite);
    if (file == juce::File())
        return false;

    // A preset under the INIT name would be read-only, and so undeletable, for good.
    if (options.initPresetName.isNotEmpty() && name.equalsIgnoreCase (options.initPresetName))
        return false;

    // savePreset has checked its pack already, but this method can also be given a file directly.
    // Looking for the file below each read-only pack closes that way in, at whatever depth the
    // file lies.
    for (const auto& pack : packs)
        if ((file.isAChildOf (pack.folder)) && isProtectedPack (pack))
            return false;

    file.getParentDirectory().createDirectory();
    const auto object = createPresetObject (name);

    if (file.existsAsFile() && ! overwrite)
        return false;

    if (! writeFormattedVarFile (file, object))
        return false;

    reloadDatabase();

    // The file is listed only if it lies where the scan looks and has the preset extension.
    // Otherwise it has been written and true is returned, but the current preset and the dirty
    // flag stay unchanged.
    if (const auto* entry = findPresetByFile (file))
    {
        currentPreset = entry;
        if (dirty)
        {
            dirty = false;
            notifyDirtyChanged();
        }
        notifyCurrentPresetChanged();
    }

    return true;
}

//==============================================================================
bool PresetManager::createPack (const juce::String& name)
{
    const auto safe = sanitiseFileName (name);
    if (isReservedPackName (safe, options.initPresetName))
        return false;

    const auto folder = childFile (options.presetsFolder, safe);
    if (folder == juce::File())
        return false;

    // Noted before createDirectory, which also succeeds for a folder that is already there. The
    // answer decides later whether a failure may remove the folder and whether the pack gets a
    // generic picture.
    const bool existed = folder.isDirectory();
    if (! folder.createDirectory().wasOk() || ! folder.isDirectory())
        return false;

    const auto key = packKey (folder);
    const bool written = editMetadata ([this, &folder, &key, existed] (juce::var& tree)
    {
        auto* entry = packEntryFor (tree, key);
        // Naming an existing factory pack must not turn it into a user pack.
        const auto& userFlag = entry->getProperty ("isUserPack");
        if (! existed || userFlag.isVoid() || (bool) userFlag)
            entry->setProperty ("isUserPack", true);
        // Naming a hidden pack again therefore shows it again.
        entry->setProperty ("isActive", true);
        if (! existed)
            assignNextGenericThumbnailToPack (folder);
        return true;
    });

    // Only a folder made by this call is taken back. An existing one may hold presets and stays
    // even when its entry could not be written.
    if (! written && ! existed)
        folder.deleteFile();

    reloadDatabase();
    return written;
}

bool PresetManager::renamePack (const PackInfo& pack, const juce::String& newName)
{
    if (isProtectedPack (pack))
        return false;

    const auto safe = sanitiseFileName (newName);
    if (isReservedPackName (safe, options.initPresetName))
        return false;

    // The pack may be an entry of the database, so its folder and name are copied before the
    // rescan at the end replaces it.
    const juce::File oldFolder (pack.folder);
    const auto oldName = pack.name;
    const auto target = childFile (oldFolder.getParentDirectory(), safe);
    // The target must be free, which includes a link that leads nowhere. On a file system that
    // ignores case, a change of case alone counts as taken.
    if (target == juce::File() || existsNoFollow (target) || ! existsNoFollow (oldFolder))
        return false;

    const auto thumbnails = options.settingsFolder.getChildFile ("thumbnails");
    const auto oldKey = packKey (oldFolder), newKey = packKey (target);

    // These live outside the callback because the write can still fail after the callback has
    // moved things; they tell the code below what to put back.
    bool moved = false, imageMoved = false;
    juce::File oldImage, newImage;
    const bool written = editMetadata ([&] (juce::var& tree)
    {
        // Under the library lock: another instance cannot take the name in between, nor mark
        // the pack read-only after this check.
        if (isMarkedReadOnly (tree, oldKey) || ! renameWithoutReplacing (oldFolder, target))
            return false;
        moved = true;

        oldImage = findThumbnailForPackName (oldName);
        if (oldImage != juce::File())
        {
            newImage = childFile (thumbnails, safe + oldImage.getFileExtension().toLowerCase());
            if (newImage != juce::File())
            {
                // Leftover pictures under the new name would otherwise compete with the one being
                // moved. The old image is spared because both pack names can lead to the same
                // sanitised name.
                deletePackImages (thumbnails, safe, oldImage);
                imageMoved = renameReplacing (oldImage, newImage);
            }
        }

        // The entry (flags, pictures, whatever else it holds) moves to the new key with the new
        // picture; nothing stays under the old one, which a later pack of that name would inherit.
        auto* packsObject = ensureChildObject (tree, "packs");
        const auto oldEntry = packsObject->getProperty (oldKey);
        const auto newEntry = oldEntry.getDynamicObject() != nullptr ? oldEntry.getDynamicObject()->clone()
                                                                     : juce::DynamicObject::Ptr (new juce::DynamicObject());
        // When the picture could not be renamed, the entry goes on pointing to the file that does
        // exist.
        if (oldImage != juce::File())
            newEntry->setProperty ("thumbnail", (imageMoved ? newImage : oldImage).getFullPathName());
        renameProperty (*packsObject, oldKey, newKey, juce::var (newEntry.get()));

        // Colour tags of every preset below the folder, listed or not, follow it.
        auto* presetsObject = ensureChildObject (tree, "presets");
        for (const auto& key : keysStartingWith (*presetsObject, oldKey))
        {
            // Renaming Bass to Low turns "Bass/Deep.tovo" into "Low/" + "Deep.tovo". As the old
            // key ends in "/", tags in "Bass 2/" are not touched.
            presetsObject->setProperty (newKey + key.substring (oldKey.length()), presetsObject->getProperty (key));
            presetsObject->removeProperty (key);
        }
        return true;
    });

    if (! written && moved)
    {
        // The tags could not follow: the pack goes back to where they are.
        if (imageMoved)
            renameWithoutReplacing (newImage, oldImage);
        renameWithoutReplacing (target, oldFolder);
    }

    // A current preset of the pack is current at its new place.
    auto currentFile = currentPreset != nullptr ? currentPreset->file : juce::File();
    // A current "Bass/Deep.tovo" is followed to "Low/Deep.tovo". If the rename failed, the old
    // path is used, as the folder has been put back there.
    if (written && currentFile.isAChildOf (oldFolder))
        currentFile = target.getChildFile (currentFile.getRelativePathFrom (oldFolder));
    rescanFollowing (currentFile);
    return written;
}

bool PresetManager::deletePack (const PackInfo& pack)
{
    if (isProtectedPack (pack))
        return false;

    const juce::File folder (pack.folder);
    const auto name = pack.name;
    const auto key = packKey (folder);
    const auto thumbnails = options.settingsFolder.getChildFile ("thumbnails");

    // The folder goes first: if it cannot be deleted, the callback refuses and the tags and flags
    // stay in the file. A folder that is already gone passes the test, so the entry of a vanished
    // pack can still be cleared.
    const bool written = editMetadata ([&] (juce::var& tree)
    {
        // A link to a folder goes, not what it points to.
        if (isMarkedReadOnly (tree, key) || (existsNoFollow (folder) && ! folder.deleteRecursively (false)))
            return false;

        findThumbnailForPackName (name).deleteFile();
        deletePackImages (thumbnails, sanitiseFileName (name));

        ensureChildObject (tree, "packs")->removeProperty (key);
        auto* presetsObject = ensureChildObject (tree, "presets");
        // The tags go too, because a later pack of the same name would have the same keys and take
        // them over.
        for (const auto& presetKeyBelow : keysStartingWith (*presetsObject, key))
            presetsObject->removeProperty (presetKeyBelow);
        return true;
    });

    reloadDatabase();
    return written;
}

// There is no check for read-only packs: hiding one changes a flag in the metadata and nothing in
// the pack, so factory packs can be hidden as well.
bool PresetManager::setPackActive (const PackInfo& pack, bool active)
{
    const auto key = packKey (pack.folder);
    const auto name = pack.name;

    const bool written = editMetadata ([&] (juce::var& tree)
    {
        auto* entry = packEntryFor (tree, key);
        entry->setProperty ("isActive", active);
        if (const auto image = findThumbnailForPackName (name); image != juce::File())
            entry->setProperty ("thumbnail", image.getFullPathName());
        return true;
    });

    reloadDatabase();
    return written;
}

bool PresetManager::setPresetColourTag (const PresetInfo& preset, PresetColourTag tag)
{
    const auto key = presetKey (preset.file);
    const bool written = editMetadata ([&] (juce::var& tree)
    {
        // The new object replaces the preset's whole entry. Grey is stored like the other tags,
        // and presets of read-only packs can be tagged too, since the preset file itself is not
        // changed.
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("colourTag", toString (tag));
        ensureChildObject (tree, "presets")->setProperty (key, juce::var (entry));
        return true;
    });

    reloadDatabase();
    return written;
}

bool PresetManager::setPackThumbnail (const PackInfo& pack, const juce::File& image)
{
    // The extension is checked as well as the image, because the stored picture keeps that
    // extension and lookups know only the kinds in imageExtensions.
    if (isProtectedPack (pack) || ! isImageFile (image) || ! isAcceptablePackImage (image))
        return false;

    const auto key = packKey (pack.folder);
    const auto thumbnails = options.settingsFolder.getChildFile ("thumbnails");
    const auto safe = sanitiseFileName (pack.name);
    const auto extension = image.getFileExtension().toLowerCase();
    const auto target = childFile (thumbnails, safe + extension);
    if (target == juce::File() || ! thumbnails.createDirectory().wasOk())
        return false;

    // The copy is made before anything is replaced, so the pack's current picture may be
    // chosen again, and it replaces the target in one step before the other kinds go.
    const auto copy = thumbnails.getNonexistentChildFile ("__thumbnail_import_" + safe, extension, false);
    if (! copyRegularFile (image, copy))
    {
        copy.deleteFile();
        return false;
    }

    const bool written = editMetadata ([&] (juce::var& tree)
    {
        // Done under the lock, so the read-only mark is judged on the file's present content.
        // Until this rename succeeds, the old picture is still in place.
        if (isMarkedReadOnly (tree, key) || ! renameReplacing (copy, target))
            return false;
        deletePackImages (thumbnails, safe, target);
        packEntryFor (tree, key)->setProperty ("thumbnail", target.getFullPathName());
        return true;
    });

    // After a successful rename there is nothing left under this name; in the other cases this
    // removes the unused copy.
    copy.deleteFile();
    reloadDatabase();
    return written;
}

//==============================================================================
juce::File PresetManager::createWorkFolder() const
{
    // An empty File means that no folder could be had, and callers have to test for it. The parent
    // must be a real folder and not a link, so that later deletions stay inside the library.
    const auto operations = getTemporaryOperationsFolder();
    if (! isFolderNoFollow (operations))
        return {};

    // Each operation has its own folder and removes only that, so two instances sharing the
    // library never clear each other's work.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        // The random number is padded to 16 hexadecimal digits. Up to eight names are tried, and
        // one that exists in any form, even as a broken link, is not taken over.
        const auto folder = childFile (operations, "op-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).paddedLeft ('0', 16));
        if (folder != juce::File() && ! existsNoFollow (folder) && folder.createDirectory().wasOk() && isFolderNoFollow (folder))
            return folder;
    }
    return {};
}

void PresetManager::removeStaleWorkFolders() const
{
    const auto operations = options.settingsFolder.getChildFile ("tmp_op");
    // Anything older than the limit is removed, loose files included. The false passed to
    // deleteRecursively keeps it from following links out of the folder.
    const auto cutoff = juce::Time::getCurrentTime() - juce::RelativeTime::milliseconds (workFolderLifetimeMs);
    if (isFolderNoFollow (operations))
        for (const auto& entry : juce::RangedDirectoryIterator (operations, false, "*", juce::File::findFilesAndDirectories))
            if (entry.getModificationTime() < cutoff)
                entry.getFile().deleteRecursively (false);
}

void PresetManager::settleStaleStagedPacks() const
{
    const auto cutoff = juce::Time::getCurrentTime() - juce::RelativeTime::milliseconds (stagedPackLifetimeMs);
    for (const auto& folder : findSubFoldersNoFollow (options.presetsFolder))
    {
        // The two purposes are the words installImportedPack gives to temporarySiblingOf; changing
        // one there means changing it here, or its leftovers will stay for good.
        const auto parts = splitTemporarySiblingName (folder.getFileName());
        if ((parts.purpose != "importing" && parts.purpose != "replaced")
            || folder.getLastModificationTime() >= cutoff || StagedFoldersInUse::contains (folder))
            continue;

        if (parts.purpose == "importing")
        {
            folder.deleteRecursively (false);
            continue;
        }

        // A pack set aside for its replacement: gone for good once the replacement is in place,
        // otherwise the install stopped halfway and the pack goes back where it was.
        const auto target = childFile (options.presetsFolder, parts.targetName);
        if (target == juce::File())
            continue;
        // If the target exists, the install got as far as putting the new pack in place and only
        // the cleaning up was missed.
        if (existsNoFollow (target))
            folder.deleteRecursively (false);
        else
            renameWithoutReplacing (folder, target);
    }
}

// "Bass.zip" and "Bass" both become "Bass.ztovo", while "Bass.ZTOVO" is kept as it is because the
// case is ignored. An empty choice stays empty.
juce::File PresetManager::archiveFileFor (const juce::File& chosen)
{
    if (chosen == juce::File() || chosen.getFileExtension().equalsIgnoreCase (archiveExtension))
        return chosen;
    return childFile (chosen.getParentDirectory(), chosen.getFileNameWithoutExtension() + archiveExtension);
}

// All the checks come before the archive is begun, so a refusal leaves the disk as it was. The
// text in whyNot is set only on failure and reads as the end of a sentence about the pack.
bool PresetManager::exportPackToArchive (const PackInfo& pack, const juce::File& requestedTarget, juce::String* whyNot)
{
    const auto fail = [whyNot] (const juce::String& why)
    {
        if (whyNot != nullptr)
            *whyNot = why;
        return false;
    };

    if (isProtectedPack (pack))
        return fail ("it is read-only");
    if (! isFolderNoFollow (pack.folder))
        return fail ("its folder no longer exists");

    const auto target = archiveFileFor (requestedTarget);
    if (target == juce::File() || isFolderNoFollow (target))
        return fail ("that name cannot be used for an archive");

    const juce::File folder (pack.folder);
    const auto rootName = folder.getFileName();
    const auto inPack = [&folder] (const juce::File& item) { return "\"" + item.getRelativePathFrom (folder) + "\""; };

    // Everything the pack holds goes, or nothing: an import takes entries at most
    // PackArchiveReader::maxDepth names deep, the pack folder's own included.
    juce::File leftOut;
    // One level less than an import accepts, because each entry name begins with the pack folder's
    // own name.
    const auto files = findRegularFiles (folder, "*", PackArchiveReader::maxDepth - 1, &leftOut);
    if (leftOut != juce::File())
        return fail (isFolderNoFollow (leftOut) ? "what " + inPack (leftOut) + " holds lies more than " + juce::String (PackArchiveReader::maxDepth - 2)
                                                      + " folders deep inside the pack"
                                                : inPack (leftOut) + " is a link or a special file, not a file an archive can hold");

    // The pack's own picture goes beside its presets unless a file there has its name.
    auto image = findThumbnailForPackName (pack.name);
    // A picture that is a link is left out, and so is one whose name is taken in the pack, since
    // two entries would then have the same path in the archive.
    if (image != juce::File() && (! isRegularFileNoFollow (image) || existsNoFollow (childFile (folder, image.getFileName()))))
        image = juce::File();

    // An archive that no import would take is not written.
    juce::int64 total = 0;
    auto entryCount = (int) files.size() + (image != juce::File() ? 1 : 0);
    for (const auto& file : files)
    {
        const auto size = file.getSize();
        // The shift by 20 turns bytes into MiB for the message, as 1 MiB is 1,048,576 bytes.
        if (size > PackArchiveReader::maxEntryBytes)
            return fail (inPack (file) + " is larger than " + juce::String (PackArchiveReader::maxEntryBytes >> 20) + " MiB");
        total += size;
    }
    if (entryCount > PackArchiveReader::maxEntries)
        return fail ("it holds more than " + juce::String (PackArchiveReader::maxEntries) + " files");
    if (total > PackArchiveReader::maxTotalBytes)
        return fail ("it holds more than " + juce::String (PackArchiveReader::maxTotalBytes >> 20) + " MiB");

    juce::ZipFile::Builder builder;
    addFolderToZipBuilder (builder, folder, rootName, files);
    if (image != juce::File())
        builder.addFile (image, 9, rootName + "/" + image.getFileName());

    if (! target.getParentDirectory().createDirectory().wasOk())
        return fail ("its folder cannot be made");

    // Written beside the target and renamed over it: an existing target stays as it was until
    // the new archive is complete.
    const auto temporary = temporarySiblingOf (target, "part");
    bool written = false;
    {
        // The inner block closes the stream before the size is read and the file renamed; some
        // systems refuse to rename a file that is still open.
        juce::FileOutputStream out (temporary);
        if (out.openedOk())
        {
            written = builder.writeToStream (out, nullptr);
            out.flush();
            // Errors may show only once the buffered data has been flushed, so the stream's status
            // is read after that.
            written = written && out.getStatus().wasOk() && out.getPosition() > 0;
        }
    }
    // The rename is the last condition, so it is tried only for a complete file that is not empty.
    written = written && temporary.getSize() > 0 && renameReplacing (temporary, target);
    if (! written)
    {
        temporary.deleteFile();
        return fail ("the archive could not be written there");
    }
    return true;
}

// One preset that cannot be read or names another plugin rejects the whole pack, so a mixed pack
// is not installed in part. Only presets directly in the folder are judged, and a folder without
// any is refused.
bool PresetManager::importedPackBelongsToThisPlugin (const juce::File& folder) const
{
    const auto files = findRegularFiles (folder, "*" + options.presetExtension, 1);
    if (files.empty())
        return false;

    for (const auto& file : files)
    {
        // The header, with the whole text checked but not built: a pack of files whose states
        // cost seconds each to build is judged as cheaply as any other, and one the reader's
        // limits refuse is not installed.
        const auto header = PresetHeaders::readChecked (file);
        if (! header.has_value())
            return false;

        auto plugin = header->pluginName;
        if (plugin.isEmpty())
            plugin = header->plugin;
        if (plugin.isEmpty())
            plugin = header->statePluginName;
        if (plugin != options.pluginName)
            return false;
    }
    return true;
}

// The first picture by file name is the one used. If that one is not acceptable the search ends
// with false instead of trying the next, so the result does not depend on how the disk lists the
// files.
bool PresetManager::copyImportedPackThumbnail (const juce::File& packFolder) const
{
    const auto thumbnails = options.settingsFolder.getChildFile ("thumbnails");
    const auto base = sanitiseFileName (packFolder.getFileName());
    if (! thumbnails.createDirectory().wasOk())
        return false;

    auto files = findRegularFiles (packFolder, "*", 1);
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    for (const auto& file : files)
    {
        if (! isImageFile (file))
            continue;
        if (! isAcceptablePackImage (file))
            return false;

        const auto extension = file.getFileExtension().toLowerCase();
        const auto target = childFile (thumbnails, base + extension);
        const auto copy = thumbnails.getNonexistentChildFile ("__thumbnail_import_" + base, extension, false);
        // Copied under a temporary name and then renamed, so an existing picture stays whole until
        // the new one is complete.
        if (target == juce::File() || ! copyRegularFile (file, copy) || ! renameReplacing (copy, target))
        {
            copy.deleteFile();
            return false;
        }
        deletePackImages (thumbnails, base, target);
        return true;
    }
    return false;
}

// Returns an empty text when the pack may be imported. It judges against the packs as last
// scanned, so it is asked before the question to the user and again by installImportedPack, as the
// answer may come much later.
juce::String PresetManager::whyPackCannotBeImported (const PendingPackImport& pending) const
{
    if (pending.targetFolder == juce::File())
        return "its name cannot be a folder name";
    // Both the name as read and its folder form are tested, because sanitising can turn the one
    // into a reserved form of the other: " INIT " becomes "INIT".
    if (isReservedPackName (pending.packName, options.initPresetName)
        || isReservedPackName (pending.targetFolder.getFileName(), options.initPresetName))
        return "its name is reserved";
    if (indexOfPackNameIgnoreCase (options.protectedPackNames, pending.packName) >= 0)
        return "a read-only pack has that name";
    for (const auto& existing : packs)
        if (existing.folder == pending.targetFolder && isProtectedPack (existing))
            return "a read-only pack has that name";
    return {};
}

// Returns an empty text on success, otherwise the reason. The new pack is copied to a staging
// folder, the old one is renamed aside, the staged one renamed into place, and only then is the
// old one deleted. Copying is the slow part and happens while the old pack is untouched; the swap
// itself takes two renames.
juce::String PresetManager::installImportedPack (const PendingPackImport& pending)
{
    const auto& target = pending.targetFolder;
    if (const auto why = whyPackCannotBeImported (pending); why.isNotEmpty())
        return why;

    // Copied beside the target first: when the copy fails the old pack is still whole.
    const auto staging = temporarySiblingOf (target, "importing");
    const auto replaced = temporarySiblingOf (target, "replaced");
    // Registered before the copy begins and released when the function returns, so another library
    // in this process that starts meanwhile does not treat either folder as a leftover.
    const StagedFoldersInUse inUse { staging, replaced };
    if (! copyFolderWithoutLinks (pending.sourceFolder, staging))
    {
        staging.deleteRecursively (false);
        return "it could not be copied; nothing was changed";
    }

    const bool replacing = existsNoFollow (target);
    if (replacing && ! renameWithoutReplacing (target, replaced))
    {
        staging.deleteRecursively (false);
        return "the existing pack could not be replaced; nothing was changed";
    }

    if (! renameWithoutReplacing (staging, target))
    {
        // The old pack returns to its place first, before the staged copy is cleared away.
        if (replacing)
            renameWithoutReplacing (replaced, target);
        staging.deleteRecursively (false);
        return "it could not be copied; nothing was changed";
    }

    // From here the new pack is in place. If the program stops before this deletion,
    // settleStaleStagedPacks removes the old copy at a later start.
    if (replacing)
        replaced.deleteRecursively (false);
    return {};
}

//==============================================================================
// The copy part of one import: asks about one existing pack at a time and goes on when the
// answer comes. It holds the manager weakly, so an answer that arrives after the manager is
// gone only removes the work folder.
class PresetManager::ImportChain : public std::enable_shared_from_this<PresetManager::ImportChain>
{
public:
    ImportChain (PresetManager& m, std::vector<PendingPackImport> p, ImportCallbacks c, juce::File folder)
        : manager (&m), pending (std::move (p)), callbacks (std::move (c)), workFolder (std::move (folder))
    {
    }

    // Handles packs in order until a question has to be asked, then returns. The answer calls this
    // again with the next index, so the chain may run over many separate calls. When the manager
    // is gone the loop ends, and finish still removes the work folder.
    void runFrom (size_t index)
    {
        for (; index < pending.size(); ++index)
        {
            auto* m = manager.get();
            if (m == nullptr)
                break;

            const auto& pack = pending[index];
            // Read-only and reserved names are reported without a question nobody can act on.
            if (const auto why = m->whyPackCannotBeImported (pack); why.isNotEmpty())
            {
                report (pack.packName, why);
                continue;
            }

            // Without an askOverwrite function an existing pack is replaced with no question.
            if (existsNoFollow (pack.targetFolder) && callbacks.askOverwrite)
            {
                // The answer holds the chain, and the function given to askOverwrite holds the
                // answer. This is what keeps the import alive while the user decides, as nobody
                // else keeps a reference. It also requires the chain to be owned by a shared_ptr.
                auto answer = std::make_shared<Answer> (shared_from_this(), index);
                // The answer may be given inside this call; the rest of the import then runs
                // nested in it, and the return below leaves nothing to be done twice.
                callbacks.askOverwrite (pack.packName, [answer] (bool overwrite) { answer->give (overwrite); });
                return;
            }

            install (index);
        }
        finish (false);
    }

private:
    // Shared by every copy of one answer function; the last copy to go unanswered ends the
    // import.
    struct Answer
    {
        Answer (std::shared_ptr<ImportChain> c, size_t i) : chain (std::move (c)), index (i) {}
        ~Answer()
        {
            // Runs when the last copy of the function is destroyed unused, for example because a
            // dialog was closed. Packs not yet reached are not imported; those already copied
            // stay.
            if (! given)
                chain->finish (true);
        }

        void give (bool overwrite)
        {
            // Sets the flag and returns its old value in one step, so a second answer does
            // nothing.
            if (std::exchange (given, true))
                return;
            if (overwrite)
                chain->install (index);
            chain->runFrom (index + 1);
        }

        std::shared_ptr<ImportChain> chain;
        size_t index;
        bool given = false;
    };

    void install (size_t index)
    {
        auto* m = manager.get();
        if (m == nullptr)
            return;

        const auto& pack = pending[index];
        // A pack that fails is reported and the chain goes on with the next one.
        if (const auto why = m->installImportedPack (pack); why.isNotEmpty())
        {
            report (pack.packName, why);
            return;
        }
        copiedAny = true;

        const auto topFiles = findRegularFiles (pack.targetFolder, "*", 1);
        // copyImportedPackThumbnail returns false both for a pack without a picture and for one
        // whose picture was refused. Looking for a picture first keeps the former from being
        // reported.
        const bool hasPicture = std::any_of (topFiles.begin(), topFiles.end(), [] (const juce::File& f) { return isImageFile (f); });
        if (hasPicture && ! m->copyImportedPackThumbnail (pack.targetFolder))
            report (pack.packName, "its picture was not used (not a PNG or JPEG of at most 4096 x 4096 pixels and 16 MiB)");
    }

    void report (const juce::String& name, const juce::String& why) const
    {
        if (callbacks.onPackSkipped)
            callbacks.onPackSkipped (name, why);
    }

    void finish (bool abandoned)
    {
        // An import can end by running out of packs or by an unanswered question, and both lead
        // here; only the first to arrive does the work.
        if (std::exchange (finished, true))
            return;

        workFolder.deleteRecursively (false);
        // Nothing reached the presets folder, so a rescan would find nothing new.
        if (! copiedAny)
            return;

        if (! abandoned)
        {
            if (auto* m = manager.get())
                m->reloadDatabase();
            return;
        }

        // An abandoned question may die inside its holder's destructor: nobody is called back
        // from there, the rescan comes afterwards.
        juce::MessageManager::callAsync ([weak = manager]
        {
            if (auto* m = weak.get())
                m->reloadDatabase();
        });
    }

    juce::WeakReference<PresetManager> manager;
    std::vector<PendingPackImport> pending;
    ImportCallbacks callbacks;
    juce::File workFolder;
    bool copiedAny = false, finished = false;
};

// Unpacks the archives, decides which folders are packs for this plugin, and hands them to an
// ImportChain. True means that the chain was started: packs may still be skipped, or wait for an
// answer, after this returns.
bool PresetManager::importPackArchives (const juce::Array<juce::File>& archives, ImportCallbacks callbacks)
{
    if (archives.isEmpty())
        return false;

    const auto report = [&callbacks] (const juce::String& name, const juce::String& why)
    {
        if (callbacks.onPackSkipped)
            callbacks.onPackSkipped (name, why);
    };

    const auto workFolder = createWorkFolder();
    if (workFolder == juce::File())
    {
        report ({}, "there is no room to unpack the archives");
        return false;
    }
    if (callbacks.onWorkFolder)
        callbacks.onWorkFolder (workFolder);

    auto budget = PackArchiveReader::maxTotalBytes;
    std::vector<PendingPackImport> pending;
    juce::StringArray rejected;

    // A folder without presets at its top is passed over in silence, as it may hold only pictures.
    // One with presets of another plugin is remembered for onPackRejected. A name that gives no
    // valid folder is still added, so that the chain can report it.
    const auto consider = [&] (const juce::File& folder, const juce::String& packName)
    {
        if (findRegularFiles (folder, "*" + options.presetExtension, 1).empty())
            return;
        if (! importedPackBelongsToThisPlugin (folder))
        {
            rejected.add (packName);
            return;
        }
        pending.push_back ({ folder, childFile (options.presetsFolder, sanitiseFileName (packName)), packName });
    };

    for (const auto& archive : archives)
    {
        if (! archive.getFileExtension().equalsIgnoreCase (archiveExtension) || ! isRegularFileFollowingLinks (archive))
            continue;

        const auto archiveName = archive.getFileNameWithoutExtension();
        // Two archives of the same name from different folders get separate places, so their
        // contents do not mix.
        const auto unpacked = workFolder.getNonexistentChildFile (sanitiseFileName (archiveName) + "_unzipped", {}, false);
        if (! unpacked.createDirectory().wasOk())
        {
            report (archive.getFileName(), "it could not be unpacked");
            continue;
        }

        const auto outcome = PackArchiveReader::unpack (archive, unpacked, budget);
        // A refused archive is dropped whole, including what had been unpacked before the refusal;
        // the other archives go on.
        if (outcome.refusal.isNotEmpty())
        {
            unpacked.deleteRecursively (false);
            report (archive.getFileName(), "refused: " + outcome.refusal);
            continue;
        }
        if (! outcome.skipped.isEmpty())
            report (archive.getFileName(), juce::String (outcome.skipped.size()) + " entries left out (" + outcome.skipped[0]
                                              + (outcome.skipped.size() > 1 ? ", ..." : "") + ")");

        // Presets at the top of an archive form a pack named after the archive.
        consider (unpacked, archiveName);
        // Each folder directly below the top may be a pack of its own, so one archive can bring
        // several. They are sorted so that questions come in the same order each time.
        auto folders = findSubFoldersNoFollow (unpacked);
        std::sort (folders.begin(), folders.end(), [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
        for (const auto& folder : folders)
            consider (folder, folder.getFileName());
    }

    // Folders that would become one pack folder ("Evil" and "Evil ", "Ev:il" and "Ev_il") would
    // replace each other without a word: neither is taken.
    std::vector<PendingPackImport> distinct;
    // Each candidate also meets itself in the inner loop, so one name in the list means no clash
    // and two or more mean one. Candidates with an empty target are not counted as clashing, as
    // they have no folder in common.
    for (const auto& candidate : pending)
    {
        juce::StringArray sameTarget;
        for (const auto& other : pending)
            if (candidate.targetFolder != juce::File() && other.targetFolder == candidate.targetFolder)
                sameTarget.add ("\"" + other.packName + "\"");
        if (sameTarget.size() > 1)
            report (candidate.packName, sameTarget.joinIntoString (" and ") + " would become the same pack \""
                                            + candidate.targetFolder.getFileName() + "\"; neither was imported");
        else
            distinct.push_back (candidate);
    }
    pending = std::move (distinct);

    // The names and the function are copied into the message, because it is handled after this
    // method has returned. The copy of the function has to be made before callbacks is moved into
    // the chain below.
    if (! rejected.isEmpty() && callbacks.onPackRejected)
        juce::MessageManager::callAsync ([rejected, onRejected = callbacks.onPackRejected]
        {
            for (const auto& name : rejected)
                onRejected (name);
        });

    if (pending.empty())
    {
        workFolder.deleteRecursively (false);
        return false;
    }

    // The shared_ptr made here lasts only for this statement. If runFrom stops at a question, the
    // answer's own reference keeps the chain; otherwise the chain has finished and is freed at
    // once.
    std::make_shared<ImportChain> (*this, std::move (pending), std::move (callbacks), workFolder)->runFrom (0);
    return true;
}
}
