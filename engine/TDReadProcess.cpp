#include "engine/TDReadProcess.h"

#include "engine/CircularBuffer.h"
#include "engine/Rendered_Grain.h"

#include <algorithm>
#include <cmath>

namespace
{
double finiteOr (double value, double fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}
}

TDReadProcess::TDReadProcess (TimeInfo& info, CircularBuffer& history, int processId, MPF* pitchParameter,
                              MPF* rawReadRateParameter, MPF* pitchMovementParameter, MPF* positionDelayBeatsParameter,
                              MPF* positionRandomMsParameter, MPF* autocorrelateParameter,
                              MPF* reverseHighPitchGrainsParameter, MPF* alwaysReverseGrainsParameter,
                              MPF* correlationQualityParameter)
    : GAudioProcess (processId),
      timeInfo (info),
      circularBuffer (history),
      pitch (pitchParameter),
      rawReadRate (rawReadRateParameter),
      pitchMovement (pitchMovementParameter),
      positionDelayBeats (positionDelayBeatsParameter),
      positionRandomMs (positionRandomMsParameter),
      autocorrelate (autocorrelateParameter),
      reverseHighPitchGrains (reverseHighPitchGrainsParameter),
      alwaysReverseGrains (alwaysReverseGrainsParameter),
      correlationQuality (correlationQualityParameter)
{
}

double TDReadProcess::maximumDelay (double pitchValue, double movement, double rate, bool reverse,
                                    double grainLength, bool searches) const noexcept
{
    double slowEnd = std::exp2 (pitchValue - std::abs (movement)) * rate;
    double fastEnd = std::exp2 (pitchValue + std::abs (movement)) * rate;
    if (reverse)
    {
        slowEnd = -std::abs (slowEnd);
        fastEnd = -std::abs (fastEnd);
    }

    const double slowest = std::min (slowEnd, fastEnd);
    const double fallBack = std::max (0.0, (1.0 - slowest) * grainLength);
    const double searchRange = searches ? timeInfo.sampleRate * 1024.0 / 44100.0 : 0.0;
    const double limit = circularBuffer.getMaximumReadDelay() - fallBack - searchRange;
    return std::isfinite (limit) ? std::max (0.0, limit) : 0.0;
}

Rendered_GAudioProcess* TDReadProcess::freeze (Rendered_Grain* grain, ModulatorsState& voiceState)
{
    auto* r = pool.take();
    if (r == nullptr || grain == nullptr)
    {
        pool.free (r);
        return nullptr;
    }

    r->pitch = finiteOr (pitch->getInterModulatedValueScaled (voiceState), 0.0);
    r->readRate = finiteOr (rawReadRate->getInterModulatedValueScaled (voiceState), 1.0);
    r->pitchMovement = finiteOr (pitchMovement->getInterModulatedValueScaled (voiceState), 0.0);

    const double step = std::exp2 (r->pitch) * r->readRate;
    const double elapsed = (double) grain->startInChunk - grain->exactOffset;

    // History position of the grain's first rendered sample, readOffset samples behind the
    // input so that the reader's right-hand taps are already written.
    // offset + step x elapsed, grouped so that a grain at the input's speed starts on a whole
    // sample: a position a rounding error off a whole sample moves the sinc taps by a table
    // entry and blurs an otherwise exact read.
    const double now = grain->startInChunk + (step - 1.0) * elapsed + circularBuffer.getLiveBufferStartIndex()
                     - CircularBuffer::readOffset;

    const double samplesPerBeat = timeInfo.samplesPerBeat();
    double delay = (double) positionDelayBeats->getInterModulatedValueScaled (voiceState) * samplesPerBeat;

    // One draw for every grain, whatever the scatter, so the sequence does not depend on it.
    const double draw = voiceRandom[(size_t) voiceState.voiceSlot()].nextUnit();
    const double scatterMs = positionRandomMs->getInterModulatedValueScaled (voiceState);
    delay += draw * scatterMs * timeInfo.sampleRate / 1000.0;

    r->reverse = alwaysReverseGrains->getInterModulatedValueScaled (voiceState) > 0.0f;

    // A grain faster than the input would overtake it before it ends: it is either moved back
    // (below) or, when "rev on pitch up" is set and it is pitched up far enough, reversed.
    const auto speed = (float) step;
    const bool overtakes = speed > 1.0f;
    const bool movesBack = overtakes && static_cast<const juce::AudioProcessorParameter&> (*reverseHighPitchGrains).getValue() == 0.0f;
    if (overtakes && ! movesBack && r->pitch > 0.5)
        r->reverse = true;

    const bool searches = autocorrelate->getInterModulatedValueScaled (voiceState) > 0.0f;
    delay = std::clamp (finiteOr (delay, 0.0), 0.0,
                        maximumDelay (r->pitch, r->pitchMovement, r->readRate, r->reverse, grain->length, searches));

    r->readPosition = circularBuffer.wrapPosition (now - delay);

    if (movesBack)
    {
        // Far enough back that the grain ends where it would have started. The distance behind
        // the input is the delay itself: measured again from the wrapped position, a rounding
        // step past "now" would read as nearly the whole ring, and the grain would not move.
        const double overshoot = (speed - 1.0) * grain->length - delay;
        if (overshoot > 0.0)
            r->readPosition -= overshoot;
    }

    if (searches)
    {
        const double quality = correlationQuality->getInterModulatedValueScaled (voiceState);
        const double time = grain->startInChunk + timeInfo.samplesProcessed;
        r->readPosition = circularBuffer.correlatedPositionSolve (voiceState, r->readPosition, r->pitch, time,
                                                                   grain->length, std::abs (quality), quality >= 0.0);
    }

    r->circularBuffer = &circularBuffer;
    r->grain = grain;
    return r;
}
