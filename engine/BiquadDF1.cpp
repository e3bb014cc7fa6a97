#include "engine/BiquadDF1.h"
#include "engine/StereoBiquadRun.h"


void BiquadDF1::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const StereoChannels io (buffer);
    if (io.empty())
        return;

    StereoBiquadRun<1> run ({ this }, io.stereo);
    run.process (io.left, io.right, io.numSamples);
}

void BiquadDF1::processPair (BiquadDF1& first, juce::AudioBuffer<float>& firstBuffer, BiquadDF1& second,
                             juce::AudioBuffer<float>& secondBuffer) noexcept
{
    const StereoChannels one (firstBuffer), two (secondBuffer);
    if (one.empty() || two.empty() || ! one.stereo || ! two.stereo)
    {
        first.process (firstBuffer);
        second.process (secondBuffer);
        return;
    }

    const int common = std::min (one.numSamples, two.numSamples);
    StereoBiquadRun<1> runOne ({ &first }, true), runTwo ({ &second }, true);
    StereoBiquadRun<1>::processPair (runOne, one.left, one.right, runTwo, two.left, two.right, common);
    runOne.process (one.left + common, one.right + common, one.numSamples - common);
    runTwo.process (two.left + common, two.right + common, two.numSamples - common);
}

void BiquadDF1::reset() noexcept
{
    state[0] = {};
    state[1] = {};
}
