#pragma once

#include <juce_core/juce_core.h>

#include "preset_library/PresetTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace plain_preset_manager::presets
{
// One pack found in an archive and accepted for copying into the presets folder.
struct PendingPackImport
{
    // The unpacked folder inside the import's work folder.
    juce::File sourceFolder;
    // presetsFolder/<pack name>.
    juce::File targetFolder;
    juce::String packName;
};

// The preset library of one plug-in instance: packs of preset files on disk, their metadata
// (pack flags, colour tags, pack images), the INIT preset, and loading and saving through two
// callbacks that get and apply the plug-in's state. It knows nothing else of the plug-in.
// Message thread only; listeners are called synchronously, in registration order.
class PresetManager
{
public:
    struct Options
    {
        Options();
        Options (const Options& other);
        Options& operator= (const Options&) = default;

        juce::String pluginName;
        juce::String vendor;
        juce::String presetExtension;
        juce::File presetsFolder;
        juce::File metadataFile;
        juce::File settingsFolder;
        juce::String initPresetName;
        juce::StringArray protectedPackNames;
        juce::StringArray factoryPackOrder;
        juce::String pluginVersion;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetDatabaseChanged() {}
        // Null when no preset is current.
        virtual void currentPresetChanged (const PresetInfo* preset) { juce::ignoreUnused (preset); }
        virtual void presetDirtyStateChanged (bool dirty) { juce::ignoreUnused (dirty); }
    };

    // How an import talks to its caller. Any member may be empty.
    struct ImportCallbacks
    {
        // A pack holding a preset file of another plug-in (or one that cannot be read); all of
        // them arrive together in one message posted to the message thread.
        std::function<void (const juce::String& packName)> onPackRejected;
        // Asked, one pack at a time, before a pack replaces an existing folder. The import goes
        // on when `answer` is called: true replaces, false skips. Only the first call counts;
        // when every copy of `answer` is destroyed unanswered, the import ends there and its
        // work folder is removed. Without this member existing packs are replaced.
        std::function<void (const juce::String& packName, std::function<void (bool overwrite)> answer)> askOverwrite;
        // A pack that was not copied (read-only, INIT-named, a name the library hides, or a copy
        // that failed; an existing pack then stays as it was), an archive refused as a whole,
        // entries of an archive left out, and a pack picture refused. Called synchronously
        // during the import or the answer that continues it.
        std::function<void (const juce::String& name, const juce::String& reason)> onPackSkipped;
        // The folder this import unpacks into, told as soon as it is made, so that the caller
        // can tell its own work from another instance's. The import removes it when it ends.
        std::function<void (const juce::File& workFolder)> onWorkFolder;
    };

    PresetManager (Options options,
                   std::function<juce::var()> getState,
                   std::function<bool (const juce::var&)> applyState);
    ~PresetManager();

    // Creates the folders, reads the metadata and builds the database.
    void initialise();

    // settingsFolder/"tmp_op", created (with settingsFolder) when missing.
    juce::File getTemporaryOperationsFolder() const;

    // Pointers and references into the packs live until the next rescan.
    const std::vector<PackInfo>& getPacks() const noexcept { return packs; }
    const PresetInfo* getCurrentPreset() const noexcept { return currentPreset; }
    bool isDirty() const noexcept { return dirty; }
    const Options& getOptions() const noexcept { return options; }

    // Read by the browser panel; nothing in the library changes it.
    bool clusterLoadingEnabled = false;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    void setDirty (bool isDirtyNow);
    void notifyDatabaseChanged();
    void notifyDirtyChanged();
    void notifyCurrentPresetChanged();

    //==============================================================================
    // Database.
    void loadMetadata();
    // Full rescan; ends with presetDatabaseChanged. The current preset follows its file into
    // the new database (null when the file is gone), without a notification.
    void reloadDatabase();
    std::optional<PresetInfo> readPresetHeader (const juce::File& file, int packIndex) const;
    juce::File findThumbnailForPackName (const juce::String& packName) const;
    juce::File findGenericThumbnailForPack (const juce::File& packFolder) const;
    std::vector<juce::File> getGenericThumbnailFiles() const;
    // Gives the pack the next generic picture, round robin; changes the metadata tree only.
    void assignNextGenericThumbnailToPack (const juce::File& packFolder);

    // The names of a pack's and a preset's entries in the metadata file: the item's path below
    // the presets folder with "/" between names, a folder's ending in "/" ("Drums/",
    // "Drums/Kick.tovo"); an item elsewhere (the INIT preset) is reached with "../". Moving or
    // renaming the data folder as a whole keeps every key. Each holds a "/", which no key of the
    // older form does.
    juce::String packKey (const juce::File& packFolder) const;
    juce::String presetKey (const juce::File& presetFile) const;
    // The older form: a hash of the full path as lower-case hexadecimal. Keys of that form are
    // rewritten to the one above when the file is read (see migrateLegacyKeys).
    static juce::String legacyMetadataKey (const juce::File& item);
    // Gives the entries under older keys the keys of the packs and presets found on disk now
    // (an entry already under its new key wins); entries of items not found stay as they are.
    // True when the tree changed.
    bool migrateLegacyKeys (juce::var& tree) const;

    // Every edit of the metadata file goes through here, so that edits made by other instances
    // in between are never lost: under the library's lock (shared by all processes), the file
    // is read again into the metadata tree, `edit` changes the tree (returning false to give
    // up), and the tree is written atomically. An edit sets only the fields its action is
    // about, on that fresh tree, never values from a database read earlier. A file whose content
    // is damaged (or too large to be one) is kept aside as "<name>.unreadable-<date-time>" before
    // anything is written over it; one that cannot be read at all (permissions, a disk error, a
    // folder in its place) refuses the edit and stays where it is. True only when the edit was
    // written; on false the tree is read back from the file. Nothing is rescanned or notified:
    // the caller does that. An edit whose result the library could not read back (more entries
    // than its caps allow) is refused and leaves the file as it was.
    bool editMetadata (const std::function<bool (juce::var& metadata)>& edit);

    // Why the last metadata edit was not written: the file could not be read or written, or the
    // library is full; `none` after an edit that was written.
    enum class EditRefusal { none, notWritten, full };
    EditRefusal lastEditRefusal() const noexcept { return lastRefusal; }

    // The metadata tree as last read (an object holding "packs" and "presets").
    const juce::var& getMetadata() const noexcept { return metadata; }

    //==============================================================================
    // Presets.
    juce::var createPresetObject (const juce::String& name) const;
    bool loadPresetFromFile (const juce::File& file);
    bool loadPreset (const PresetInfo& preset);
    // What the browser lists and navigation steps through: a pack the browser hides
    // (isPackNameTheBrowserHides) holds nothing here, so the arrows never land on a preset the
    // user cannot see.
    FilteredPresetList getFilteredPresets (const PresetFilter& filter) const;
    void restoreSelection (const juce::String& presetId, const juce::String& filePath, const juce::String& name);
    const PresetInfo* getAdjacentPreset (bool next, const PresetFilter& filter) const;
    bool loadPreviousPreset (const PresetFilter& filter);
    bool loadNextPreset (const PresetFilter& filter);
    bool loadRandomPreset (const PresetFilter& filter);
    bool isProtectedPack (const PackInfo& pack) const;
    bool isProtectedPreset (const PresetInfo& preset) const;
    bool savePreset (const juce::String& name, const PackInfo& pack, bool overwrite);
    bool savePresetAs (const juce::String& name, const juce::File& file, bool overwrite);
    bool presetExistsInPack (const juce::String& name, const PackInfo& pack) const;

    //==============================================================================
    // Packs. Each change is one metadata transaction (see editMetadata) and one rescan; the
    // PackInfo or PresetInfo passed in must not be used afterwards. False means refused or
    // failed; what a failure leaves on disk is the state before it wherever that can be kept.

    // A user pack folder of the sanitised name; an existing folder keeps its presets (and a
    // factory pack its flag). Names the scan would hide or protect are refused.
    bool createPack (const juce::String& name);
    // Moves the folder, its own picture, its metadata entry and its presets' colour tags to the new
    // name; nothing is left under the old one.
    bool renamePack (const PackInfo& pack, const juce::String& newName);
    // Removes the folder (links not followed), its pictures and the tags of every preset below.
    bool deletePack (const PackInfo& pack);
    // Shows or hides the pack in lists filtered to active packs; false when not written.
    bool setPackActive (const PackInfo& pack, bool active);
    // False when not written.
    bool setPresetColourTag (const PresetInfo& preset, PresetColourTag tag);
    // Copies a PNG or JPEG picture (see isAcceptablePackImage) as the pack's own picture.
    bool setPackThumbnail (const PackInfo& pack, const juce::File& image);

    //==============================================================================
    // Archives (".ztovo" zip files holding "<pack folder>/<path>" entries).

    // The file an export to the chosen one writes: its extension made ".ztovo"; the empty File
    // when the name cannot be one file name in the chosen folder (see childFile).
    static juce::File archiveFileFor (const juce::File& chosen);
    // Writes a user pack, with its own picture, to archiveFileFor (target). The archive is
    // written beside the target and renamed over it, so a failure leaves an existing target as
    // it was. Every file of the pack goes into the archive, or nothing is written: a pack
    // holding a link, a special file or a file deeper than an import takes, or larger than an
    // import would accept, is refused. On false, `whyNot` (when given) says why, in words for
    // the user.
    bool exportPackToArchive (const PackInfo& pack, const juce::File& target, juce::String* whyNot = nullptr);
    // Unpacks the archives, entry by entry under fixed limits, into a work folder of this
    // import, then copies the accepted packs one at a time (see ImportCallbacks). True when at
    // least one pack was accepted for copying.
    bool importPackArchives (const juce::Array<juce::File>& archives, ImportCallbacks callbacks);
    // Whether every preset file directly in the folder (there must be one) is of this plug-in.
    bool importedPackBelongsToThisPlugin (const juce::File& folder) const;
    // Installs the first picture directly in the folder as the own picture of the pack named
    // like the folder; false when there is none or it is refused.
    bool copyImportedPackThumbnail (const juce::File& packFolder) const;

    // The file a preset of that name has in the pack folder.
    juce::File presetFileInPack (const juce::String& name, const PackInfo& pack) const;
    // The entry of the database holding that file, first in display order; null when none does.
    const PresetInfo* findPresetByFile (const juce::File& file) const;

private:
    class ImportChain;
    friend class ImportChain;

    // A new folder of its own inside the temporary-operations folder; the empty File when it
    // cannot be made.
    juce::File createWorkFolder() const;
    void removeStaleWorkFolders() const;
    // Removes the staged copies and set-aside packs an install cut short left beside the packs
    // (a set-aside pack whose replacement never arrived is put back instead).
    void settleStaleStagedPacks() const;
    // Why a pending pack may not be copied; empty when it may.
    juce::String whyPackCannotBeImported (const PendingPackImport& pack) const;
    // Copies a pending pack over its target (staged beside it, swapped in by rename, the old
    // folder removed last); empty on success, otherwise why nothing changed.
    juce::String installImportedPack (const PendingPackImport& pack);

    bool loadEntry (const PresetInfo* entry, const juce::File& file);
    const PresetInfo* entryAt (const PresetInfo* address, const juce::File& file) const;
    juce::File findInitPresetFile() const;
    juce::File lockFile() const;
    void callListeners (const std::function<void (Listener&)>& call);

    Options options;
    std::function<juce::var()> getState;
    std::function<bool (const juce::var&)> applyState;
    std::vector<PackInfo> packs;
    juce::var metadata;
    const PresetInfo* currentPreset = nullptr;
    bool dirty = false;
    // The last read of the metadata file found keys of the older form to rewrite.
    // Where a current preset that vanished in a rescan (deleted, or its pack deleted) stood:
    // the files in the order of that database and its index there, so that the arrows step to
    // its neighbours until another preset becomes current.
    std::vector<juce::File> formerOrder;
    int formerIndex = -1;
    void forgetFormerPlace() { formerOrder.clear(); formerIndex = -1; }
    const PresetInfo* formerNeighbour (const std::vector<const PresetInfo*>& list, int step) const;
    // The rescan, with the current preset taken to be the one at `currentFile`.
    void rescanFollowing (const juce::File& currentFile);

    bool legacyKeysRead = false;
    EditRefusal lastRefusal = EditRefusal::none;
    // Called in registration order (juce::ListenerList calls the last registered first).
    std::vector<Listener*> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetManager)
    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
}
