#pragma once

#include "core/ModulatorsState.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

// A per-object generator for the audio thread, where rand() would take glibc's lock.
class SmallRandom
{
public:
    using PerVoice = std::array<SmallRandom, ModulatorsState::maxVoices>;

    explicit SmallRandom (uint32_t seed) noexcept
    {
        // SplitMix scrambles small or similar seeds into well-spread starting states.
        uint64_t z = (uint64_t) seed + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        state = (uint32_t) (z ^ (z >> 31));
        if (state == 0)
            state = 0x6d2b79f5u;
    }

    // One generator for each voice, voice 0 starting from seed itself. A voice that draws from
    // its own generator gets the same numbers however its onsets interleave with other voices'
    // onsets, which changes with where the host cuts its blocks.
    static PerVoice perVoice (uint32_t seed) noexcept
    {
        return perVoice (seed, std::make_index_sequence<ModulatorsState::maxVoices>());
    }

    // Uniform on 0..1, both ends included.
    float nextUnit() noexcept { return (float) ((double) (next() >> 8) / 16777215.0); }

private:
    template <std::size_t... Voice>
    static std::array<SmallRandom, sizeof... (Voice)> perVoice (uint32_t seed, std::index_sequence<Voice...>) noexcept
    {
        return { SmallRandom (seed + (uint32_t) Voice * 0x9e3779b9u)... };
    }

    uint32_t next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    uint32_t state;
};
