#pragma once

#include "core/MPF.h"
#include "core/TimeInfo.h"
#include "engine/DSPProcess.h"
#include "engine/LR4.h"

// Which side of the two cut-offs a band splitter keeps.
enum class BandsplitTarget : int
{
    Inside = 0,  // the band between the cut-offs
    Outside = 1  // what lies below the low and above the high cut-off
};

// Linkwitz-Riley crossover block. Inside is the band from the low to the high cut-off
// (high-pass at the low, low-pass at the high one); Outside is the sum of a low-pass at the low
// cut-off and a high-pass at the high one. An Inside and an Outside splitter on the same
// cut-offs sum nearly flat when the cut-offs are far apart (within about 0.1 dB a decade
// apart) and dip by a few decibels around them when they are close: the profiles and presets
// are voiced with that dip.
class Bandsplit : public DSPProcess
{
public:
    using BiquadDF1 = ::BiquadDF1;
    using LR4 = ::LR4;

    // Cut-offs closer than this are pushed apart so the band never collapses.
    static constexpr double minimumBandwidth = 20.0;

    Bandsplit (TimeInfo& timeInfo, MPF& lowCutoff, MPF& highCutoff, BandsplitTarget target);

    // Recomputes the sections only when one of the three values changed; filter states are
    // kept, so moving a cut-off does not restart the filters.
    void reconfigureChains (double sampleRate, double low, double high) noexcept;

    void render (juce::AudioBuffer<float>& buffer) override;

    // Zeroes the state of all four sections (the history clearing).
    void reset() noexcept;

    BandsplitTarget getTarget() const noexcept { return target; }

private:
    TimeInfo* timeInfo;
    MPF* lowCutoff;
    MPF* highCutoff;
    BandsplitTarget target;

    LR4 highPassAtLow, lowPassAtHigh, lowPassAtLow, highPassAtHigh;
    double lastSampleRate = -1.0, lastLow = -1.0, lastHigh = -1.0;
};
