#include "core/HostPosition.h"

#include <cmath>
#include <optional>

namespace
{
using PositionInfo = juce::AudioPlayHead::PositionInfo;

// The start of the bar the host names, in quarter notes, and the bar's length; nothing when the
// bar or a usable time signature is missing. Bars count from 0.
struct Bar
{
    double start, length;
};

std::optional<Bar> barOf (const PositionInfo& position) noexcept
{
    const auto bar = position.getBarCount();
    const auto signature = position.getTimeSignature();
    if (! bar.hasValue() || ! signature.hasValue() || signature->numerator <= 0 || signature->denominator <= 0)
        return std::nullopt;

    const double length = 4.0 * signature->numerator / signature->denominator;
    return Bar { (double) *bar * length, length };
}
}

void HostPosition::beginBlock (const PositionInfo* position, int numSamples, TimeInfo& time) noexcept
{
    // Where this block starts when the host says nothing new: the last block's start, moved on
    // by that block while the host played.
    const bool wasPlaying = time.isPlaying;
    const double carried = blockStart + (wasPlaying ? blockBeats : 0.0);
    const int64_t nextFrame = blockFrame + (wasPlaying ? blockLength : 0);

    if (position == nullptr)
    {
        if (located)
            time.ppqPosition = carried;
        blockFrame = nextFrame;
    }
    else
    {
        // Every beat-to-sample conversion divides by the tempo: a tempo the host got wrong is
        // ignored and the last valid one kept.
        if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
            time.bpm = *bpm;

        const auto frame = position->getTimeInSamples();
        const auto ppq = position->getPpqPosition();

        if (ppq.hasValue() && std::isfinite (*ppq))
        {
            time.ppqPosition = *ppq;
            located = true;
        }
        else if (located && frameKnown && frame.hasValue() && *frame == nextFrame)
        {
            // The transport went on from where it was (a tempo change, a start or a stop at
            // the same place): the count carried through the song so far is right, where a
            // position worked out from the sample position at today's tempo would not be.
            time.ppqPosition = carried;
        }
        else if (const auto placed = place (*position, time, carried); placed.has_value())
        {
            time.ppqPosition = *placed;
            located = true;
        }
        else if (located)
        {
            time.ppqPosition = carried;
        }

        frameKnown = frame.hasValue();
        blockFrame = frame.orFallback (0);
        time.isPlaying = position->getIsPlaying();
    }

    blockStart = time.ppqPosition;
    blockBeats = time.bpm / 60.0 / (double) time.sampleRate * numSamples;
    blockLength = numSamples;
}

std::optional<double> HostPosition::place (const PositionInfo& position, const TimeInfo& time, double carried) const noexcept
{
    const auto bar = barOf (position);
    const auto inBar = [&bar, &time] (double quarters)
    {
        // A sample position rounded to whole samples may land a hair before its bar line.
        const double slack = 2.0 * time.bpm / 60.0 / (double) time.sampleRate;
        return quarters >= bar->start - slack && quarters < bar->start + bar->length + slack;
    };

    if (const auto frame = position.getTimeInSamples(); frame.hasValue())
    {
        // Exact while the tempo has not changed since the song's start. Where it has, the
        // sample position at today's tempo falls outside the bar the host names, and the bar's
        // start is nearer the truth.
        const double fromFrame = (double) *frame / (double) time.sampleRate * time.bpm / 60.0;
        return bar.has_value() && ! inBar (fromFrame) ? bar->start : fromFrame;
    }

    if (bar.has_value())
        return located && inBar (carried) ? carried : bar->start;

    return std::nullopt;
}
