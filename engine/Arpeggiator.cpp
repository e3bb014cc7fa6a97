/*
 * Turns a note index into a pitch offset by looking it up in a scale table. The index is spread
 * over one or two octaves of the chosen scale and rounded to the nearest note, so a smooth input
 * moves in steps.
 */
#include "engine/Arpeggiator.h"
#include "core/MPF.h"

#include <algorithm>
#include <cmath>

const std::array<std::vector<int>, 6> Arpeggiator::scales {
    std::vector<int> { 0, 2, 4, 5, 7, 9, 11 },
    std::vector<int> { 0, 2, 3, 5, 7, 8, 10 },
    std::vector<int> { 0, 2, 3, 5, 7, 8, 11 },
    std::vector<int> { 0, 2, 4, 7, 9 },
    std::vector<int> { 0, 3, 5, 7, 10 },
    std::vector<int> { 0, 7 }
};

Arpeggiator::Arpeggiator (int modulatorId, juce::String modulatorName, MPF& noteIndexParameter, MPF& scaleParameter, MPF& octaveRangeParameter)
    : InterModulator (modulatorId, std::move (modulatorName)),
      noteIndex (noteIndexParameter),
      scale (scaleParameter),
      octaveRange (octaveRangeParameter)
{
    addModulatedInput (&noteIndex);
    addModulatedInput (&scale);
    addModulatedInput (&octaveRange);
}

float Arpeggiator::solve (ModulatorsState& state, bool)
{
    const int s = std::clamp ((int) scale.getInterModulatedValueScaled (state), 0, (int) scales.size() - 1);
    const float n = noteIndex.getInterModulatedValueScaled (state);
    const int octaves = std::clamp ((int) octaveRange.getInterModulatedValueScaled (state), 1, 2);

    const auto& table = scales[(size_t) s];
    const int e = (int) table.size();
    // With the 7-note scale 0, two octaves and n = 0.5, 13 * 0.5 = 6.5 rounds to 7. That wraps to
    // entry 0 plus 12 semitones, giving 12 / 48 = 0.25.
    const int f = std::clamp ((int) std::round ((float) (octaves * e - 1) * n), 0, octaves * e - 1);

    const int semitones = table[(size_t) (f % e)] + (f >= e ? 12 : 0);
    return (float) semitones / 48.0f;
}
