#pragma once

#include "core/RetiredSnapshots.h"

// Marks one audio block on a RetiredSnapshots set, also when the block is left early.
class ScopedAudioBlock
{
public:
    explicit ScopedAudioBlock (RetiredSnapshots& set) noexcept : snapshots (set) { snapshots.enterBlock(); }
    ~ScopedAudioBlock() { snapshots.leaveBlock(); }

    ScopedAudioBlock (const ScopedAudioBlock&) = delete;
    ScopedAudioBlock& operator= (const ScopedAudioBlock&) = delete;

private:
    RetiredSnapshots& snapshots;
};
