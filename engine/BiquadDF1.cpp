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

void BiquadDF1::reset() noexcept
{
    state[0] = {};
    state[1] = {};
}
