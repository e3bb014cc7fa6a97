#include "engine/Bandsplit.h"
#include "engine/StereoBiquadRun.h"

#include <algorithm>
#include <cstring>

Bandsplit::Bandsplit (TimeInfo& info, MPF& low, MPF& high, BandsplitTarget t)
    : timeInfo (&info), lowCutoff (&low), highCutoff (&high), target (t)
{
}

void Bandsplit::reconfigureChains (double sampleRate, double low, double high) noexcept
{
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

void Bandsplit::render (juce::AudioBuffer<float>& buffer)
{
    const double sr = timeInfo->sampleRate;
    if (sr < 1.0)
        return;

    const double a = lowCutoff->getStaticValueScaled();
    const double b = highCutoff->getStaticValueScaled();
    const double top = BiquadSolver::maxFrequencyRatio * sr;
    const double lo = BiquadSolver::minFrequency;

    // Clamping first keeps a NaN edge out of min/max; the clamp is monotonic, so the order
    // of the two steps does not matter otherwise.
    const double ca = BiquadSolver::clampRejectingNaN (a, lo, top);
    const double cb = BiquadSolver::clampRejectingNaN (b, lo, top);
    const double f1 = std::min (ca, cb);
    double f2 = std::max (ca, cb);

    if (f2 - f1 < minimumBandwidth)
        f2 = std::min (f1 + minimumBandwidth, top);

    reconfigureChains (sr, f1, f2);

    // Only the stereo pair is filtered. Every section runs in the same pass, each rounding to
    // float as a pass over the buffer would.
    const StereoChannels io (buffer);
    if (io.empty())
        return;


    if (target == BandsplitTarget::Inside)
    {
        const auto hp = highPassAtLow.sections();
        const auto lp = lowPassAtHigh.sections();
        StereoBiquadRun<4> run ({ hp[0], hp[1], lp[0], lp[1] }, io.stereo);
        run.process (io.left, io.right, io.numSamples);
        return;
    }

    if (takeRecordedOutput (io.left, io.right, io.numSamples))
        return;

    Recording* record = recording != nullptr && io.stereo && io.numSamples <= maxBlockSize ? recording.get() : nullptr;
    if (record != nullptr)
    {
        record->lowPassAtLow = lowPassAtLow;
        record->highPassAtHigh = highPassAtHigh;
        std::copy (io.left, io.left + io.numSamples, record->input[0]);
        std::copy (io.right, io.right + io.numSamples, record->input[1]);
    }

    {
        // The sum of the two branches, each rounded to float as it would be in a buffer of its own.
        StereoBiquadRun<2> lower (lowPassAtLow.sections(), io.stereo);
        StereoBiquadRun<2> upper (highPassAtHigh.sections(), io.stereo);
        StereoBiquadRun<2>::processSum (lower, upper, io.left, io.right, io.numSamples);
    } // the runs hand their states back here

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
    if (leaderSplit.recording == nullptr)
        leaderSplit.recording = std::make_unique<Recording>();
    leader = &leaderSplit;
}

bool Bandsplit::takeRecordedOutput (float* left, float* right, int numSamples) noexcept
{
    if (leader == nullptr || leader->recording == nullptr || left == right)
        return false;

    // The output is a function of the sections' coefficients and states and of the input
    // alone: when all three are the leader's to the bit, so is the output.
    const Recording& r = *leader->recording;
    if (r.numSamples != numSamples || ! lowPassAtLow.sameAs (r.lowPassAtLow) || ! highPassAtHigh.sameAs (r.highPassAtHigh)
        || std::memcmp (left, r.input[0], sizeof (float) * (size_t) numSamples) != 0
        || std::memcmp (right, r.input[1], sizeof (float) * (size_t) numSamples) != 0)
        return false;

    std::copy (r.output[0], r.output[0] + numSamples, left);
    std::copy (r.output[1], r.output[1] + numSamples, right);
    lowPassAtLow = leader->lowPassAtLow;
    highPassAtHigh = leader->highPassAtHigh;
    return true;
}

void Bandsplit::reset() noexcept
{
    highPassAtLow.reset();
    lowPassAtHigh.reset();
    lowPassAtLow.reset();
    highPassAtHigh.reset();
}
