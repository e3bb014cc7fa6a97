#pragma once

#include "core/InterModulator.h"

#include <array>
#include <vector>

class MPF;

// A note of a scale as a pitch offset: semitones / 48, so 48 semitones span the unit range.
class Arpeggiator : public InterModulator
{
public:
    Arpeggiator (int modulatorId, juce::String modulatorName, MPF& noteIndex, MPF& scale, MPF& octaveRange);

    float solve (ModulatorsState& state, bool isBipolar) override;
    bool readsNothingOfTheMoment() const noexcept override { return true; }

    // In scale-index order: major, nat minor, harm minor, pent maj, pent min, oct & 5ths.
    static const std::array<std::vector<int>, 6> scales;

private:
    MPF& noteIndex;
    MPF& scale;
    MPF& octaveRange;
};
