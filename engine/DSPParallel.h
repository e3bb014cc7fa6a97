#pragma once

#include "core/LinearRamp.h"
#include "engine/DSPProcess.h"
#include <functional>
#include <memory>
#include <vector>

// Parallel sum: each branch renders its own copy of the input; the branches are summed, each
// scaled by gainFunction(branchIndex). Gain changes are ramped over one sub-block, or over a
// fixed number of samples once setGainGlide has set one.
class DSPParallel : public DSPProcess
{
public:
    DSPParallel (std::vector<DSPProcess*> branchBlocks, std::function<float (int)> gainForBranch);

    void render (juce::AudioBuffer<float>& buffer) override;
    void prepare (int maximumBlockSize) override;

    // Gain changes glide linearly over this many samples from wherever the gain is, however
    // the sub-blocks are cut: a ramp over one sub-block is no ramp at all in a host's 1-sample
    // blocks. Takes the gains in force at the next render at once (a restart does not glide),
    // as prepare does. 0 goes back to one ramp per sub-block. Off the audio thread, before render.
    void setGainGlide (int samples);

private:
    void sizeBuffers (int maximumBlockSize);
    void applyGain (juce::AudioBuffer<float>& branch, size_t branchIndex);

    std::vector<DSPProcess*> branches;
    std::function<float (int)> gainFunction;
    std::vector<std::unique_ptr<juce::AudioBuffer<float>>> branchBuffers;
    std::vector<float> lastGains;
    std::vector<LinearRamp> glides; // per branch, used while glideSamples > 0
    int glideSamples = 0;
    bool gainsTaken = false; // the first render after prepare takes the gains at once
};
