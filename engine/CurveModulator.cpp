/*
 * Sets up a modulator's starting curve.
 */
#include "engine/CurveModulator.h"

CurveModulator::CurveModulator (int modulatorId, juce::String modulatorName, bool isDrawnModulator)
    : InterModulator (modulatorId, std::move (modulatorName), isDrawnModulator)
{
    // Others keep the curve Formula's default constructor gives.
    if (isDrawnModulator)
        formula.resetPoints();
}
