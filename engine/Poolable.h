#pragma once

#include <cstddef>
#include <functional>

// Base of every object that lives in a Pool: it knows its slot and how to go back.
class Poolable
{
public:
    virtual ~Poolable() = default;

    std::size_t poolIndex = 0;
    // Set by the pool; returns this object to it. Never called on a free object.
    std::function<void()> release;
};
