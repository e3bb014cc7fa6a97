#pragma once

#include "core/InterModulator.h"

#include <vector>

// A fixed value per unison voice; voices past the end of the list get 0.
class UnisonListModulator : public InterModulator
{
public:
    UnisonListModulator (int modulatorId, juce::String modulatorName, std::vector<float> valuesPerVoice);

    float solve (ModulatorsState& state, bool isBipolar) override;
    bool readsNothingOfTheMoment() const noexcept override { return true; }

private:
    const std::vector<float> values;
};
