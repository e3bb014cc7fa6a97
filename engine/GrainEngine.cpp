#include "engine/GrainEngine.h"

#include "engine/CircularBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
void setOnsetBatch (GrainEngine& engine, std::uint64_t batch) noexcept
{
    engine.modulatorsState.onsetBatch = batch;
    engine.grain.modulatorsState.onsetBatch = batch;
    for (auto& phasor : engine.phasors)
        phasor->onsetBatch = batch;
}
}

GrainEngine::GrainEngine (TimeInfo& info, CircularBuffer& history, Parameters& params)
    : timeInfo (info),
      circularBuffer (history),
      grain (info, history, params),
      parameters (params)
{
    mixBuffer.setSize (2, 512);
    mixBuffer.clear();
    fadeBuffer.setSize (2, 512);
    fadeBuffer.clear();
    batchBuffers.resize ((std::size_t) Rendered_Grain::maxBatch);
    for (auto& scratch : batchBuffers)
    {
        scratch.setSize (2, 512);
        scratch.clear();
    }
    liveGrains.reserve ((std::size_t) Grain::poolSize);

    phasors.reserve (maxVoices);
    for (int voice = 0; voice < maxVoices; ++voice)
        phasors.push_back (std::make_unique<GrainPhasor> (
            voice, info, *params.rateHz,
            [this] (double offset, double period, ModulatorsState& state) { createGrainAtPositionInBuffer (offset, period, state); }));
}

void GrainEngine::render (juce::AudioBuffer<float>& chunk)
{
    setOnsetBatch (*this, useOnsetBatches ? ModulatorsState::nextOnsetBatch() : 0);

    // A new pre-gain of the history's limiter is for the grains that start from here on, as
    // every value a grain is made with is that of its onset: the grains already sounding keep
    // the level they had. Applied to the whole sum, at a profile switch the new profile's grains
    // began at the old profile's pre-gain (up to 20 dB apart), or the old grains at the new one.
    const double keep = circularBuffer.takeLimiterPreGain();
    if (keep != 1.0)
        for (auto* g : liveGrains)
            g->gain = (float) (g->gain * keep);

    // The voice count and the voices' rates are read every readInterval samples of the running
    // count and held in between, not read at each chunk's start: chunks begin where the host's
    // blocks begin, and reads that moved with them would make an offline bounce sound unlike
    // the same audio played in real time. A whole new set of values (readAtNextChunk) is read at
    // the start of the first chunk after it: it arrives between two blocks, so reading there
    // depends on nothing but where it arrived.
    const int n = chunk.getNumSamples();
    const unsigned changes = wholeChanges.load (std::memory_order_acquire);
    const bool readsAtStart = changes != wholeChangesSeen;
    wholeChangesSeen = changes;
    const double processed = timeInfo.samplesProcessed;
    const auto first = processed >= 0.0 && processed < 0x1p62 ? (std::int64_t) processed : std::int64_t { 0 };
    int from = 0;
    do
    {
        const int intoInterval = (int) ((first + from) % readInterval);
        const bool reads = intoInterval == 0 || voiceCount == 0 || (from == 0 && readsAtStart);
        if (reads)
            holdVoiceCount (from);

        const int length = std::min (n - from, readInterval - intoInterval);
        runVoices (from, from + length, reads);
        from += length;
    } while (from < n);

    renderGrains (chunk);
    // Reads made between chunks (by tests, or by anything handed a voice's record) see
    // parameters as they are then, not as the chunk saw them.
    setOnsetBatch (*this, 0);
}

void GrainEngine::holdVoiceCount (int intoChunk)
{
    // Everything that depends on the number of voices takes it from here until the next read:
    // the voices that run, each grain's gain and the unison sources (through the count in the
    // records). Read anew where each is used, they would disagree from a change until the next
    // read point, and eight voices would sound at the gain of one.
    const double voices = parameters.numVoices->getInterModulatedValueScaled (modulatorsState);
    const int count = std::clamp ((int) voices, 1, maxVoices);
    grain.holdVoices (voices);
    if (count == voiceCount)
        return;

    if (count < voiceCount)
        fadeStoppedVoices (count, intoChunk);
    voiceCount = count;
    modulatorsState.voiceCount = count;
    grain.modulatorsState.voiceCount = count;
    for (int voice = 0; voice < count; ++voice)
        phasors[(std::size_t) voice]->voiceCount = count;
    // What reads kept of the unison sources was solved for the old count.
    ModulatorsState::inputsChanged();
}

void GrainEngine::fadeStoppedVoices (int count, int intoChunk) noexcept
{
    const int length = std::max (1, (int) std::lround (stopFadeSeconds * std::max (1, timeInfo.sampleRate)));
    for (auto* g : liveGrains)
        if (g->voice >= count && g->fadeLength == 0)
        {
            g->fadeLength = length;
            g->fadeElapsed = -intoChunk;
        }
}

void GrainEngine::renderFading (Rendered_Grain& g, juce::AudioBuffer<float>& chunk)
{
    const int n = chunk.getNumSamples();
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::clear (fadeBuffer.getWritePointer (ch), n);
    g.renderInto (mixBuffer, fadeBuffer);

    // Full level up to the read point, then down in equal steps to silence on the fade's last
    // sample: the same samples of the running count whatever the chunks.
    const float length = (float) g.fadeLength;
    for (int ch = 0; ch < std::min (2, chunk.getNumChannels()); ++ch)
    {
        const float* faded = fadeBuffer.getReadPointer (ch);
        float* out = chunk.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
        {
            const int k = g.fadeElapsed + i;
            const float level = k < 0 ? 1.0f : std::max (0.0f, (float) (g.fadeLength - 1 - k) / length);
            out[i] += faded[i] * level;
        }
    }

    g.fadeElapsed += n;
    if (g.fadeElapsed >= g.fadeLength)
        g.finished = true;
}

void GrainEngine::runVoices (int from, int end, bool readRates)
{
    // Every voice reads its rate first, then the onsets of all voices are taken in the order of
    // time, voice by voice within a sample. Taken voice after voice over the whole stretch, a
    // voice's onset late in the stretch would come before the next voice's early one, but not
    // where a host block ends between them: the grains would be made, draw their random values
    // and be summed in an order that depends on where the host begins its blocks.
    int next[maxVoices];
    for (int voice = 0; voice < voiceCount; ++voice)
    {
        auto& phasor = *phasors[(std::size_t) voice];
        phasor.start (from, readRates);
        next[voice] = phasor.advanceToOnset (end);
    }

    for (;;)
    {
        int first = -1;
        for (int voice = 0; voice < voiceCount; ++voice)
            if (next[voice] < end && (first < 0 || next[voice] < next[first]))
                first = voice;
        if (first < 0)
            return;

        auto& phasor = *phasors[(std::size_t) first];
        phasor.fireOnset();
        next[first] = phasor.advanceToOnset (end);
    }
}

void GrainEngine::createGrainAtPositionInBuffer (double offset, double period, ModulatorsState& voiceState)
{
    if (liveGrains.size() >= liveGrains.capacity())
        return;

    if (auto* g = grain.freeze (offset, period, voiceState))
        liveGrains.push_back (g);
}

void GrainEngine::renderGrains (juce::AudioBuffer<float>& chunk)
{
    const int n = chunk.getNumSamples();
    const auto fit = [n] (juce::AudioBuffer<float>& scratch)
    {
        if (scratch.getNumChannels() != 2 || scratch.getNumSamples() != n)
            scratch.setSize (2, n, false, false, true);
    };
    fit (mixBuffer);
    fit (fadeBuffer);
    juce::AudioBuffer<float>* batchScratches[Rendered_Grain::maxBatch];
    for (std::size_t k = 0; k < (std::size_t) Rendered_Grain::maxBatch; ++k)
    {
        fit (batchBuffers[k]);
        batchScratches[k] = &batchBuffers[k];
    }

    // Zeroed explicitly: a buffer flagged clear need not hold zeros, and the grains add into
    // both channels separately. The mix buffer is only each grain's scratch: a grain writes its
    // window there before reading it.
    for (int ch = 0; ch < chunk.getNumChannels(); ++ch)
        juce::FloatVectorOperations::clear (chunk.getWritePointer (ch), n);

    // Neighbours in the list with a stage to share (a low-pass, a still moving band-pass) run
    // those stages side by side, a batch at a time.
    for (std::size_t i = 0; i < liveGrains.size();)
    {
        if (liveGrains[i]->fadeLength > 0)
        {
            renderFading (*liveGrains[i], chunk);
            ++i;
            continue;
        }

        std::size_t end = i;
        while (end < liveGrains.size() && end - i < (std::size_t) Rendered_Grain::maxBatch && liveGrains[end]->sharesStages()
               && liveGrains[end]->fadeLength == 0)
            ++end;

        if (end - i >= 2)
        {
            Rendered_Grain::renderBatchInto (liveGrains.data() + i, batchScratches, (int) (end - i), chunk);
            i = end;
        }
        else
        {
            liveGrains[i]->renderInto (mixBuffer, chunk);
            ++i;
        }
    }

    const double feedback = parameters.feedback->getInterModulatedValueScaled (modulatorsState);
    const double feedbackBeats = parameters.feedbackTime->getInterModulatedValueScaled (modulatorsState);
    const double delay = std::nearbyint (timeInfo.samplesPerBeat() * feedbackBeats);
    const int delaySamples = std::isfinite (delay) ? (int) std::clamp (delay, 0.0, (double) std::numeric_limits<int>::max())
                                                   : 0;

    // The sum already sounds readOffset samples after its input: writing it that much earlier
    // makes each repeat arrive the feedback time after the sound it repeats, not 5 samples more
    // per lap.
    circularBuffer.delayFeed (chunk, delaySamples - CircularBuffer::readOffset, feedback);

    for (auto* g : liveGrains)
        if (g->finished)
            g->free();

    liveGrains.erase (std::remove_if (liveGrains.begin(), liveGrains.end(), [] (auto* g) { return g->finished; }),
                      liveGrains.end());
}

void GrainEngine::restart() noexcept
{
    while (releaseLiveGrains (Grain::poolSize) > 0) {}
    for (auto& phasor : phasors)
        phasor->restart();
    grain.restart();

    voiceCount = 0;
    for (auto* record : { &modulatorsState, &grain.modulatorsState })
    {
        record->ppqPosition = record->sampleTime = 0.0;
        record->voiceCount = 0;
        record->grainIndex = -1;
    }
}

int GrainEngine::releaseLiveGrains (int maxGrains) noexcept
{
    for (int i = 0; i < maxGrains && ! liveGrains.empty(); ++i)
    {
        liveGrains.back()->free();
        liveGrains.pop_back();
    }
    return (int) liveGrains.size();
}
