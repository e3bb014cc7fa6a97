#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "core/TimeInfo.h"

#include <cstdint>
#include <optional>

// Turns what a host's play head says at the start of a block into the processor's TimeInfo, so
// that the time-warp pattern stays in step with the song whatever the host tells.
//
// A host that gives the position in quarter notes every block (every VST3 host) is taken as it
// says. Some LV2 hosts send a position only when the transport changes, and without quarter
// notes (only the sample position, the bar, the time signature, the tempo and the speed); JUCE's
// LV2 wrapper then gives no position at all in the blocks between. For those, the quarter notes
// are derived from what the position carries, and the blocks without one carry the last
// position on by the tempo while the host plays and hold it while it is stopped. A host that
// never gives a position leaves the processor on its own running count.
//
// Audio thread only: no allocation, no lock.
class HostPosition
{
public:
    // `position` is what the play head returned for this block, null when there is no play head
    // or it gave nothing. Writes the tempo, the position and the playing flag into `time`.
    void beginBlock (const juce::AudioPlayHead::PositionInfo* position, int numSamples, TimeInfo& time) noexcept;

private:
    // The position a host's report places the block at when it gives no quarter notes.
    std::optional<double> place (const juce::AudioPlayHead::PositionInfo& position, const TimeInfo& time, double carried) const noexcept;

    // A position with a place in the song (quarter notes, a sample position or a bar) has come.
    bool located = false;
    // Where this block started, and how far it goes while the host plays.
    double blockStart = 0.0;
    double blockBeats = 0.0;
    // The host's sample position at this block's start, when it gave one.
    bool frameKnown = false;
    int64_t blockFrame = 0;
    int blockLength = 0;
};
