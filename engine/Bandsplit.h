#pragma once

#include "core/MPF.h"
#include "core/TimeInfo.h"
#include "engine/DSPProcess.h"
#include "engine/LR4.h"

#include <memory>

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

    // Two Outside splitters on the same input (the wet and the dry one): the leader keeps its
    // last stereo sub-block's input, output and starting sections, and this splitter takes that
    // output instead of filtering when its own sections and input are the same to the bit,
    // which makes its output the same to the bit. Anything else (a cut-off moved between the
    // two, a mono block, a longer block) and it filters as usual. Both must be Outside; set up
    // before audio runs.
    void takeOutputFrom (Bandsplit& leader) noexcept;

private:
    struct Recording
    {
        LR4 lowPassAtLow, highPassAtHigh; // as they were before the sub-block
        float input[2][maxBlockSize], output[2][maxBlockSize];
        int numSamples = 0; // 0: nothing recorded
    };

    bool takeRecordedOutput (float* left, float* right, int numSamples) noexcept;

    TimeInfo* timeInfo;
    MPF* lowCutoff;
    MPF* highCutoff;
    BandsplitTarget target;

    LR4 highPassAtLow, lowPassAtHigh, lowPassAtLow, highPassAtHigh;
    double lastSampleRate = -1.0, lastLow = -1.0, lastHigh = -1.0;

    std::unique_ptr<Recording> recording; // a leader's, made when a follower is set up
    Bandsplit* leader = nullptr;
};
