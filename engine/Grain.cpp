/*
 * Builds the chain of per-grain processes and, at a voice's onset, makes one live grain from it.
 * The constructor hands the processes to addAudioProcess, which keeps the list sorted by render
 * rank and the optional-effect pointers in step with it. freeze walks that list: it turns down
 * unusable input and empty pools first, then sets timing and gain, and collects the snapshots
 * last. It reads the same switches that the optional-effect methods expose, so flipping one
 * changes later onsets.
 */
#include "engine/Grain.h"

#include "engine/AmpProcess.h"
#include "engine/BiquadProcess.h"
#include "engine/CircularBuffer.h"
#include "engine/FreqShiftProcess.h"
#include "engine/MovingBiquadProcess.h"
#include "engine/PanProcess.h"
#include "engine/Rendered_AmpProcess.h"
#include "engine/Rendered_BiquadProcess.h"
#include "engine/Rendered_TDReadProcess.h"
#include "engine/SRRProcess.h"
#include "engine/TDReadProcess.h"

#include <algorithm>
#include <cmath>

Grain::Grain (TimeInfo& info, CircularBuffer& history, Parameters& params)
    : timeInfo (info),
      parameters (params),
      circularBuffer (history),
      sizeFactor (*params.sizeFactor)
{
    audioProcesses.reserve (renderOrder.size());

    // These calls may come in any order, since addAudioProcess sorts by rank: amplitude is added
    // third and still ends up last.
    addAudioProcess (std::make_unique<TDReadProcess> (
        info, history, GAudioProcess::tdReadId, params.pitch, params.rawReadRateParameter, params.pitchMovement,
        params.positionDelayBeats, params.positionRandomMs, params.autocorrelate, params.reverseHighPitchGrains,
        params.alwaysReverseGrains, params.correlationQuality));
    addAudioProcess (std::make_unique<PanProcess> (GAudioProcess::panId, params.pan0To1));
    addAudioProcess (std::make_unique<AmpProcess> (GAudioProcess::ampId, *params.amp));
    addAudioProcess (std::make_unique<SRRProcess> (GAudioProcess::srrId, info, params.sampleRateReduction,
                                                   params.sampleRateReductionMix));
    addAudioProcess (std::make_unique<BiquadProcess> (GAudioProcess::biquadId, info, params.biquadCutoffHz, params.biquadQ));
    addAudioProcess (std::make_unique<FreqShiftProcess> (GAudioProcess::freqShiftId, info, params.freqShift));
    addAudioProcess (std::make_unique<MovingBiquadProcess> (
        GAudioProcess::movingBiquadId, info, params.movingBiquadCutoffHz, params.movingBiquadQ, params.movingBiquadAmount,
        params.movingBiquadSkew, params.movingBiquadCascades, params.movingBiquadMix, params.movingBiquadGainComp));
}

int Grain::renderRank (int id) noexcept
{
    // An id missing from renderOrder gets rank 7, one past the last, and so sorts behind
    // amplitude.
    const auto found = std::find (renderOrder.begin(), renderOrder.end(), id);
    return (int) (found - renderOrder.begin());
}

void Grain::addAudioProcess (std::unique_ptr<GAudioProcess> process)
{
    if (process == nullptr)
        return;

    // One process per id: a second one replaces the first (the grain owns one of each).
    std::erase_if (audioProcesses, [id = process->id] (const auto& p) { return p->id == id; });

    const int rank = renderRank (process->id);
    // The new process goes before the first one of higher rank: sample-rate reduction, rank 2,
    // added to read, pan and amplitude (0, 1, 6) lands before amplitude.
    const auto place = std::find_if (audioProcesses.begin(), audioProcesses.end(),
                                     [rank] (const auto& p) { return renderRank (p->id) > rank; });
    audioProcesses.insert (place, std::move (process));

    // Looked up afresh on every call, because the erase above may have destroyed the process one
    // of these raw pointers referred to.
    for (std::size_t i = 0; i < optionalOrder.size(); ++i)
    {
        const auto found = std::find_if (audioProcesses.begin(), audioProcesses.end(),
                                         [&] (const auto& p) { return p->id == optionalOrder[i]; });
        optionalAudioProcesses[i] = found != audioProcesses.end() ? found->get() : nullptr;
    }
}

void Grain::restart() noexcept
{
    // NaN marks that no count is held; freeze then reads the voice parameter itself.
    heldVoices = std::numeric_limits<double>::quiet_NaN();
    for (auto& process : audioProcesses)
        process->restart();
}

Rendered_Grain* Grain::freeze (double offset, double period, ModulatorsState& voiceState)
{
    if (! std::isfinite (offset) || ! (period > 0.0) || ! std::isfinite (period))
        return nullptr;

    // The switches are read once: the interface may flip one while the grain is being built.
    std::array<GAudioProcess*, renderOrder.size()> active {};
    std::size_t numActive = 0;
    for (auto& process : audioProcesses)
        if (process->isOn.load (std::memory_order_relaxed) && numActive < active.size())
            active[numActive++] = process.get();

    // Every test that can turn the onset down runs before pool.take, so an early return has
    // nothing to give back.
    if (! pool.hasFree())
        return nullptr;
    for (std::size_t i = 0; i < numActive; ++i)
        if (! active[i]->hasFreeSnapshot())
            return nullptr;

    const double size = sizeFactor.getInterModulatedValueScaled (voiceState);
    const double length = size * period;
    // Tested as a float because the grain stores it as one, where a larger double would become
    // infinite.
    if (! (length > 0.0) || ! std::isfinite ((float) length))
        return nullptr;

    auto* g = pool.take();
    g->finished = false;
    g->voice = voiceState.voiceIndex;
    g->fadeLength = 0;
    g->fadeElapsed = 0;
    // ceil of an offset just above -1 (a wrap on sample 0 with rounding error) is -1: the grain
    // still starts on the chunk's first sample.
    g->startInChunk = std::clamp ((int) std::ceil (offset), 0, Rendered_Grain::maxChunk - 1);
    g->exactOffset = offset;
    g->length = (float) length;
    // The part of the window already past at the first sample: offset 3.25 starts on sample 4, so
    // a length of 1000 gives 0.75 / 1000 = 0.00075.
    g->phase = std::max (0.0, ((double) g->startInChunk - offset) / g->length);

    const double overlap = size * 0.5 < 1.0 ? 1.0 : std::min (size * 0.5, 100.0);
    const double voices = std::isnan (heldVoices) ? parameters.numVoices->getInterModulatedValueScaled (modulatorsState)
                                                  : heldVoices;
    const double scatterMs = parameters.positionRandomMs->getInterModulatedValueScaled (voiceState);
    const double exponent = std::max (0.75 - scatterMs / 50.0, 0.5);
    // With size 4 the overlap is 2, and 2 voices make a base of 4: without scatter the gain is
    // 4^-0.75, about 0.35; from 12.5 ms of scatter on, the exponent stays at 0.5 and the gain is
    // 0.5.
    const double base = std::max (1.0, voices * overlap);
    // Most grains of a setting share base and exponent: the power is taken when they change.
    if (! (base == gainBase && exponent == gainExponent))
    {
        gainBase = base;
        gainExponent = exponent;
        lastGain = (float) (1.0 / std::pow (base, exponent));
    }
    g->gain = lastGain;

    g->processes.clear();
    g->lowPass = nullptr;
    g->movingBandPass = nullptr;
    // The snapshots keep render order, and the two indices are taken before push_back, when the
    // size is still the position the snapshot is about to get.
    for (std::size_t i = 0; i < numActive; ++i)
        if (auto* snapshot = active[i]->freeze (g, voiceState))
        {
            if (active[i]->id == GAudioProcess::biquadId && g->lowPass == nullptr)
                if ((g->lowPass = snapshot->asLowPass()) != nullptr)
                    g->lowPassIndex = g->processes.size();
            if (active[i]->id == GAudioProcess::movingBiquadId && g->movingBandPass == nullptr)
                if ((g->movingBandPass = snapshot->asMovingBandPass()) != nullptr)
                    g->movingBandPassIndex = g->processes.size();
            g->processes.push_back (snapshot);
        }

    g->firstProcessFillsWindow = ! g->processes.empty() && g->processes.front()->fillsWindow();
    g->closingAmp = g->processes.empty() ? nullptr : g->processes.back()->asAmp();
    return g;
}

std::vector<int> Grain::getOnOptionalAudioProcesses() const
{
    std::vector<int> ids;
    for (auto* process : optionalAudioProcesses)
        if (process != nullptr && process->isOn.load())
            ids.push_back (process->id);
    return ids;
}

void Grain::setOnOptionalAudioProcesses (std::vector<int> ids)
{
    // An optional effect absent from ids is switched off; ids that match no optional effect are
    // ignored.
    for (auto* process : optionalAudioProcesses)
        if (process != nullptr)
            process->isOn.store (std::find (ids.begin(), ids.end(), process->id) != ids.end());
}

std::vector<OptionalFX> Grain::getOptionalFXStructs() const
{
    std::vector<OptionalFX> structs;
    // The switch is passed by address, so a struct must not be used after its process is replaced
    // or the grain template destroyed.
    for (auto* process : optionalAudioProcesses)
        if (process != nullptr)
            structs.push_back ({ &process->isOn, process->getAllMPFs() });
    return structs;
}
