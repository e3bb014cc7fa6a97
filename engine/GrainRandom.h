#pragma once

#include <cstdint>

// A small generator owned by one audio object: no lock, no shared state (the C library's
// rand() takes a lock). xorshift64* with a fixed seed, so a render is repeatable.
class GrainRandom
{
public:
    explicit GrainRandom (uint64_t seed = 0x9E3779B97F4A7C15ull) noexcept : state (seed != 0 ? seed : 1) {}

    // Uniform on [0, 1).
    double nextUnit() noexcept
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return (double) ((state * 2685821657736338717ull) >> 11) * 0x1.0p-53;
    }

private:
    uint64_t state;
};
