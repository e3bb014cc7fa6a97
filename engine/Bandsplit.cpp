/*
 * Keeps either the band between two cut-offs or what lies outside it, filtering the stereo pair in
 * place. For each block render() compares the cut-offs with the current goal; if they moved, the
 * edges glide there in short runs with the filters reconfigured between them, otherwise the block
 * is filtered in one go. In that steady case an Outside split can copy the result of a leader
 * whose filters and input match its own, which needs the leader to have rendered the block first.
 */
#include "engine/Bandsplit.h"
#include "engine/StereoBiquadRun.h"

#include <algorithm>
#include <cmath>
#include <cstring>

Bandsplit::Bandsplit (TimeInfo& info, MPF& low, MPF& high, BandsplitTarget t)
    : timeInfo (&info), lowCutoff (&low), highCutoff (&high), target (t)
{
}

void Bandsplit::reconfigureChains (double sampleRate, double low, double high) noexcept
{
    // The comparison is exact on purpose: steady edges skip the coefficient work, and the smallest
    // glide step still gets through. All four chains are set together, so one set of remembered
    // values covers them.
    if (sampleRate == lastSampleRate && low == lastLow && high == lastHigh)
        return;

    highPassAtLow.configure (BiquadType::HighPass, sampleRate, low);
    lowPassAtHigh.configure (BiquadType::LowPass, sampleRate, high);
    lowPassAtLow.configure (BiquadType::LowPass, sampleRate, low);
    highPassAtHigh.configure (BiquadType::HighPass, sampleRate, high);

    lastSampleRate = sampleRate;
    lastLow = low;
    lastHigh = high;
}

Bandsplit::Edges Bandsplit::edgesAsSet (double sampleRate) const noexcept
{
    // Clamping first keeps a NaN edge out of the glide and of min/max; the clamp is monotonic,
    // so clamping before ordering the edges gives what ordering first would.
    const double top = BiquadSolver::maxFrequencyRatio * sampleRate;
    const double lo = BiquadSolver::minFrequency;
    return { BiquadSolver::clampRejectingNaN (lowCutoff->getStaticValueScaled(), lo, top),
             BiquadSolver::clampRejectingNaN (highCutoff->getStaticValueScaled(), lo, top) };
}

void Bandsplit::aimAt (const Edges& newGoal, double sampleRate) noexcept
{
    // A changed rate, or the -1 left by reset(), jumps straight to the goal. Later calls compare
    // against that goal.
    if (sampleRate != glideSampleRate)
    {
        glideSampleRate = sampleRate;
        goal = edges = newGoal;
        currentOctaves[0] = std::log2 (edges.a);
        currentOctaves[1] = std::log2 (edges.b);
        stepsLeft = 0;
        return;
    }

    if (newGoal == goal)
        return;

    goal = newGoal;
    // At least one step, since the step sizes below are divided by this count. A goal that changes
    // in mid-glide starts from the octaves reached so far, so the edge does not jump. From 100 to
    // 400 Hz is two octaves; in 8 steps each adds 0.25, which puts step 4 at 200 Hz.
    stepsLeft = std::max (1, (int) std::lround (glideSeconds * sampleRate / glideStepSamples));
    stepOctaves[0] = (std::log2 (goal.a) - currentOctaves[0]) / stepsLeft;
    stepOctaves[1] = (std::log2 (goal.b) - currentOctaves[1]) / stepsLeft;
    // Zero makes the next render() take the first step at once.
    samplesToStep = 0;
}

void Bandsplit::stepGlide() noexcept
{
    samplesToStep = glideStepSamples;
    if (--stepsLeft > 0)
    {
        currentOctaves[0] += stepOctaves[0];
        currentOctaves[1] += stepOctaves[1];
        edges = { std::exp2 (currentOctaves[0]), std::exp2 (currentOctaves[1]) };
        return;
    }

    // The last step takes the goal itself, so rounding in the summed steps leaves no offset
    // behind.
    stepsLeft = 0;
    edges = goal;
    currentOctaves[0] = std::log2 (edges.a);
    currentOctaves[1] = std::log2 (edges.b);
}

void Bandsplit::configureForEdges (double sampleRate) noexcept
{
    const double top = BiquadSolver::maxFrequencyRatio * sampleRate;
    // The edges are ordered here and not before the glide, so each follows its own parameter even
    // when the two cross on the way.
    const double f1 = std::min (edges.a, edges.b);
    double f2 = std::max (edges.a, edges.b);

    // A band that is too narrow is widened upwards only. Close to the top limit there may be no
    // room, and it then stays narrower than the minimum.
    if (f2 - f1 < minimumBandwidth)
        f2 = std::min (f1 + minimumBandwidth, top);

    reconfigureChains (sampleRate, f1, f2);
}

void Bandsplit::filter (float* left, float* right, int count, bool stereo) noexcept
{
    // Every section runs in the same pass, each rounding to float as a pass over the buffer would.
    if (target == BandsplitTarget::Inside)
    {
        // Two high-pass and two low-pass sections run in series, so what is left is the band that
        // passes both.
        const auto hp = highPassAtLow.sections();
        const auto lp = lowPassAtHigh.sections();
        StereoBiquadRun<4> run ({ hp[0], hp[1], lp[0], lp[1] }, stereo);
        run.process (left, right, count);
        return;
    }

    // The sum of the two branches, each rounded to float as it would be in a buffer of its own.
    StereoBiquadRun<2> lower (lowPassAtLow.sections(), stereo);
    StereoBiquadRun<2> upper (highPassAtHigh.sections(), stereo);
    StereoBiquadRun<2>::processSum (lower, upper, left, right, count);
}

void Bandsplit::render (juce::AudioBuffer<float>& buffer)
{
    const double sr = timeInfo->sampleRate;
    if (sr < 1.0)
        return;

    aimAt (edgesAsSet (sr), sr);

    // Only the stereo pair is filtered.
    const StereoChannels io (buffer);

    if (stepsLeft > 0)
    {
        // A gliding leader records nothing: its sections change within the block.
        if (recording != nullptr)
            recording->numSamples = 0;

        const int n = buffer.getNumSamples();
        for (int done = 0; done < n;)
        {
            // The countdown carries over between blocks, so the glide's pace does not depend on
            // block size. With steps of, say, 32 samples, a block of 50 runs 32 and 18, and the
            // next block begins with the remaining 14.
            if (stepsLeft > 0 && samplesToStep == 0)
                stepGlide();
            configureForEdges (sr);

            const int count = stepsLeft > 0 ? std::min (n - done, samplesToStep) : n - done;
            // The glide moves on even when there are no channels to filter.
            if (! io.empty())
                filter (io.left + done, io.right + done, count, io.stereo);
            if (stepsLeft > 0)
                samplesToStep -= count;
            done += count;
        }
        return;
    }

    configureForEdges (sr);
    if (io.empty())
        return;

    if (target == BandsplitTarget::Inside)
    {
        filter (io.left, io.right, io.numSamples, io.stereo);
        return;
    }

    if (takeRecordedOutput (io.left, io.right, io.numSamples))
        return;

    // A recording exists only once a follower has asked for one, and its buffers hold at most
    // maxBlockSize samples.
    Recording* record = recording != nullptr && io.stereo && io.numSamples <= maxBlockSize ? recording.get() : nullptr;
    if (record != nullptr)
    {
        // Filters and input are copied before filtering, because filter() advances the states and
        // overwrites the samples; a follower compares its own starting point with these.
        record->lowPassAtLow = lowPassAtLow;
        record->highPassAtHigh = highPassAtHigh;
        std::copy (io.left, io.left + io.numSamples, record->input[0]);
        std::copy (io.right, io.right + io.numSamples, record->input[1]);
    }

    filter (io.left, io.right, io.numSamples, io.stereo);

    if (record != nullptr)
    {
        std::copy (io.left, io.left + io.numSamples, record->output[0]);
        std::copy (io.right, io.right + io.numSamples, record->output[1]);
        record->numSamples = io.numSamples;
    }
}

void Bandsplit::takeOutputFrom (Bandsplit& leaderSplit) noexcept
{
    jassert (target == BandsplitTarget::Outside && leaderSplit.target == BandsplitTarget::Outside && &leaderSplit != this);
    // Created while the splits are being linked, so render() finds it ready and does not allocate
    // it. Several followers can share one leader's recording.
    if (leaderSplit.recording == nullptr)
        leaderSplit.recording = std::make_unique<Recording>();
    leader = &leaderSplit;
}

bool Bandsplit::takeRecordedOutput (float* left, float* right, int numSamples) noexcept
{
    // Equal pointers mean a single channel, and a leader records stereo only.
    if (leader == nullptr || leader->recording == nullptr || left == right)
        return false;

    // The output is a function of the sections' coefficients and states and of the input
    // alone: when all three are the leader's to the bit, so is the output.
    const Recording& r = *leader->recording;
    // The cheap tests come first. Comparing bytes is stricter than comparing values: 0.0 and -0.0
    // count as different.
    if (r.numSamples != numSamples || ! lowPassAtLow.sameAs (r.lowPassAtLow) || ! highPassAtHigh.sameAs (r.highPassAtHigh)
        || std::memcmp (left, r.input[0], sizeof (float) * (size_t) numSamples) != 0
        || std::memcmp (right, r.input[1], sizeof (float) * (size_t) numSamples) != 0)
        return false;

    std::copy (r.output[0], r.output[0] + numSamples, left);
    std::copy (r.output[1], r.output[1] + numSamples, right);
    // Taking over the leader's states after the block leaves these filters as if they had run
    // themselves, so the next block continues without a break.
    lowPassAtLow = leader->lowPassAtLow;
    highPassAtHigh = leader->highPassAtHigh;
    return true;
}

void Bandsplit::reset() noexcept
{
    // Nothing sounds from before: the next block takes the cut-offs at once.
    glideSampleRate = -1.0;
    // All four are reset whatever the target, just as reconfigureChains() configures all four.
    highPassAtLow.reset();
    lowPassAtHigh.reset();
    lowPassAtLow.reset();
    highPassAtHigh.reset();
}
