/*
 * Exercises the preset catalogue's stepping, exact lookup, random picks, callbacks, sorting and
 * refresh over folders held in memory. A small fixture gives the model an apply function and a
 * state getter; that function and the named listeners append to one log, so a test can compare
 * what was loaded, who was told and in what order. A load asks for the state first, then applies,
 * then tells the listeners in the order they registered. The current folder, preset and index are
 * public, and two tests write them directly to choose a starting point.
 */
#include <gtest/gtest.h>

#include "core/PresetHolderSimple.h"
#include "core/TempPresetBrowserModel.h"

#include <stdexcept>

namespace
{
struct Heard
{
    juce::String listener, name, data;
    bool operator== (const Heard&) const = default;
};

std::ostream& operator<< (std::ostream& os, const Heard& h)
{
    return os << h.listener << ":" << h.name << "=" << h.data;
}

Folder folder (const juce::String& name, std::initializer_list<const char*> entries)
{
    Folder f { name, {} };
    for (const auto* entry : entries)
        f.presets.push_back ({ entry, juce::String ("text of ") + entry });
    return f;
}

// A catalogue over compiled-in folders whose load function records what it applies; the state
// getter reports how many loads were applied before, so the previous state is checkable.
struct Catalogue
{
    // The callbacks built here capture this, so a Catalogue has to stay where it was constructed:
    // a moved one would have a model that still writes to the old object.
    explicit Catalogue (std::vector<Folder> folders, bool sorted = false)
    {
        std::vector<std::unique_ptr<PresetHolder>> holders;
        holders.push_back (std::make_unique<PresetHolderSimple> (std::move (folders)));
        model = std::make_unique<TempPresetBrowserModel> (
            [this] (juce::String name, juce::String data)
            {
                if (failApply)
                    throw std::out_of_range ("map::at:  key not found");
                heard.push_back ({ "apply", name, data });
                // Counts only loads that went through, so the getter answers "state 0" when it is
                // asked before the first load has been applied and "state 1" before the second.
                ++applied;
            },
            [this] { return "state " + juce::String (applied); },
            std::move (holders), sorted);
    }

    int listen (const juce::String& listener, bool replays)
    {
        return model->addLoadCallback ([this, listener] (juce::String name, juce::String data)
                                       { heard.push_back ({ listener, name, data }); }, replays);
    }

    std::vector<juce::String> appliedNames() const
    {
        std::vector<juce::String> names;
        for (const auto& h : heard)
            if (h.listener == "apply")
                names.push_back (h.name);
        return names;
    }

    std::vector<Heard> heard;
    int applied = 0;
    bool failApply = false;
    // Declared last and so destroyed first, while the log and counters its callbacks refer to
    // still exist.
    std::unique_ptr<TempPresetBrowserModel> model;
};
}

TEST (TempPresetBrowserModel, StepsWrapAroundAtBothEndsOfTheFolder)
{
    Catalogue c ({ folder ("Pads", { "a", "b", "c" }), folder ("Keys", { "x", "y" }) });
    auto& m = *c.model;

    // "c" is index 2 of 3, so a step on gives 3, which wraps to 0, and a step back from 0 gives
    // -1, which wraps to 2; the last step back ends on index 1, "b".
    m.findAndLoad ("Pads", "c", false);
    m.toggleDirection (false, false);   // past the last: the first
    m.toggleDirection (true, false);    // before the first: the last
    m.toggleDirection (true, false);

    // The wrap has to use the size of the current folder: from "y" at index 1 the step reaches 2,
    // which is 0 in this folder of two but would be past its end with the first folder's size of
    // three.
    m.findAndLoad ("Keys", "y", false);
    m.toggleDirection (false, false);

    EXPECT_EQ (c.appliedNames(), (std::vector<juce::String> { "c", "a", "c", "b", "y", "x" }));
    EXPECT_EQ (m.currentFolder, "Keys");
    EXPECT_EQ (m.currentPreset, "x");
    EXPECT_EQ (m.currentIndex, 0);
}

// An unknown folder name falls back to the first folder, but the step still starts from the stored
// index, even one outside that folder, so the result has to be wrapped into range before it is
// used.
TEST (TempPresetBrowserModel, StepsInTheFirstFolderFromTheStoredIndexWhenTheCurrentFolderIsUnknown)
{
    struct Case { const char* currentFolder; int storedIndex; bool backwards; const char* expected; };
    // The negative row matters because C++ gives -4 % 3 as -1: a plain remainder would be no valid
    // index, and only after adding 3 is it 2, the index of "c".
    const Case cases[] = {
        { "", 0, false, "b" },
        { "", 0, true, "c" },
        { "Gone", 5, false, "a" },   // 6 wraps to 0
        { "Gone", 8, true, "b" },    // 7 wraps to 1
        { "Gone", -5, false, "c" },  // -4 wraps to 2
    };

    for (const auto& tc : cases)
    {
        Catalogue c ({ folder ("First", { "a", "b", "c" }), folder ("Second", { "z" }) });
        c.model->currentFolder = tc.currentFolder;
        c.model->currentIndex = tc.storedIndex;
        c.model->toggleDirection (tc.backwards, false);

        ASSERT_EQ (c.appliedNames().size(), 1u);
        EXPECT_EQ (c.appliedNames()[0], tc.expected) << "from " << tc.storedIndex << (tc.backwards ? " back" : " on");
        EXPECT_EQ (c.model->currentFolder, "First");
    }
}

TEST (TempPresetBrowserModel, EmptyCatalogueOrFolderLoadsNothingAndKeepsTheSelection)
{
    struct Case { const char* what; std::vector<Folder> folders; const char* currentFolder; };
    const Case cases[] = {
        { "no folder at all", {}, "" },
        { "empty current folder", { folder ("Empty", {}), folder ("Full", { "a" }) }, "Empty" },
        { "empty first folder", { folder ("Empty", {}), folder ("Full", { "a" }) }, "Unknown" },
    };

    for (const auto& tc : cases)
    {
        Catalogue c (tc.folders);
        c.listen ("display", true);
        auto& m = *c.model;
        m.currentFolder = tc.currentFolder;
        m.currentPreset = "kept";
        m.currentIndex = 3;

        m.toggleDirection (false, false);
        m.toggleDirection (true, true);
        m.randomizeWithinCurrentFolder();
        m.findAndLoad (tc.currentFolder, "kept", false);
        m.findAndLoad ("Empty", "", false);

        EXPECT_TRUE (c.heard.empty()) << tc.what;
        EXPECT_EQ (m.currentFolder, tc.currentFolder) << tc.what;
        EXPECT_EQ (m.currentPreset, "kept") << tc.what;
        EXPECT_EQ (m.currentIndex, 3) << tc.what;
        EXPECT_EQ (m.previousPreset, "") << tc.what;
        // The getter would have answered "state 0", so the empty text shows that no previous state
        // is stored for a load that never takes place.
        EXPECT_EQ (m.previousState, "") << tc.what;
    }
}

TEST (TempPresetBrowserModel, ReplayLoadsReachOnlyListenersRegisteredForReplaysInRegistrationOrder)
{
    Catalogue c ({ folder ("F", { "a", "b" }) });
    c.listen ("undo", false);
    c.listen ("display", true);
    c.listen ("memory", false);

    c.model->findAndLoad ("F", "a", false);
    EXPECT_EQ (c.heard, (std::vector<Heard> { { "apply", "a", "text of a" }, { "undo", "a", "text of a" },
                                              { "display", "a", "text of a" }, { "memory", "a", "text of a" } }));

    c.heard.clear();
    c.model->findAndLoad ("F", "b", true);
    c.model->toggleDirection (false, true);
    c.model->randomizeWithinCurrentFolder();   // always a replay
    // Three replays, each heard by the apply function and by "display", make six entries. A
    // listener that records loads can thus leave replays out by registering without them.
    ASSERT_EQ (c.heard.size(), 6u);
    for (const auto& h : c.heard)
        EXPECT_TRUE (h.listener == "apply" || h.listener == "display") << h;
}

TEST (TempPresetBrowserModel, ListenerIdsCountUpAndAreNeverReused)
{
    Catalogue c ({ folder ("F", { "a" }) });
    const int first = c.listen ("one", false);   // the load function holds id 0
    const int second = c.listen ("two", false);
    // Freeing id 1 must not make it available again: a caller still holding the old id could
    // otherwise remove a listener that belongs to someone else.
    c.model->removeLoadCallback (first);
    c.model->removeLoadCallback (first);          // twice, or an unknown id: nothing happens
    c.model->removeLoadCallback (99);
    const int third = c.listen ("three", true);

    EXPECT_EQ (first, 1);
    EXPECT_EQ (second, 2);
    EXPECT_EQ (third, 3);

    c.model->findAndLoad ("F", "a", false);
    EXPECT_EQ (c.heard, (std::vector<Heard> { { "apply", "a", "text of a" }, { "two", "a", "text of a" },
                                              { "three", "a", "text of a" } }));
}

TEST (TempPresetBrowserModel, ListenerMayRemoveItselfOrOthersWhileBeingCalled)
{
    Catalogue c ({ folder ("F", { "a", "b" }) });
    int selfId = -1, laterId = -1;
    int selfCalls = 0;
    selfId = c.model->addLoadCallback ([&] (juce::String, juce::String)
                                       {
                                           ++selfCalls;
                                           // The callback removes itself while it is running and
                                           // then one the model has not reached yet, so the walk
                                           // over the callbacks has to survive the list changing
                                           // under it.
                                           c.model->removeLoadCallback (selfId);
                                           c.model->removeLoadCallback (laterId);
                                       }, false);
    laterId = c.listen ("later", false);
    c.listen ("last", false);

    c.model->findAndLoad ("F", "a", false);
    c.model->findAndLoad ("F", "b", false);

    EXPECT_EQ (selfCalls, 1);
    // "later" is absent even from the first load, as it was removed before its turn, while "last"
    // behind it is not skipped.
    EXPECT_EQ (c.heard, (std::vector<Heard> { { "apply", "a", "text of a" }, { "last", "a", "text of a" },
                                              { "apply", "b", "text of b" }, { "last", "b", "text of b" } }));
}

TEST (TempPresetBrowserModel, LoadRemembersTheSelectionAndStateItReplaced)
{
    Catalogue c ({ folder ("F", { "a", "b" }), folder ("G", { "g" }) });
    auto& m = *c.model;

    m.findAndLoad ("F", "a", false);
    EXPECT_EQ (m.previousFolder, "");
    EXPECT_EQ (m.previousPreset, "");
    EXPECT_EQ (m.previousState, "state 0");

    // Marked as a replay, yet the previous fields are updated just as for an ordinary load; "state
    // 1" is the state after "a" was applied and before "g" was.
    m.findAndLoad ("G", "g", true);
    EXPECT_EQ (m.previousFolder, "F");
    EXPECT_EQ (m.previousPreset, "a");
    EXPECT_EQ (m.previousState, "state 1");
    EXPECT_EQ (m.currentFolder, "G");
    EXPECT_EQ (m.currentPreset, "g");
}

TEST (TempPresetBrowserModel, RandomPickLeavesTheSteppingPositionAndFavoursInnerEntries)
{
    Catalogue c ({ folder ("F", { "a", "b", "c" }) });
    auto& m = *c.model;
    m.findAndLoad ("F", "a", false);

    std::map<juce::String, int> picks;
    // With this many draws the standard deviation of each share is below 0.003, so the tolerance
    // of 0.02 leaves very little room for a chance failure.
    constexpr int draws = 30000;
    for (int i = 0; i < draws; ++i)
    {
        c.heard.clear();
        m.randomizeWithinCurrentFolder();
        ASSERT_EQ (c.heard.size(), 1u);
        ++picks[c.heard[0].name];
    }

    // round(2u) picks the ends with probability 1/4 each and the middle with 1/2.
    EXPECT_NEAR (picks["a"] / (double) draws, 0.25, 0.02);
    EXPECT_NEAR (picks["b"] / (double) draws, 0.50, 0.02);
    EXPECT_NEAR (picks["c"] / (double) draws, 0.25, 0.02);

    c.heard.clear();
    m.toggleDirection (false, false);
    ASSERT_EQ (c.appliedNames().size(), 1u);
    EXPECT_EQ (c.appliedNames()[0], "b");   // from "a", where the last step left it
}

TEST (TempPresetBrowserModel, SingleEntryFolderAlwaysLoadsThatEntry)
{
    Catalogue c ({ folder ("One", { "only" }) });
    c.model->toggleDirection (false, false);
    c.model->toggleDirection (true, false);
    c.model->randomizeWithinCurrentFolder();
    EXPECT_EQ (c.appliedNames(), (std::vector<juce::String> { "only", "only", "only" }));
    EXPECT_EQ (c.model->currentIndex, 0);
}

TEST (TempPresetBrowserModel, FindAndLoadMatchesExactlyAndLoadsEveryMatch)
{
    Catalogue c ({ folder ("F", { "a", "dup" }), folder ("G", { "dup" }), folder ("F", { "x", "dup" }) });
    auto& m = *c.model;

    m.findAndLoad ("F", "DUP", false);
    m.findAndLoad ("f", "dup", false);
    m.findAndLoad ("F", "missing", false);
    EXPECT_TRUE (c.heard.empty());

    m.findAndLoad ("F", "dup", false);
    // Two folders are called "F", and the entry from each is loaded, while the "dup" in "G" is
    // left alone.
    EXPECT_EQ (c.appliedNames(), (std::vector<juce::String> { "dup", "dup" }));
    EXPECT_EQ (m.currentIndex, 1);
    // The second match replaced the selection made by the first, so the previous folder is "F" and
    // not the empty name from before the search.
    EXPECT_EQ (m.previousFolder, "F");
}

TEST (TempPresetBrowserModel, ThrowingLoadFunctionLeavesTheSelectionAsItWas)
{
    Catalogue c ({ folder ("F", { "a", "b", "c" }) });
    auto& m = *c.model;
    c.listen ("undo", false);
    m.findAndLoad ("F", "a", false);
    c.heard.clear();

    c.failApply = true;
    EXPECT_NO_THROW (m.findAndLoad ("F", "c", false));
    EXPECT_NO_THROW (m.toggleDirection (false, false));
    EXPECT_NO_THROW (m.randomizeWithinCurrentFolder());

    EXPECT_TRUE (c.heard.empty());   // nobody records a load that did not happen
    EXPECT_EQ (m.currentPreset, "a");
    EXPECT_EQ (m.currentIndex, 0);
    EXPECT_EQ (m.previousPreset, "");
    EXPECT_EQ (m.previousState, "state 0");

    c.failApply = false;
    // Gives "b" only if the index is still 0: had the failed attempts moved it to 2, for "c", this
    // would wrap to "a".
    m.toggleDirection (false, false);
    EXPECT_EQ (c.appliedNames(), (std::vector<juce::String> { "b" }));
}

TEST (TempPresetBrowserModel, ThrowingListenerDoesNotStopTheOnesAfterIt)
{
    Catalogue c ({ folder ("F", { "a" }) });
    // Registered before "after", so its exception is raised while another listener is still
    // waiting. The preset is already applied by then, and the selection stays as loaded.
    c.model->addLoadCallback ([] (juce::String, juce::String) { throw std::runtime_error ("bad view"); }, true);
    c.listen ("after", true);

    EXPECT_NO_THROW (c.model->findAndLoad ("F", "a", false));
    EXPECT_EQ (c.heard, (std::vector<Heard> { { "apply", "a", "text of a" }, { "after", "a", "text of a" } }));
    EXPECT_EQ (c.model->currentPreset, "a");
}

TEST (TempPresetBrowserModel, SortingIgnoresCaseOnlyWhenAsked)
{
    // Capitals sort before small letters by character code, which would put "Beta" ahead of
    // "alpha"; the empty folder also checks that sorting drops nothing.
    const std::vector<Folder> folders { folder ("gamma", { "g2", "G1" }), folder ("Beta", { "zed", "Alpha", "beta" }), folder ("alpha", {}) };

    Catalogue sorted (folders, true);
    ASSERT_EQ (sorted.model->folders.size(), 3u);
    EXPECT_EQ (sorted.model->folders[0].name, "alpha");
    EXPECT_EQ (sorted.model->folders[1].name, "Beta");
    EXPECT_EQ (sorted.model->folders[2].name, "gamma");
    const auto& beta = sorted.model->folders[1].presets;
    EXPECT_EQ (beta[0].name, "Alpha");
    EXPECT_EQ (beta[1].name, "beta");
    EXPECT_EQ (beta[2].name, "zed");
    EXPECT_EQ (sorted.model->folders[2].presets[0].name, "G1");

    Catalogue asGiven (folders, false);
    EXPECT_EQ (asGiven.model->folders[0].name, "gamma");
    EXPECT_EQ (asGiven.model->folders[1].presets[0].name, "zed");
}

TEST (TempPresetBrowserModel, RefreshKeepsTheSelectionAndFindsItsNewPosition)
{
    std::vector<Folder> source { folder ("F", { "b", "c" }) };
    std::vector<std::unique_ptr<PresetHolder>> holders;

    // A holder whose content the test changes between refreshes, as files on disk would.
    struct ChangingHolder : PresetHolder
    {
        // Keeps a reference to the test's list, which therefore has to outlive the model that owns
        // this holder.
        explicit ChangingHolder (std::vector<Folder>& f) : source (f) {}
        // Hands out a copy, so whatever the model does to the folders it receives cannot reach the
        // source.
        std::vector<Folder>& getFolders() override { copy = source; return copy; }
        std::vector<Folder>& source;
        std::vector<Folder> copy;
    };
    holders.push_back (std::make_unique<ChangingHolder> (source));

    std::vector<juce::String> applied;
    TempPresetBrowserModel m ([&] (juce::String name, juce::String) { applied.push_back (name); },
                              [] { return juce::String(); }, std::move (holders), true);
    int refreshes = 0;
    m.onRefresh = [&] { ++refreshes; };

    m.findAndLoad ("F", "c", false);
    EXPECT_EQ (m.currentIndex, 1);

    source[0].presets.insert (source[0].presets.begin(), Preset { "a", "" });
    m.refresh();
    EXPECT_EQ (refreshes, 1);
    EXPECT_EQ (m.currentIndex, 2);
    // From index 2 of 3 the step wraps to "a"; from the old index 1 it would have loaded "c"
    // again.
    m.toggleDirection (false, false);
    EXPECT_EQ (applied.back(), "a");

    // The current entry's source is gone: the selection stays as it was.
    source[0].presets.erase (source[0].presets.begin());
    m.refresh();
    EXPECT_EQ (m.currentPreset, "a");
    EXPECT_EQ (m.currentIndex, 0);

    // Nothing left at all: the catalogue empties without calling the hook.
    source.clear();
    m.refresh();
    EXPECT_TRUE (m.folders.empty());
    EXPECT_EQ (refreshes, 2);
    EXPECT_NO_THROW (m.toggleDirection (false, false));
    EXPECT_EQ (applied.size(), 2u);
}

TEST (TempPresetBrowserModel, ClearingARefreshHookLeavesAHookInstalledSinceByAnotherOwner)
{
    Catalogue c ({ folder ("F", { "a" }) });
    int first = 0, second = 0, plain = 0;
    // Owners are told apart by address, so the equal values do not matter; both have to be
    // separate objects that live as long as they are used as keys.
    const int ownerA = 0, ownerB = 0;

    c.model->setRefreshHook (&ownerA, [&] { ++first; });
    c.model->refresh();
    c.model->setRefreshHook (&ownerB, [&] { ++second; });
    // Owner A no longer owns the hook, since B's call replaced it, so this has to do nothing.
    c.model->clearRefreshHook (&ownerA); // the older owner goes away
    c.model->refresh();
    EXPECT_EQ (first, 1);
    EXPECT_EQ (second, 1) << "the newer owner's hook survives the older owner's clear";

    c.model->clearRefreshHook (&ownerB);
    c.model->refresh();
    EXPECT_EQ (second, 1) << "the owner's own clear empties the hook";

    // A hook set directly is nobody's: no owner's clear removes it.
    c.model->onRefresh = [&] { ++plain; };
    c.model->clearRefreshHook (&ownerA);
    c.model->refresh();
    EXPECT_EQ (plain, 1);
}
