/*
 * Gives a grain its own low-pass: freeze takes a pooled object, solves the section once from the
 * modulated cutoff and Q, and returns it tied to the grain, or null when the pool yields none.
 */
#include "engine/BiquadProcess.h"

#include "engine/BiquadSolver.h"

BiquadProcess::BiquadProcess (int processId, TimeInfo& info, MPF* cutoffParameter, MPF* qParameter)
    : GAudioProcess (processId), timeInfo (info), cutoff (cutoffParameter), q (qParameter)
{
}

Rendered_GAudioProcess* BiquadProcess::freeze (Rendered_Grain* grain, ModulatorsState& voiceState)
{
    auto* r = pool.take();
    if (r == nullptr)
        return nullptr;

    const double frequency = cutoff->getInterModulatedValueScaled (voiceState);
    const double quality = q->getInterModulatedValueScaled (voiceState);
    r->type = BiquadType::LowPass;
    r->filter.setCoefficients (BiquadSolver::solve (BiquadType::LowPass, (double) timeInfo.sampleRate, frequency, quality));
    // Setting coefficients leaves the state alone, so without this a reused filter would start
    // with an earlier grain's tail.
    r->filter.reset();
    r->grain = grain;
    return r;
}
