#include "engine/MacroModulator.h"
#include "core/MPF.h"

#include <bit>

MacroModulator::MacroModulator (int modulatorId, juce::String modulatorName, MPF& macroParameter)
    : CurveModulator (modulatorId, std::move (modulatorName)),
      macro (macroParameter)
{
    addModulatedInput (&macro);
}

float MacroModulator::solve (ModulatorsState& state, bool isBipolar)
{
    const float x = macro.getInterModulatedValueScaled (state);
    // Read without a state, the curve is a plain function of x and its points: the same x on
    // the same published points gives the same bits.
    const auto curve = formula.getPublicationCount();
    const auto bits = std::bit_cast<std::uint32_t> (x);
    if (! remembered || bits != rememberedBits || curve != rememberedCurve)
    {
        rememberedY = formula.calculatePoint (x, nullptr);
        rememberedBits = bits;
        rememberedCurve = curve;
        remembered = true;
    }
    const float y = rememberedY;
    return isBipolar ? y - 0.5f : y;
}

void MacroModulator::setName (juce::String newName)
{
    macro.setMyName (std::move (newName));
}
