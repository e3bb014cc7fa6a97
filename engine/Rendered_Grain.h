#pragma once

#include "engine/DSPProcess.h"
#include "engine/Poolable.h"
#include "engine/Rendered_GAudioProcess.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

class Rendered_AmpProcess;
class Rendered_BiquadProcess;
class Rendered_MovingBiquadProcess;

// One live grain: its phase, its window in the current chunk and the snapshots it runs.
class Rendered_Grain : public Poolable
{
public:
    static constexpr int maxChunk = DSPProcess::maxBlockSize;
    static constexpr int maxProcesses = 10;

    Rendered_Grain();

    // Renders the grain's window of the current chunk into mix (phases 0 .. 1 over the grain's
    // length) and sets finished in the chunk where the phase passes 1. The engine renders through
    // renderInto; this plain form is kept as the reference the tests hold renderInto to.
    void process (juce::AudioBuffer<float>& mix);

    // The same render, added into channels 0 and 1 of sum at the window's place: the result is
    // that of process followed by adding mix into sum, without the passes over the whole of mix.
    // Only the window of scratch is written, and nothing else of it is read.
    void renderInto (juce::AudioBuffer<float>& scratch, juce::AudioBuffer<float>& sum);

    // renderInto for up to maxBatch grains, added into sum in their order, each with its own
    // scratch: the grains run in stages. Their low-pass filters run side by side
    // (BiquadDF1::processQueue), and two neighbours that both carry a still moving band-pass run
    // those side by side too. Grains without such a stage render as renderInto renders them.
    static constexpr int maxBatch = 16;
    static void renderBatchInto (Rendered_Grain* const* grains, juce::AudioBuffer<float>* const* scratches, int count,
                                 juce::AudioBuffer<float>& sum);

    // Whether the grain has a stage renderBatchInto runs beside other grains' stages.
    bool sharesStages() const noexcept;

    // Returns the snapshots, then the grain, to their pools.
    void free();

    float length = 1.0f;
    std::vector<float> phases;
    double phase = 0.0;
    int startInChunk = 0;
    double exactOffset = 0.0;
    std::vector<Rendered_GAudioProcess*> processes;
    bool finished = false;
    float gain = 1.0f;
    // The voice that started it.
    int voice = 0;
    // A grain whose voice stopped fades out over fadeLength samples (0: not fading) instead of
    // sounding to its end; fadeElapsed counts the fade's samples before the current chunk
    // (negative: the fade starts that many samples into it).
    int fadeLength = 0;
    int fadeElapsed = 0;
    // Set when the grain is made: whether its first snapshot writes every sample of the window
    // (the history read does), and its amplitude snapshot when that runs last.
    bool firstProcessFillsWindow = false;
    Rendered_AmpProcess* closingAmp = nullptr;
    // Its low-pass snapshot and that snapshot's place in processes, when it has one.
    Rendered_BiquadProcess* lowPass = nullptr;
    std::size_t lowPassIndex = 0;
    // The same for its moving band-pass, which runs after the low-pass.
    Rendered_MovingBiquadProcess* movingBandPass = nullptr;
    std::size_t movingBandPassIndex = 0;

private:
    // Advances the phases over this chunk's window of mix and returns that window.
    juce::AudioBuffer<float> beginChunk (juce::AudioBuffer<float>& mix);
    void addToSum (juce::AudioBuffer<float>& window, juce::AudioBuffer<float>& sum, int offset);

    // The first part of renderInto: the window of scratch with the snapshots before `upTo` run
    // on it, and its place in the chunk.
    juce::AudioBuffer<float> startRender (juce::AudioBuffer<float>& scratch, std::size_t upTo, int& offset);
    // The snapshots from `from` up to `upTo` (not included) on the window.
    void runProcesses (juce::AudioBuffer<float>& window, std::size_t from, std::size_t upTo);
    // The rest: the snapshots from `from` on, and the window added into sum at offset.
    void finishRender (juce::AudioBuffer<float>& window, std::size_t from, int offset, juce::AudioBuffer<float>& sum);
};
