#pragma once

#include "engine/DSPProcess.h"
#include <vector>

// Serial chain: every block renders the same buffer in list order.
class DSPGroup : public DSPProcess
{
public:
    explicit DSPGroup (std::vector<DSPProcess*> blocksToRender) : blocks (std::move (blocksToRender)) {}

    void render (juce::AudioBuffer<float>& buffer) override
    {
        for (auto* block : blocks)
            block->render (buffer);
    }

    void prepare (int maximumBlockSize) override
    {
        for (auto* block : blocks)
            block->prepare (maximumBlockSize);
    }

private:
    std::vector<DSPProcess*> blocks;
};
