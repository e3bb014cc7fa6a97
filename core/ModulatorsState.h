#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// The context of one modulated read. Each voice clock carries and advances its own copy;
// modulators only read it.
struct ModulatorsState
{
    static constexpr int maxVoices = 8;

    double ppqPosition = 0.0;
    double sampleTime = 0.0;
    int voiceIndex = 0;
    int voiceCount = 0;
    // Onsets of this voice so far; 64 bits, since at 1024 grains a second 32 would run out
    // after about 24 days and a source counting grains would stop.
    std::int64_t grainIndex = -1;
    bool storeDisplayValue = true;

    // How many modulated reads are nested inside this one (a source reading its own
    // parameters). Bounded so that a routing loop can never recurse without end.
    int nestingDepth = 0;

    // The bound on nestingDepth.
    static constexpr int maxNestingDepth = 4;

    // Each source's output within the current outermost read, per nesting depth and polarity,
    // so that a source reached along many paths of links is solved once for each: the number
    // of paths through a few hundred links is astronomical, the number of sources is not. The
    // depth is part of the key because a source solved deeper sees its inputs cut off sooner;
    // keyed so, a read gives exactly what solving every path would give, for every source
    // whose solve draws nothing new when asked again about the same moment.
    static constexpr int maxRememberedSources = 32;
    struct SolvedOutput
    {
        const void* source = nullptr;
        std::uint32_t read = 0;
        float value = 0.0f;
    };
    std::array<SolvedOutput, 2 * maxNestingDepth * maxRememberedSources> solvedOutputs {};
    std::uint32_t readNumber = 0;
    // False solves every source along every path, as a reference for tests and benchmarks.
    bool reuseSolvedSources = true;
    // Sources solved through links so far, for tests and benchmarks.
    std::uint64_t sourcesSolved = 0;

    // An outermost read begins: what was solved for an earlier one is stale.
    void beginRead() noexcept
    {
        if (++readNumber == 0)
        {
            solvedOutputs.fill ({});
            readNumber = 1;
        }
    }

    // The record for a source at the current depth, or nullptr when it has none: an id beyond
    // the table, a depth outside 1..maxNestingDepth, or memoisation switched off. The record
    // may hold another source with the same id; callers compare `source`.
    SolvedOutput* solvedOutputFor (int sourceId, bool isBipolar) noexcept
    {
        if (! reuseSolvedSources || sourceId < 0 || sourceId >= maxRememberedSources
            || nestingDepth < 1 || nestingDepth > maxNestingDepth)
            return nullptr;
        const auto index = ((nestingDepth - 1) * maxRememberedSources + sourceId) * 2 + (isBipolar ? 1 : 0);
        return &solvedOutputs[(size_t) index];
    }

    // The onset batch the read belongs to: the grain engine gives every read of one chunk (the
    // voice clocks, the grains they start, the chunk's own reads) the same number, new for each
    // chunk. Only reads in a batch keep what they found (a parameter nothing modulates keeps its
    // scaled value, see also keptOutputs). 0 keeps nothing: reads made outside the engine, and
    // the reference the tests hold the batches to.
    std::uint64_t onsetBatch = 0;

    // What a source that reads nothing of the moment (InterModulator::readsNothingOfTheMoment,
    // with only such sources linked onto what it reads) gave, per depth and polarity like
    // solvedOutputs: it holds for the voice and the inputs generation it was solved in, so the
    // voice's later grains skip the solve until something it reads changes.
    struct KeptOutput
    {
        const void* source = nullptr;
        std::uint64_t generation = 0;
        int voiceIndex = 0;
        float value = 0.0f;
    };
    std::array<KeptOutput, 2 * maxNestingDepth * maxRememberedSources> keptOutputs {};

    // Moves on whenever anything such a source or a parameter's scale function may read
    // changes: a parameter's value, the links (when published, and when the audio thread first
    // pins a new table of them), a published curve. What reads keep is trusted only while it
    // stays put, so a change is heard at once, as it is without keeping anything. One counter for
    // every model: a change anywhere only costs a solve.
    static inline std::atomic<std::uint64_t> inputsGeneration { 0 };
    static void inputsChanged() noexcept { inputsGeneration.fetch_add (1, std::memory_order_acq_rel); }
    static std::uint64_t currentInputs() noexcept { return inputsGeneration.load (std::memory_order_acquire); }

    // Whether reads may keep what they found: the engine's reads, on the audio thread.
    bool keepsOutputs() const noexcept { return onsetBatch != 0 && reuseSolvedSources; }

    // The kept output for a source at the current depth, or nullptr where nothing is kept
    // (outside a batch, or where solvedOutputFor keeps nothing). The record may hold another
    // source with the same id; callers compare `source`.
    KeptOutput* keptOutputFor (int sourceId, bool isBipolar) noexcept
    {
        if (! keepsOutputs() || sourceId < 0 || sourceId >= maxRememberedSources
            || nestingDepth < 1 || nestingDepth > maxNestingDepth)
            return nullptr;
        const auto index = ((nestingDepth - 1) * maxRememberedSources + sourceId) * 2 + (isBipolar ? 1 : 0);
        return &keptOutputs[(size_t) index];
    }

    // A batch number no engine has handed out before, whichever engine asks.
    static std::uint64_t nextOnsetBatch() noexcept
    {
        static std::atomic<std::uint64_t> counter { 0 };
        return counter.fetch_add (1, std::memory_order_relaxed) + 1;
    }

    // The voice's slot in per-voice records, whatever index a caller hands in.
    int voiceSlot() const noexcept
    {
        return voiceIndex < 0 ? 0 : (voiceIndex >= maxVoices ? maxVoices - 1 : voiceIndex);
    }
};
