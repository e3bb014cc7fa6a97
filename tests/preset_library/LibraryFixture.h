/*
 * Gives the library tests a manager that works on temporary folders, with a fake plug-in behind it
 * and a listener that records its events. A test writes presets and metadata as files first and
 * then calls makeManager, which connects the plug-in and the listener and loads what is on disk;
 * the lookup helpers read the result back from the manager. Helpers at the end run a write under a
 * file size limit in a child process and load a file's bytes for comparison.
 */
#pragma once

#include <gtest/gtest.h>

#include "preset_library/FormattedVarFile.h"
#include "preset_library/PresetManager.h"

#include <csignal>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <set>
#include <string>
#include <vector>

namespace librarytest
{
using namespace plain_preset_manager::presets;

// Every event a listener saw, as short words: "db", "dirty(true)", "current(Name)",
// "current(null)".
struct RecordingListener : PresetManager::Listener
{
    void presetDatabaseChanged() override { events.push_back ("db"); }
    void currentPresetChanged (const PresetInfo* preset) override
    {
        events.push_back ("current(" + (preset != nullptr ? preset->name.toStdString() : std::string ("null")) + ")");
    }
    void presetDirtyStateChanged (bool dirty) override { events.push_back (std::string ("dirty(") + (dirty ? "true" : "false") + ")"); }

    // Hands over the events so far and leaves the list empty, so the next call shows just what
    // happened in between.
    std::vector<std::string> take() { return std::exchange (events, {}); }

    std::vector<std::string> events;
};

// The plug-in side: counts its calls, hands out a fixed state and can refuse to apply one.
struct FakePlugin
{
    int getStateCalls = 0;
    int applyStateCalls = 0;
    bool acceptStates = true;
    juce::var state = juce::JSON::parse (R"({"pluginName":"TestPlug","gain":0.25})");
    juce::var lastApplied;

    // The returned function points back at this object and does not copy it, so the plug-in must
    // outlive the manager that holds the function. A test can change the state later and the next
    // call sees it.
    std::function<juce::var()> getter() { return [this] { ++getStateCalls; return state; }; }
    std::function<bool (const juce::var&)> applier()
    {
        // A refused state is still counted but not kept, so lastApplied stays at the last state
        // that was accepted.
        return [this] (const juce::var& v) { ++applyStateCalls; if (acceptStates) lastApplied = v; return acceptStates; };
    }
};

// A library on folders of its own, removed after the test.
class LibraryFixture : public ::testing::Test
{
protected:
    LibraryFixture()
    {
        // createTempFile merely picks an unused name, so the folder still has to be created. The
        // presets and settings folders are left to whoever writes into them first.
        root = juce::File::createTempFile ("preset-library");
        root.createDirectory();
        presetsFolder = root.getChildFile ("presets");
        settingsFolder = root.getChildFile ("settings");
        // This variable lives outside the fixture and is shared by the tests of one process, so it
        // is reset both before and after a test.
        presetsFormat = 0;
    }

    ~LibraryFixture() override
    {
        // The manager goes before its folders are deleted, so nothing it does on the way out can
        // find them gone or create them again.
        manager.reset();
        presetsFormat = 0;
        root.deleteRecursively();
    }

    PresetManager::Options options() const
    {
        PresetManager::Options o;
        o.pluginName = "TestPlug";
        o.vendor = "Test Vendor";
        o.presetsFolder = presetsFolder;
        o.settingsFolder = settingsFolder;
        o.metadataFile = settingsFolder.getChildFile ("preset_metadata.xml");
        o.factoryPackOrder = { "Glitch", "Harmonic" };
        return o;
    }

    PresetManager& makeManager (PresetManager::Options o)
    {
        manager = std::make_unique<PresetManager> (std::move (o), plugin.getter(), plugin.applier());
        // The listener is added before initialise, so events sent during the first load are
        // recorded too. It stays the same when a test makes a second manager, and its list goes on
        // growing until take is called.
        manager->addListener (&listener);
        manager->initialise();
        return *manager;
    }

    PresetManager& makeManager() { return makeManager (options()); }

    // A preset file as another tool would write it.
    juce::File writePresetFile (const juce::File& file, const juce::String& json)
    {
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (json)) << file.getFullPathName();
        return file;
    }

    juce::File writePreset (const juce::String& pack, const juce::String& fileName, const juce::String& name,
                            const juce::String& id = {}, const juce::String& pluginName = "TestPlug")
    {
        auto* object = new juce::DynamicObject();
        // The var shares ownership of the new object and frees it at the end, so it is created
        // right after the object.
        const juce::var preset (object);
        object->setProperty ("name", name);
        object->setProperty ("plugin", pluginName);
        if (id.isNotEmpty())
            object->setProperty ("preset_id", id);
        object->setProperty ("state", juce::JSON::parse (R"({"gain":0.5})"));
        return writePresetFile (presetsFolder.getChildFile (pack).getChildFile (fileName), juce::JSON::toString (preset));
    }

    // An INIT preset in the settings folder; its name inside the file does not matter.
    juce::File writeInitPreset()
    {
        return writePresetFile (settingsFolder.getChildFile ("INIT.tovo"), R"({"name":"x","plugin":"TestPlug","state":{}})");
    }

    void writeMetadata (const juce::String& json)
    {
        settingsFolder.createDirectory();
        // ASSERT leaves this function but not the calling test, and it compiles only in functions
        // that return nothing; writePresetFile returns a file and so uses EXPECT.
        ASSERT_TRUE (settingsFolder.getChildFile ("preset_metadata.xml").replaceWithText (json));
    }

    // The file holds JSON in spite of its extension.
    juce::var readMetadata() const { return juce::JSON::parse (settingsFolder.getChildFile ("preset_metadata.xml")); }

    std::vector<std::string> packNames() const
    {
        std::vector<std::string> names;
        for (const auto& pack : manager->getPacks())
            names.push_back (pack.name.toStdString());
        return names;
    }

    std::vector<std::string> presetNames (const PackInfo& pack) const
    {
        std::vector<std::string> names;
        for (const auto& preset : pack.presets)
            names.push_back (preset.name.toStdString());
        return names;
    }

    // The pointer leads into the manager's own list, so tests look a pack up again after a call
    // that may rebuild it.
    const PackInfo* pack (const juce::String& name) const
    {
        for (const auto& p : manager->getPacks())
            if (p.name == name)
                return &p;
        return nullptr;
    }

    const PresetInfo* preset (const juce::String& packName, const juce::String& name) const
    {
        if (const auto* p = pack (packName))
            for (const auto& entry : p->presets)
                if (entry.name == name)
                    return &entry;
        return nullptr;
    }

    juce::File root, presetsFolder, settingsFolder;
    FakePlugin plugin;
    RecordingListener listener;
    std::unique_ptr<PresetManager> manager;
};

// Runs `write` in a child process whose files may not grow beyond `limitBytes`, as on a full
// disk: the child ignores the signal, so the write fails with an error. Returns what `write`
// returned, or nothing when the child did not end normally.
inline std::optional<bool> resultUnderFileSizeLimit (rlim_t limitBytes, const std::function<bool()>& write)
{
    // The child works on a copy of this process: files it writes are seen by the parent, but
    // changes to variables are not. Whatever a test wants to know from inside must go into the
    // returned bool.
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0)
    {
        ::signal (SIGXFSZ, SIG_IGN);
        // Soft and hard limit are set together. The limit holds for each file by itself, not for
        // their sum.
        rlimit limit { limitBytes, limitBytes };
        ::setrlimit (RLIMIT_FSIZE, &limit);
        ::_exit (write() ? 1 : 0);
    }

    int status = 0;
    // A child ended by a signal has no exit code, so a crash gives nothing and is not mistaken for
    // a failed write.
    if (::waitpid (child, &status, 0) != child || ! WIFEXITED (status))
        return std::nullopt;
    return WEXITSTATUS (status) == 1;
}

inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    // A file that is missing gives an empty block, the same as an empty file.
    file.loadFileAsData (block);
    return block;
}
}
