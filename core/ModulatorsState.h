#pragma once

#include <cstdint>

// The context of one modulated read. Each voice clock carries and advances its own copy;
// modulators only read it.
struct ModulatorsState
{
    static constexpr int maxVoices = 8;

    double ppqPosition = 0.0;
    double sampleTime = 0.0;
    int voiceIndex = 0;
    int voiceCount = 0;
    // Onsets of this voice so far; 64 bits, since at 1024 grains a second 32 would run out
    // after about 24 days and a source counting grains would stop.
    std::int64_t grainIndex = -1;
    bool storeDisplayValue = true;

    // How many modulated reads are nested inside this one (a source reading its own
    // parameters). Bounded so that a routing loop can never recurse without end.
    int nestingDepth = 0;

    // The voice's slot in per-voice records, whatever index a caller hands in.
    int voiceSlot() const noexcept
    {
        return voiceIndex < 0 ? 0 : (voiceIndex >= maxVoices ? maxVoices - 1 : voiceIndex);
    }
};
