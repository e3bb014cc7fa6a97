#pragma once

#include "core/RetiredSnapshots.h"

#include <atomic>
#include <memory>
#include <vector>

// One immutable value handed from the thread that edits it to the audio thread. The writer
// replaces it whole; the reader loads the pointer and never frees. A replaced value goes to the
// RetiredSnapshots set, which frees it once the audio thread has left every block that could
// have loaded it; without such a set it is kept until this object dies.
template <typename T>
class PublishedSnapshot
{
public:
    PublishedSnapshot() = default;
    ~PublishedSnapshot() { delete current.exchange (nullptr); }

    // Any thread, no locks, no allocation. Valid until the end of the caller's block.
    // Sequentially consistent, like RetiredSnapshots' block flags: the proof that a retired
    // value is unreachable pairs this load with the writer's exchange.
    const T* load() const noexcept { return current.load(); }

    // Writer side only.
    void publish (std::unique_ptr<const T> fresh)
    {
        const T* old = current.exchange (fresh.release());
        if (old == nullptr)
            return;

        if (retired != nullptr)
            retired->retire (old);
        else
            keptUntilDestruction.emplace_back (old);
    }

    void setRetiredSnapshots (RetiredSnapshots* set) { retired = set; }

private:
    std::atomic<const T*> current { nullptr };
    RetiredSnapshots* retired = nullptr;
    std::vector<std::unique_ptr<const T>> keptUntilDestruction;

    PublishedSnapshot (const PublishedSnapshot&) = delete;
    PublishedSnapshot& operator= (const PublishedSnapshot&) = delete;
};
