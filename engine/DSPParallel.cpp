#include "engine/DSPParallel.h"

#include <algorithm>

DSPParallel::DSPParallel (std::vector<DSPProcess*> branchBlocks, std::function<float (int)> gainForBranch)
    : branches (std::move (branchBlocks)), gainFunction (std::move (gainForBranch))
{
    for (size_t i = 0; i < branches.size(); ++i)
    {
        branchBuffers.push_back (std::make_unique<juce::AudioBuffer<float>>());
        lastGains.push_back (gainFunction ((int) i));
    }
    glides.resize (branches.size());

    // The branches may not be built yet (only their addresses are stored), so only the own
    // buffers are sized here.
    sizeBuffers (maxBlockSize);
}

void DSPParallel::prepare (int maximumBlockSize)
{
    gainsTaken = false;
    sizeBuffers (maximumBlockSize);
    for (auto* branch : branches)
        branch->prepare (maximumBlockSize);
}

void DSPParallel::setGainGlide (int samples)
{
    glideSamples = std::max (0, samples);
    for (auto& glide : glides)
        glide.reset (glideSamples);
    gainsTaken = false;
}

void DSPParallel::sizeBuffers (int maximumBlockSize)
{
    for (auto& branch : branchBuffers)
    {
        // setSize, not the sized constructor: the constructor's allocation is smaller than the
        // one setSize asks for, so the first full sub-block after a short one would reallocate.
        branch->setSize (2, juce::jmax (1, maximumBlockSize));
        branch->clear();
    }
}

void DSPParallel::render (juce::AudioBuffer<float>& buffer)
{
    // Values restored between prepare and the first render (a host's state, a preset) sound at
    // once instead of being reached by a glide from what was in force at prepare.
    if (! gainsTaken)
    {
        for (size_t b = 0; b < glides.size(); ++b)
        {
            lastGains[b] = gainFunction ((int) b);
            glides[b].setCurrentAndTarget (lastGains[b]);
        }
        gainsTaken = true;
    }

    const int n = buffer.getNumSamples();
    const int channels = juce::jmin (2, buffer.getNumChannels());

    // A stereo buffer is the first branch's own: once the other branches have their copies of
    // the input it renders there in place, and the others are added to it in branch order,
    // which is the order of the sum over separate buffers.
    const bool firstInPlace = buffer.getNumChannels() == 2 && ! branches.empty();
    const size_t firstCopied = firstInPlace ? 1 : 0;

    for (size_t b = firstCopied; b < branches.size(); ++b)
    {
        auto& branch = *branchBuffers[b];
        // Shorter sub-blocks reuse the existing allocation, so the audio thread never allocates.
        branch.setSize (2, n, false, false, true);

        // Only channels the copy does not fill are cleared: a clear before a copy is work the
        // copy undoes.
        for (int ch = 0; ch < channels; ++ch)
            branch.copyFrom (ch, 0, buffer, ch, 0, n);
        for (int ch = channels; ch < 2; ++ch)
            juce::FloatVectorOperations::clear (branch.getWritePointer (ch), n);
    }

    if (firstInPlace)
    {
        branches[0]->render (buffer);
        applyGain (buffer, 0);
    }

    for (size_t b = firstCopied; b < branches.size(); ++b)
    {
        branches[b]->render (*branchBuffers[b]);
        applyGain (*branchBuffers[b], b);
    }

    for (int ch = 0; ch < channels; ++ch)
    {
        if (! firstInPlace)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (ch), n);

        for (size_t b = firstCopied; b < branches.size(); ++b)
            juce::FloatVectorOperations::add (buffer.getWritePointer (ch), branchBuffers[b]->getReadPointer (ch), n);
    }
}

void DSPParallel::applyGain (juce::AudioBuffer<float>& branch, size_t b)
{
    const int n = branch.getNumSamples();
    const float target = gainFunction ((int) b);
    const int channels = std::min (2, branch.getNumChannels());

    if (glideSamples > 0)
    {
        auto& glide = glides[b];
        glide.setTarget (target);
        lastGains[b] = glide.getTargetValue();

        if (! glide.isMoving())
        {
            const float g = glide.getCurrentValue();
            if (g != 1.0f && n > 0)
                for (int ch = 0; ch < channels; ++ch)
                    juce::FloatVectorOperations::multiply (branch.getWritePointer (ch), g, n);
            return;
        }

        auto* left = branch.getWritePointer (0);
        auto* right = channels > 1 ? branch.getWritePointer (1) : nullptr;
        for (int k = 0; k < n; ++k)
        {
            const float g = glide.next();
            left[k] *= g;
            if (right != nullptr)
                right[k] *= g;
        }
        return;
    }

    const float start = lastGains[b];
    lastGains[b] = target;

    // A gain held at 1 multiplies every sample by exactly 1.
    if (n <= 0 || (start == 1.0f && target == 1.0f))
        return;

    const float step = (target - start) / (float) n;
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* data = branch.getWritePointer (ch);
        for (int k = 0; k < n; ++k)
            data[k] *= start + (float) k * step;
    }
}
