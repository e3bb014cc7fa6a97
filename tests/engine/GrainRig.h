#pragma once

#include "core/Parameters.h"
#include "engine/CircularBuffer.h"
#include "engine/GrainEngine.h"
#include "tests/engine/BlockResponse.h"

#include <algorithm>
#include <cmath>
#include <functional>

// The grain engine alone, driven the way the processor drives it: each chunk is fed into the
// history, then rendered by the engine, then the clock advances.
struct GrainRig
{
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    CircularBuffer history { timeInfo, *parameters.limiter1PreGainDb, *parameters.limiter1ThresholdDb };
    GrainEngine engine { timeInfo, history, parameters };

    explicit GrainRig (int sampleRate = 44100, double bpm = 120.0)
    {
        timeInfo.sampleRate = sampleRate;
        timeInfo.bpm = bpm;
        history.prepare (sampleRate);
        // The core grain: read, pan and amplitude. Tests of the optional effects switch them on.
        engine.grain.setOnOptionalAudioProcesses ({});
    }

    void setAllEffectsOn() { engine.grain.setOnOptionalAudioProcesses ({ 6, 3, 4, 5 }); }

    static void set (MPF* parameter, float normalised) { parameter->setValueNotifyingHost (normalised); }

    void setVoices (int voices) { set (parameters.numVoices, (float) (voices - 1) / 7.0f); }
    void setSize (double size) { set (parameters.sizeFactor, (float) ((size - 1.0) / 6.0)); }
    void setRateHz (double hz) { set (parameters.rateHz, (float) (std::log2 (hz) / 10.0)); }
    void setPitchOctaves (double octaves) { set (parameters.pitch, (float) ((octaves + 2.0) / 4.0)); }
    void setReadRate (double rate) { set (parameters.rawReadRateParameter, (float) ((rate + 1.0) / 4.0)); }

    // One voice, size 2, pitch 0 at the input's speed, no delay, scatter or correlation: the
    // grains overlap by half, so their Hann windows sum to one. Time-warp Amount 0 keeps the
    // curve's fixed link from moving the read position.
    void setNeutral()
    {
        set (parameters.positionDelayBeatsAmount, 0.0f);
        setVoices (1);
        setSize (2.0);
        setPitchOctaves (0.0);
        setReadRate (1.0);
        set (parameters.positionDelayBeats, 0.0f);
        set (parameters.positionRandomMs, 0.0f);
        set (parameters.autocorrelate, 0.0f);
        set (parameters.feedback, 0.0f);
    }

    // 8 voices, size 7, the highest resolution, correlation search at full quality.
    void setDensest()
    {
        setVoices (8);
        setSize (7.0);
        set (parameters.rateHz, 1.0f);
        set (parameters.autocorrelate, 1.0f);
        set (parameters.correlationQuality, 1.0f);
    }

    void renderChunk (juce::AudioBuffer<float>& chunk)
    {
        history.feed (chunk, 0.5f);
        engine.render (chunk);
        timeInfo.samplesProcessed += chunk.getNumSamples();
        timeInfo.ppqPosition += timeInfo.bpm / 60.0 / timeInfo.sampleRate * chunk.getNumSamples();
    }

    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int chunk = 256)
    {
        return blockresponse::renderInChunks ([this] (auto& part) { renderChunk (part); }, input, chunk);
    }
};

// Renders the same stereo noise in chunks of 256, 100 and 1 samples, each on a fresh rig that
// setUp prepares, and returns the largest difference of the shorter chunks from 256.
inline float largestChunkingDifference (const std::function<void (GrainRig&)>& setUp, uint32_t noiseSeed)
{
    juce::AudioBuffer<float> input (2, 22050);
    testsignals::fillNoise (input, noiseSeed);

    juce::AudioBuffer<float> outputs[3];
    const int chunks[3] { 256, 100, 1 };
    for (int k = 0; k < 3; ++k)
    {
        GrainRig rig;
        setUp (rig);
        outputs[k] = rig.render (input, chunks[k]);
    }

    float largest = 0.0f;
    for (int k = 1; k < 3; ++k)
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (outputs[k].getSample (ch, i) - outputs[0].getSample (ch, i)));
    return largest;
}
