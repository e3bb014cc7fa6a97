#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Frees data that the audio thread may still be reading, once it has provably moved on.
// The audio thread only touches two atomics (enterBlock / leaveBlock); everything else runs on
// the threads that publish new data.
class RetiredSnapshots
{
public:
    ~RetiredSnapshots() { collect (true); }

    // Audio thread, around each processed block.
    void enterBlock() noexcept { inBlock.store (true, std::memory_order_seq_cst); }
    void leaveBlock() noexcept
    {
        blocksDone.fetch_add (1, std::memory_order_seq_cst);
        inBlock.store (false, std::memory_order_seq_cst);
    }

    // Publishing thread: the object was swapped out of every atomic pointer before this call.
    template <typename T>
    void retire (const T* object)
    {
        if (object == nullptr)
            return;

        std::lock_guard<std::mutex> lock (mutex);
        pending.push_back ({ blocksDone.load (std::memory_order_seq_cst), [object] { delete object; } });
        collectLocked (false);
    }

    // Frees every retired object that no block can still be reading.
    void collect (bool force = false)
    {
        std::lock_guard<std::mutex> lock (mutex);
        collectLocked (force);
    }

    size_t numPending()
    {
        std::lock_guard<std::mutex> lock (mutex);
        return pending.size();
    }

private:
    struct Entry
    {
        unsigned long long retiredAt;
        std::function<void()> free;
    };

    void collectLocked (bool force)
    {
        const bool idle = ! inBlock.load (std::memory_order_seq_cst);
        const auto done = blocksDone.load (std::memory_order_seq_cst);

        // A block that ended after the swap is the one that could have seen the old data;
        // blocks starting after the swap see the new data.
        for (auto it = pending.begin(); it != pending.end();)
        {
            if (force || idle || done != it->retiredAt)
            {
                it->free();
                it = pending.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    std::atomic<bool> inBlock { false };
    std::atomic<unsigned long long> blocksDone { 0 };
    std::mutex mutex;
    std::vector<Entry> pending;
};
