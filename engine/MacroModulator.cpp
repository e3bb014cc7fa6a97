#include "engine/MacroModulator.h"
#include "core/MPF.h"

MacroModulator::MacroModulator (int modulatorId, juce::String modulatorName, MPF& macroParameter)
    : CurveModulator (modulatorId, std::move (modulatorName)),
      macro (macroParameter)
{
    addModulatedInput (&macro);
}

float MacroModulator::solve (ModulatorsState& state, bool isBipolar)
{
    const float y = formula.calculatePoint (macro.getInterModulatedValueScaled (state), nullptr);
    return isBipolar ? y - 0.5f : y;
}

void MacroModulator::setName (juce::String newName)
{
    macro.setMyName (std::move (newName));
}
