#pragma once

#include "engine/Poolable.h"

#include <memory>
#include <type_traits>
#include <vector>

// A fixed set of objects built before audio starts, handed out and taken back on the audio
// thread without allocating. Last in, first out.
template <typename T>
class Pool
{
    static_assert (std::is_base_of_v<Poolable, T>);

public:
    explicit Pool (std::size_t n)
    {
        items.reserve (n);
        freeIndices.reserve (n);
        taken.assign (n, false);

        for (std::size_t i = 0; i < n; ++i)
        {
            auto item = std::make_unique<T>();
            T* object = item.get();
            object->poolIndex = i;
            object->release = [this, object] { free (object); };
            items.push_back (std::move (item));
        }

        for (std::size_t i = 0; i < n; ++i)
            freeIndices.push_back (i);
    }

    Pool (const Pool&) = delete;
    Pool& operator= (const Pool&) = delete;

    // nullptr when every object is in use.
    T* take() noexcept
    {
        if (freeIndices.empty())
            return nullptr;

        const auto index = freeIndices.back();
        freeIndices.pop_back();
        taken[index] = true;
        return items[index].get();
    }

    // Objects of another pool, and objects already back, are ignored: a second return would
    // otherwise hand the same object to two owners.
    void free (T* object) noexcept
    {
        if (object == nullptr || object->poolIndex >= items.size())
            return;

        const auto index = object->poolIndex;
        if (items[index].get() != object || ! taken[index])
            return;

        taken[index] = false;
        freeIndices.push_back (index); // within the reserved capacity: never allocates
    }

    bool hasFree() const noexcept { return ! freeIndices.empty(); }
    std::size_t numFree() const noexcept { return freeIndices.size(); }
    std::size_t size() const noexcept { return items.size(); }
    T& operator[] (std::size_t index) const noexcept { return *items[index]; }

private:
    std::vector<std::unique_ptr<T>> items;
    std::vector<std::size_t> freeIndices;
    std::vector<bool> taken;
};
