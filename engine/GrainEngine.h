#pragma once

#include "core/Parameters.h"
#include "core/TimeInfo.h"
#include "engine/DSPProcess.h"
#include "engine/Grain.h"
#include "engine/GrainPhasor.h"

#include <atomic>
#include <memory>
#include <vector>

class CircularBuffer;

// The first block of the wet chain: replaces each chunk with the sum of the live grains that
// up to eight voices start, and hands that sum back to the history as feedback.
class GrainEngine : public DSPProcess
{
public:
    static constexpr int maxVoices = ModulatorsState::maxVoices;
    // Samples of the running count between two reads of the voice count and the rates: the
    // longest chunk, so a host whose blocks are whole chunks reads at every chunk's start.
    static constexpr int readInterval = 256;
    // The grains of voices that stop fade out over this time from the read point that stops
    // them: cut at once they would click, and left to sound out they would overlap the grains of
    // the voices that go on, which the fewer voices make louder.
    static constexpr double stopFadeSeconds = 0.005;

    GrainEngine (TimeInfo& timeInfo, CircularBuffer& circularBuffer, Parameters& parameters);

    void render (juce::AudioBuffer<float>& chunk) override;
    void renderGrains (juce::AudioBuffer<float>& chunk);
    void createGrainAtPositionInBuffer (double offset, double period, ModulatorsState& voiceState);
    // Runs the voices over samples [from, end) of the chunk, reading their rates at `from` when
    // readRates is set.
    void runVoices (int from, int end, bool readRates);

    // Any thread, after a profile, preset or saved state has been put in force: the next chunk
    // reads the voice count and the rates at its start instead of holding what the last read
    // point took. Held, the old count would go on making the new profile's grains for up to
    // readInterval samples, at the gain of the old count, and the new count's voices would join
    // them at the next read point while those grains still sound: from one voice to four, the
    // grains made in between were three times as loud as the new profile's own.
    void readAtNextChunk() noexcept { wholeChanges.fetch_add (1, std::memory_order_release); }

    // History clearing: returns up to maxGrains grains from the end of the list to their pools.
    // Returns how many remain.
    int releaseLiveGrains (int maxGrains) noexcept;

    // A host's reset, off the audio thread while no block renders: every grain goes back to its
    // pool and the voices start as in a new instance.
    void restart() noexcept;

    std::vector<std::unique_ptr<GrainPhasor>> phasors;
    TimeInfo& timeInfo;
    CircularBuffer& circularBuffer;
    Grain grain;
    Parameters& parameters;
    juce::AudioBuffer<float> mixBuffer;
    // The sum of one fading grain, before its fade is applied.
    juce::AudioBuffer<float> fadeBuffer;
    // The scratches of a batch of grains rendered side by side.
    std::vector<juce::AudioBuffer<float>> batchBuffers;
    // The grains now sounding, in order of creation; their pool owns them. Room for the whole
    // pool is reserved, so it never grows on the audio thread.
    std::vector<Rendered_Grain*> liveGrains;
    ModulatorsState modulatorsState;
    // Voices running since the last read; 0 before the first. Every record the engine's reads
    // carry holds it too.
    int voiceCount = 0;
    // Every read of a chunk in one onset batch (ModulatorsState::onsetBatch). False leaves the
    // batch at 0, so every read runs the general way: the reference the tests compare with.
    bool useOnsetBatches = true;

private:
    std::atomic<unsigned> wholeChanges { 0 };
    unsigned wholeChangesSeen = 0; // audio thread only

    // A read point: the voice count, and the value it was counted from for the grains' gain.
    void holdVoiceCount (int intoChunk);
    // Starts the fade of every live grain of voices from `count` on, intoChunk samples into the
    // chunk.
    void fadeStoppedVoices (int count, int intoChunk) noexcept;
    // A fading grain rendered on its own and added to the chunk through its fade.
    void renderFading (Rendered_Grain& g, juce::AudioBuffer<float>& chunk);
};
