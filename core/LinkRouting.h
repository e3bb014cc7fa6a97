#pragma once

#include "core/PublishedSnapshot.h"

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
    };

    // Registers a parameter; returns its row in the table. Before any thread renders.
    int add (const MPF& parameter);

    // The links of the row, in link order; null while no table has been published.
    // Audio thread: inside a block, no locks, no allocation.
    const std::vector<Entry>* entriesFor (int row) const noexcept
    {
        const auto* table = pinned != nullptr ? pinned : published.load();
        return table != nullptr && row >= 0 && (size_t) row < table->rows.size() ? &table->rows[(size_t) row] : nullptr;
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
        explicit ScopedPin (LinkRouting& r) noexcept : routing (r) { routing.pinned = routing.published.load(); }
        ~ScopedPin() { routing.pinned = nullptr; }
        ScopedPin (const ScopedPin&) = delete;
        ScopedPin& operator= (const ScopedPin&) = delete;

    private:
        LinkRouting& routing;
    };

    void setRetiredSnapshots (RetiredSnapshots* retired) { published.setRetiredSnapshots (retired); }

private:
    struct Table
    {
        std::vector<std::vector<Entry>> rows;
    };

    void publish();

    std::vector<const MPF*> parameters;
    PublishedSnapshot<Table> published;
    const Table* pinned = nullptr;
    int batchDepth = 0;
    bool pending = false;
};
