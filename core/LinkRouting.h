#pragma once

#include "core/ModulatorsState.h"
#include "core/PublishedSnapshot.h"

#include <cstdint>
#include <vector>

class InterModulator;
class MPF;

// The modulation links of every parameter of a model as one immutable table, so that a change
// touching many parameters at once (a profile switch replacing every link) reaches the audio
// thread in one step: it sees the whole old table or the whole new one, never an empty or
// half-built set. Changes made inside a ScopedBatch are published once, when the outermost
// batch ends.
//
// Writers (message and host threads) hold the model's state lock. The audio thread pins the
// table for the length of a block (ScopedPin), so every read in one block uses the same table.
class LinkRouting
{
public:
    struct Entry
    {
        InterModulator* source;
        float amount;
        bool isBipolar;
        int linkType;
        // The source reads nothing of the moment, and neither does any source linked onto what
        // it reads, all the way down: it gives one value per voice while no value, link or curve
        // changes.
        bool steady = false;
    };

    struct Row
    {
        std::vector<Entry> entries;
        // The row has links and every one is steady: the parameter's modulated value is then
        // one per voice while no value, link or curve changes.
        bool steady = false;
    };

    // Registers a parameter; returns its row in the table. Before any thread renders.
    int add (const MPF& parameter);

    // The row of a parameter; null while no table has been published.
    // Audio thread: inside a block, no locks, no allocation.
    const Row* rowFor (int row) const noexcept
    {
        const auto* table = pinned != nullptr ? pinned : published.load();
        return table != nullptr && row >= 0 && (size_t) row < table->rows.size() ? &table->rows[(size_t) row] : nullptr;
    }

    // The links of the row, in link order; null while no table has been published.
    const std::vector<Entry>* entriesFor (int row) const noexcept
    {
        const auto* found = rowFor (row);
        return found != nullptr ? &found->entries : nullptr;
    }

    // A parameter's links changed: rebuilds and publishes the table, or marks it for the end of
    // the current batch.
    void changed();

    class ScopedBatch
    {
    public:
        explicit ScopedBatch (LinkRouting& r) : routing (r) { ++routing.batchDepth; }
        ~ScopedBatch();
        ScopedBatch (const ScopedBatch&) = delete;
        ScopedBatch& operator= (const ScopedBatch&) = delete;

    private:
        LinkRouting& routing;
    };

    // Audio thread, inside a block marked on the same RetiredSnapshots set.
    class ScopedPin
    {
    public:
        // What reads keep is trusted only under the table it was read from: a block that pins
        // another table than the block before, and a block that ends with a newer table
        // published than the one it pinned, move the inputs generation on.
        explicit ScopedPin (LinkRouting& r) noexcept : routing (r)
        {
            routing.pinned = routing.published.load();
            const auto serial = routing.pinned != nullptr ? routing.pinned->serial : 0;
            if (serial != routing.pinnedSerial)
            {
                routing.pinnedSerial = serial;
                ModulatorsState::inputsChanged();
            }
        }
        ~ScopedPin()
        {
            if (routing.published.load() != routing.pinned)
                ModulatorsState::inputsChanged();
            routing.pinned = nullptr;
        }
        ScopedPin (const ScopedPin&) = delete;
        ScopedPin& operator= (const ScopedPin&) = delete;

    private:
        LinkRouting& routing;
    };

    void setRetiredSnapshots (RetiredSnapshots* retired) { published.setRetiredSnapshots (retired); }

private:
    struct Table
    {
        std::vector<Row> rows;
        // Unique among the tables of this routing: a table's address may come back.
        std::uint64_t serial = 0;
    };

    void publish();

    std::vector<const MPF*> parameters;
    PublishedSnapshot<Table> published;
    std::uint64_t publications = 0;
    const Table* pinned = nullptr;
    std::uint64_t pinnedSerial = 0;
    int batchDepth = 0;
    bool pending = false;
};
