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

    // A new cut-off is not taken at once: a section whose coefficients jump rings, and the
    // band's edge would click. Each edge glides there in octaves, in equal steps every
    // glideStepSamples samples, over glideSeconds whatever the distance; the last step lands
    // on the new cut-off exactly, so settled sections are those of the cut-off itself. The
    // steps count samples, not sub-blocks: the glide is the same for every block size.
    static constexpr double glideSeconds = 0.05;
    static constexpr int glideStepSamples = 16;

    Bandsplit (TimeInfo& timeInfo, MPF& lowCutoff, MPF& highCutoff, BandsplitTarget target);

    // Recomputes the sections only when one of the three values changed; filter states are
    // kept, so moving a cut-off does not restart the filters.
    void reconfigureChains (double sampleRate, double low, double high) noexcept;

    void render (juce::AudioBuffer<float>& buffer) override;

    // Zeroes the state of all four sections (the history clearing).
    void reset() noexcept;
    // Audio is about to start (again): the next block takes the edges then in force at once.
    void prepare (int) override { glideSampleRate = -1.0; }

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

    // The band's two edges in Hz, clamped to what the sections take, not yet ordered.
    struct Edges
    {
        double a = 0.0, b = 0.0;
        bool operator== (const Edges&) const = default;
    };

    Edges edgesAsSet (double sampleRate) const noexcept;
    // Follows a new target: starts a glide towards it, or takes it at once where there is
    // nothing to glide from (the first block, a new sample rate, a reset).
    void aimAt (const Edges& target, double sampleRate) noexcept;
    // One step of the glide.
    void stepGlide() noexcept;
    // Sections for the edges where the glide has got to.
    void configureForEdges (double sampleRate) noexcept;
    // The filters over samples [from, from + count) with the sections as they are.
    void filter (float* left, float* right, int count, bool stereo) noexcept;

    TimeInfo* timeInfo;
    MPF* lowCutoff;
    MPF* highCutoff;
    BandsplitTarget target;

    LR4 highPassAtLow, lowPassAtHigh, lowPassAtLow, highPassAtHigh;
    double lastSampleRate = -1.0, lastLow = -1.0, lastHigh = -1.0;

    Edges goal, edges;               // where the edges go and where they are, in Hz
    double currentOctaves[2] {};     // the same as log2 (Hz), where the glide steps
    double stepOctaves[2] {};
    int stepsLeft = 0;               // the glide's steps still to take; 0: settled on target
    int samplesToStep = 0;           // samples until the next step is due
    double glideSampleRate = -1.0;   // the rate the glide was set up for; -1: nothing to glide from

    std::unique_ptr<Recording> recording; // a leader's, made when a follower is set up
    Bandsplit* leader = nullptr;
};
