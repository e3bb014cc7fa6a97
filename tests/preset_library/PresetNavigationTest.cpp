/*
 * Checks which presets a filter lets through and how the selection moves among them. The filtered
 * list is the ring that next, previous and random work on: the current preset is looked up in it,
 * the neighbour is found with wrap-around, and the load makes that neighbour current. Restoring a
 * selection only moves the pointer and applies no state. The tests share one small library built
 * in SetUp, so the expected names depend on its order, and a preset added there shifts the
 * neighbours checked below.
 */
#include "tests/preset_library/LibraryFixture.h"

using namespace librarytest;

namespace
{
using Names = std::vector<std::string>;

class PresetNavigation : public LibraryFixture
{
protected:
    // INIT, then Glitch {Alpha, Beta}, then Pads {Warm, Zing}, then hidden Vault {Secret}; a
    // "sequencer" pack made outside the library, which the browser never lists.
    void SetUp() override
    {
        writeInitPreset();
        writePreset ("Glitch", "Alpha.tovo", "Alpha", "id-alpha");
        writePreset ("Glitch", "Beta.tovo", "Beta", "id-beta");
        writePreset ("Pads", "Warm.tovo", "Warm", "id-warm");
        writePreset ("Pads", "Zing.tovo", "Zing", "id-zing");
        writePreset ("Sequencer", "Steps.tovo", "Steps", "id-steps");
        writePreset ("Vault", "Secret.tovo", "Secret", "id-secret");
        // Pack keys end in a slash and preset keys are paths relative to the presets folder. The
        // red tag on Secret lets the tests tell a match by colour from a match in an active pack.
        writeMetadata (R"({"packs": {"Vault/": {"isActive": false}},)"
                       R"("presets": {"Pads/Zing.tovo": {"colourTag": "red"}, "Vault/Secret.tovo": {"colourTag": "red"}}})");
        // Comes after all the files are written, since the scan happens here.
        makeManager();
        // Drops the event of the first scan, so each test starts with an empty record.
        listener.take();
    }

    Names filtered (const PresetFilter& filter) const
    {
        // Keeps the order of the filtered list, because the tests compare order as well as
        // content.
        Names names;
        for (const auto* p : manager->getFilteredPresets (filter).presets)
            names.push_back (p->name.toStdString());
        return names;
    }

    std::string nameOf (const PresetInfo* p) const { return p != nullptr ? p->name.toStdString() : "null"; }

    static PresetFilter search (const char* text)
    {
        // The other fields keep their defaults, so a search looks only at active packs.
        PresetFilter f;
        f.searchText = text;
        return f;
    }
};
}

TEST_F (PresetNavigation, FiltersBySearchTextColourAndActivePacks)
{
    PresetFilter redEverywhere;
    redEverywhere.colourTag = PresetColourTag::red;
    redEverywhere.onlyActivePacks = false;
    PresetFilter red;
    red.colourTag = PresetColourTag::red;
    PresetFilter everything;
    everything.onlyActivePacks = false;

    struct Case { const char* what; PresetFilter filter; Names expected; };
    // The text is trimmed, compared without regard to case and looked for in the preset name, a
    // blank and the pack name joined together. "ta gli" is found in "Beta Glitch" across the join,
    // and " PADS " matches both presets of Pads through the pack name alone. Steps would match by
    // name, but its pack is left out of the list.
    const Case cases[] = {
        { "no filter", {}, { "INIT", "Alpha", "Beta", "Warm", "Zing" } },
        { "blanks only", search ("   "), { "INIT", "Alpha", "Beta", "Warm", "Zing" } },
        { "a pack name in any case", search (" PADS "), { "Warm", "Zing" } },
        { "across the blank", search ("ta gli"), { "Beta" } },
        { "a preset name", search ("alp"), { "Alpha" } },
        { "nothing", search ("xyz"), {} },
        { "colour in active packs", red, { "Zing" } },
        { "colour over hidden packs", redEverywhere, { "Zing", "Secret" } },
        { "hidden packs too", everything, { "INIT", "Alpha", "Beta", "Warm", "Zing", "Secret" } },
        { "never a pack the browser hides", search ("steps"), {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (filtered (c.filter), c.expected) << c.what;
}

TEST_F (PresetNavigation, StepsWrapAroundAndStartFromTheTop)
{
    auto& m = *manager;
    const PresetFilter all;

    // Nothing current: the INIT preset at the top is where the user stands.
    EXPECT_EQ (nameOf (m.getAdjacentPreset (true, all)), "Alpha");
    EXPECT_EQ (nameOf (m.getAdjacentPreset (false, all)), "Zing");

    // Without INIT at the top, both directions give the first entry.
    EXPECT_EQ (nameOf (m.getAdjacentPreset (true, search ("pads"))), "Warm");
    EXPECT_EQ (nameOf (m.getAdjacentPreset (false, search ("pads"))), "Warm");

    struct Case { const char* current; bool next; PresetFilter filter; const char* expected; };
    // With no filter the ring has five entries, INIT at 0 to Zing at 4, so next from 4 goes to 0
    // and previous from 0 goes to 4. A ring of one entry leads back to itself in both directions.
    const Case cases[] = {
        { "Zing", true, all, "INIT" },
        { "INIT", false, all, "Zing" },
        { "Alpha", true, all, "Beta" },
        { "Beta", true, all, "Warm" },
        { "Warm", false, all, "Beta" },
        { "Warm", true, search ("warm"), "Warm" },
        { "Warm", false, search ("warm"), "Warm" },
        // The current preset is filtered out: as if nothing were current.
        { "Alpha", true, search ("pads"), "Warm" },
        { "Alpha", false, search ("pads"), "Warm" },
    };
    for (const auto& c : cases)
    {
        // INIT has no pack folder of its own among the presets, so it is taken from the first pack
        // in the list instead of being looked up by folder and name.
        const auto* start = juce::String (c.current) == "INIT" ? &m.getPacks().front().presets.front()
                                                               : preset (juce::String (c.current) == "Alpha" || juce::String (c.current) == "Beta" ? "Glitch" : "Pads", c.current);
        // The starting point has to be loaded, because the neighbour is counted from the current
        // preset.
        ASSERT_TRUE (m.loadPreset (*start)) << c.current;
        EXPECT_EQ (nameOf (m.getAdjacentPreset (c.next, c.filter)), c.expected) << c.current << (c.next ? " next" : " previous");
    }

    // An empty list has no neighbour. The three loads report failure and do not fall back to an
    // unfiltered list.
    EXPECT_EQ (m.getAdjacentPreset (true, search ("xyz")), nullptr);
    EXPECT_FALSE (m.loadNextPreset (search ("xyz")));
    EXPECT_FALSE (m.loadPreviousPreset (search ("xyz")));
    EXPECT_FALSE (m.loadRandomPreset (search ("xyz")));
}

TEST_F (PresetNavigation, NavigationLoadsMoveTheCurrentPresetAndNotifyTwice)
{
    auto& m = *manager;
    // Nothing is current yet, so the step counts from INIT and lands on Alpha.
    ASSERT_TRUE (m.loadNextPreset ({}));
    EXPECT_EQ (nameOf (m.getCurrentPreset()), "Alpha");
    ASSERT_TRUE (m.loadPreviousPreset ({}));
    EXPECT_EQ (nameOf (m.getCurrentPreset()), "INIT");
    // Next and previous load an entry of the list, and such a load announces its preset twice.
    EXPECT_EQ (listener.take(), (Names { "current(Alpha)", "current(Alpha)", "current(INIT)", "current(INIT)" }));

    std::set<std::string> seen;
    // If both presets are equally likely, sixty draws miss one of them with a chance of 2 in 2^60,
    // so a failure here means a preset that is not reached.
    for (int i = 0; i < 60; ++i)
    {
        ASSERT_TRUE (m.loadRandomPreset (search ("glitch")));
        seen.insert (nameOf (m.getCurrentPreset()));
    }
    EXPECT_EQ (seen, (std::set<std::string> { "Alpha", "Beta" }));
}

TEST_F (PresetNavigation, RestoreSelectionPrefersIdThenPathThenAUniqueName)
{
    auto& m = *manager;
    const auto beta = presetsFolder.getChildFile ("Glitch/Beta.tovo").getFullPathName();
    // A second preset named Alpha, in another pack, makes that name ambiguous for the cases below.
    writePreset ("Pads", "Alpha2.tovo", "Alpha", "id-alpha2");
    m.reloadDatabase();

    struct Case { const char* id; juce::String path; const char* name; const char* expected; };
    // In the first rows the id, the path and the name point at different presets, so the result
    // shows which one won. When an id and a path are given and both lead nowhere, the result is
    // null even though the name Warm is unique. A name alone must match exactly once and in the
    // same case, so "Alpha" and "warm" find nothing.
    const Case cases[] = {
        { "id-warm", beta, "Beta", "Warm" },
        { "nothing", beta, "Warm", "Beta" },
        { "", beta, "Warm", "Beta" },
        { "nothing", "/no/such.tovo", "Warm", "null" },
        { "", "", "Warm", "Warm" },
        { "", "", "Alpha", "null" },
        { "", "", "warm", "null" },
        { "", "", "", "null" },
    };
    for (const auto& c : cases)
    {
        listener.take();
        m.restoreSelection (c.id, c.path, c.name);
        EXPECT_EQ (nameOf (m.getCurrentPreset()), c.expected) << c.id << " " << c.path << " " << c.name;
        // One event per call, also when the selection ends up null.
        EXPECT_EQ (listener.take(), Names { "current(" + std::string (c.expected) + ")" });
    }

    m.setDirty (true);
    listener.take();
    m.restoreSelection ("id-beta", {}, {});
    EXPECT_TRUE (m.isDirty()) << "selection leaves the flag";
    // The count covers the whole test, all the restores in the loop included.
    EXPECT_EQ (plugin.applyStateCalls, 0) << "nothing is loaded";
}

TEST_F (PresetNavigation, ProtectionFollowsPackFlagsAndTheInitName)
{
    auto& m = *manager;
    // Built by hand and not part of the library, so only its own fields can decide the answer. It
    // counts as a user pack until isUserPack is cleared.
    PackInfo user;
    user.name = "Mine";
    PackInfo initLike = user;
    initLike.name = "init";
    PackInfo factory = user;
    factory.isUserPack = false;

    EXPECT_FALSE (m.isProtectedPack (user));
    EXPECT_TRUE (m.isProtectedPack (initLike));
    EXPECT_TRUE (m.isProtectedPack (factory));

    PresetInfo named;
    named.name = "Init";
    // Index 1 is Glitch, an ordinary user pack, so only the name can protect this preset. INIT is
    // compared without regard to case.
    named.packIndex = 1;
    EXPECT_TRUE (m.isProtectedPreset (named));
    named.name = "Other";
    EXPECT_FALSE (m.isProtectedPreset (named));
    named.packIndex = 0;
    EXPECT_TRUE (m.isProtectedPreset (named)) << "the INIT pseudo-pack";
    // An index outside the pack list counts as protected: a preset whose pack is unknown must not
    // be changed.
    for (const int outside : { -1, 99 })
    {
        named.packIndex = outside;
        EXPECT_TRUE (m.isProtectedPreset (named)) << outside;
    }
}

TEST_F (PresetNavigation, TheArrowsKeepTheirPlaceWhenTheCurrentPresetsPackIsRenamedOrTheCurrentPresetDeleted)
{
    // Order after each change: INIT, Glitch {Alpha, Beta}, Mine or Ours {One, Two}, Pads {Warm, Zing}.
    struct Case
    {
        const char* what;
        const char* loaded;
        std::function<void (PresetManager&)> change;
        std::string current, previous, next;
        std::vector<std::string> events;
    };
    // Index 2 is Mine, after INIT at 0 and Glitch at 1. The new name sorts into the same place, so
    // the neighbours stay the same.
    const auto renameMine = [] (PresetManager& m) { ASSERT_TRUE (m.renamePack (m.getPacks()[2], "Ours")); };
    const auto deleteFile = [this] (const char* file)
    {
        // Captures by value, since the change runs long after deleteFile has returned.
        return [this, file] (PresetManager& m)
        {
            ASSERT_TRUE (presetsFolder.getChildFile ("Mine").getChildFile (file).deleteFile());
            m.reloadDatabase();
        };
    };
    // After a deletion the place is the gap the preset left: previous is what stood before it and
    // next what stood after it. With One deleted the list reads Alpha, Beta, Two, Warm, so the gap
    // lies between Beta and Two. With all of Mine deleted it lies between Beta and Warm. A rename
    // keeps the selection and sends only "db"; a deletion sends "db" first and then the null
    // selection.
    const Case cases[] = {
        { "its pack renamed", "Two", renameMine, "Two", "One", "Warm", { "db" } },
        { "another pack renamed", "Two", [] (PresetManager& m) { ASSERT_TRUE (m.renamePack (m.getPacks()[3], "Zeds")); },
          "Two", "One", "Warm", { "db" } },
        { "the last of its pack deleted", "Two", deleteFile ("Two.tovo"), "null", "One", "Warm", { "db", "current(null)" } },
        { "the first of its pack deleted", "One", deleteFile ("One.tovo"), "null", "Beta", "Two", { "db", "current(null)" } },
        { "its pack deleted", "One", [] (PresetManager& m) { ASSERT_TRUE (m.deletePack (m.getPacks()[2])); },
          "null", "Beta", "Warm", { "db", "current(null)" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        manager.reset();
        presetsFolder.deleteRecursively();
        settingsFolder.deleteRecursively();
        // Written before SetUp is called again, because SetUp adds the rest of the library and
        // then scans it.
        writePreset ("Mine", "One.tovo", "One", "id-one");
        writePreset ("Mine", "Two.tovo", "Two", "id-two");
        SetUp();
        // The changes address packs by number, so a different order would make them act on the
        // wrong pack.
        ASSERT_EQ (manager->getPacks()[2].name, "Mine");
        ASSERT_TRUE (manager->loadPreset (*preset ("Mine", c.loaded)));
        listener.take();

        c.change (*manager);
        EXPECT_EQ (listener.take(), c.events);
        EXPECT_EQ (nameOf (manager->getCurrentPreset()), c.current);
        EXPECT_EQ (nameOf (manager->getAdjacentPreset (false, {})), c.previous);
        EXPECT_EQ (nameOf (manager->getAdjacentPreset (true, {})), c.next);

        // A rescan in between (a tag, another instance's change) keeps the place.
        manager->reloadDatabase();
        EXPECT_EQ (nameOf (manager->getAdjacentPreset (true, {})), c.next);
        // The step now becomes a real load, which replaces the remembered gap with an actual
        // current preset.
        ASSERT_TRUE (manager->loadNextPreset ({}));
        EXPECT_EQ (nameOf (manager->getCurrentPreset()), c.next);
    }
}
