#pragma once

#include "core/LinearRamp.h"
#include "core/MPF.h"
#include "core/ModulatorsState.h"
#include "core/TimeInfo.h"
#include "engine/CorrelationSearch.h"
#include "engine/DCOffsetRemoval.h"
#include "engine/DSPLimiter.h"
#include "engine/DSPProcess.h"
#include "engine/SafetyHighpass.h"
#include "engine/Shapes.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// The plug-in's memory of its input: a stereo live ring of 20 seconds that grains read with a
// windowed-sinc reader, and a feedback ring of the same length into which the cleaned grain sum
// is written ahead of the input, to be mixed in when the input's write position gets there.
// Positions are doubles and are never required to be wrapped: every ring index is taken with a
// positive modulo. Audio thread only, except prepare().
class CircularBuffer
{
public:
    struct CorrelationCache
    {
        double lastPosition = -1.0; // negative: the voice has no previous grain
        double lastRate = 1.0;
        double lastTime = -1.0;
    };

    // How many samples behind the input a grain with no delay starts reading: with 4 taps on
    // the right of the read position, such a read never touches a sample not yet written.
    static constexpr int readOffset = 5;
    static constexpr int numVoices = ModulatorsState::maxVoices;
    static constexpr int maxChunk = DSPProcess::maxBlockSize;
    static constexpr double historySeconds = 20.0; // 882000 samples at 44100 Hz
    // A new feedback gain or input balance glides there linearly over this time, sample by
    // sample whatever the chunks' lengths: taken at a chunk's start, either would step the
    // history, and every grain reading that spot would click.
    static constexpr double glideSeconds = 0.02;
    // A new feedback delay crossfades from the old write position to the new one over this
    // time: moving the position at once would cut the repeats off or lay them over each other.
    static constexpr double delayFadeSeconds = 0.05;
    // After a history clearing the input comes back mid-signal beside the silence the clearing
    // left: a grain reading across that spot would step from nothing to the input's full level
    // in one sample. The input enters over this time instead.
    static constexpr double returnFadeSeconds = 0.01;

    CircularBuffer (TimeInfo& timeInfo, MPF& limiterPreGain, MPF& limiterThreshold);

    // Ring length for a sample rate: 20 seconds, for rates held to 8 kHz .. 384 kHz.
    static int lengthForSampleRate (int sampleRate) noexcept;

    // Message thread, audio stopped (prepareToPlay): sizes the rings and the search scratch for
    // the rate. A new length starts from a cleared history; the same length keeps it. Until the
    // first call there are no rings (length 0): feeding does nothing and every read is silent.
    void prepare (int sampleRate);
    int getLength() const noexcept { return length; }

    // How many samples from the start of the rings may hold anything but zeros: the rest was
    // never written since the rings were made or cleared.
    int getWrittenLength() const noexcept { return std::max (liveWritten, feedbackWritten); }

    // Writes one chunk of input (balance 0.5: both channels at 0.7071; 1: right only), adding
    // the feedback due at those positions and zeroing it there, so it is heard exactly once.
    // Non-finite input samples enter as silence. A new balance glides (glideSeconds).
    void feed (const juce::AudioBuffer<float>& input, float balance);

    // Cleans the grain sum in place (DC removal, 25 Hz high-pass, limiter) and writes it,
    // channels swapped and scaled by feedback (0..1), delaySamples after the current chunk's
    // start. The delay is held between the chunk length and the ring length, so feedback
    // never lands behind the write position and comes back a lap late. The writes add to what
    // the ring holds there; a new gain glides (glideSeconds) and a new delay crossfades
    // (delayFadeSeconds). The first chunk after prepare() or a reset takes both at once.
    void delayFeed (juce::AudioBuffer<float>& grainSum, int delaySamples, double feedback);

    // Called before the grains of a chunk are made: reads the limiter's pre-gain for the next
    // delayFeed, which takes it at once (DSPLimiter::takePreGainForNextRender), and returns the
    // factor by which the grains already sounding must be scaled to keep their level; the
    // cleaning filters' state is scaled by it here, so the sum they have heard matches.
    double takeLimiterPreGain() noexcept;

    // Fills out by reading the live ring from position, sample i moving by
    // 2^(pitchStart + i x pitchSlope) x readRate (backwards when reverse is set), and returns
    // the position after the last sample, unwrapped. Silent stretches give a cleared buffer.
    double readSinc (juce::AudioBuffer<float>& out, double position, double pitchStart, double readRate,
                     bool reverse, double pitchSlope);

    // True when the whole path of such a read, taps included, is silent; then position is
    // advanced as the read would have advanced it. A position that is not finite counts as
    // silent and stays.
    bool isReadEmptySinc (double& position, double pitchStart, double readRate, bool reverse,
                          double pitchSlope, int numSamples) const;

    int getLiveBufferStartIndex() const noexcept { return liveBufferStartIndex; }
    int getWriteIndex() const noexcept { return writeIndex; }

    // Moves a grain's start earlier (by less than the search range, 1024 lags at 44.1 kHz) to
    // where the recent past best matches what the voice's previous grain plays now. pitch in
    // octaves, time in samples, grainLength in samples; quality 0..1 scales the range, useBest
    // false picks the least similar lag instead. Returns a wrapped position.
    double correlatedPositionSolve (ModulatorsState& state, double position, double pitch, double time,
                                    double grainLength, double quality, bool useBest);

    // Position wrapped into [0, length). A position already inside comes back unchanged, to
    // the last bit: adding the length first and taking it off again would round it, and a read
    // that should sit exactly on the input's write position would land a step past it.
    double wrapPosition (double position) const noexcept;
    static double wrapInto (double position, double ringLength) noexcept;

    // Reads whose taps reached samples the input has not written yet (at or after the write
    // position): none in sound operation. Audio thread.
    int64_t getReadsAheadOfInput() const noexcept { return readsAheadOfInput; }

    // The longest delay behind the input at which a chunk's read, taps included, cannot reach
    // samples that the input overwrites meanwhile.
    double getMaximumReadDelay() const noexcept { return (double) (length - maxChunk - 2 * Shapes::SINC_BUFFER_LENGTH - readOffset); }

    // History clearing, audio thread: back to the starting analysis state (indices, cleaning
    // blocks, correlation caches); the rings are cleared separately, a range at a time.
    void resetAnalysisState() noexcept;
    // Clears samples [start, start + count) of both rings, clipped to the ring. A range that
    // reaches the written length lowers it to start: clearing from the top down brings it to 0.
    void clearRange (int start, int count) noexcept;

    // A host's reset, off the audio thread while no block renders: both rings silent and every
    // state back to where prepare() left a new history.
    void restart() noexcept;
    // History clearing: the next input written enters with a fade (returnFadeSeconds).
    void fadeInNextInput() noexcept { returnFadeDone = 0; }

    const juce::AudioBuffer<float>& getLiveBuffer() const noexcept { return liveBuffer; }
    const juce::AudioBuffer<float>& getFeedbackBuffer() const noexcept { return feedbackBuffer; }
    const CorrelationCache& getCorrelationCache (int voice) const { return correlationCaches.at ((size_t) voice); }

private:
    int ringIndex (int64_t index) const noexcept;
    // The delay a chunk of n samples writes at, held so that it lands ahead of the input.
    int writeDelay (int delay, int n) const noexcept { return std::clamp (delay, std::min (n, length), length); }
    bool isSilentAt (int64_t index) const noexcept;
    bool isSilentRange (int64_t first, int64_t count) const noexcept;
    static int maxLagsFor (int sampleRate) noexcept;
    void copyRing (const float* ring, int64_t first, int count, float* destination) const noexcept;
    void noteFurthestTap (double furthestTap) noexcept;

    TimeInfo* timeInfo;
    std::array<CorrelationCache, numVoices> correlationCaches {};

    DCOffsetRemoval dcOffsetRemoval;
    SafetyHighpass safetyHighpass;
    DSPLimiter limiter;

    juce::AudioBuffer<float> liveBuffer, feedbackBuffer;
    int length = 0;
    int writeIndex = 0;
    int liveBufferStartIndex = 0;
    int64_t readsAheadOfInput = 0;
    int liveWritten = 0, feedbackWritten = 0;

    // Input samples fed since the analysis state was reset, the count at the current chunk's
    // start, and the count by which the input has heard every feedback written with a gain.
    int64_t samplesFed = 0, chunkStartSample = 0, feedbackHeardBy = 0;

    // Glides of the input balance and the feedback gain, and the crossfade of the feedback
    // delay: from fadingFrom to tapDelay, fadeLeft samples to go; the latest delay asked for
    // waits in wantedDelay while a crossfade runs. Lengths in samples, set by prepare().
    int fadeSamples = 0;
    // The return fade's length and how far the input has come through it (done at the length).
    int returnFadeSamples = 0, returnFadeDone = 0;
    bool balanceTaken = false, feedbackTaken = false;
    LinearRamp inputBalance, feedbackGain;
    int tapDelay = 0, fadingFrom = 0, wantedDelay = 0, fadeLeft = 0;

    CorrelationSearch search;

    // The last searches' questions and answers. A question names the history it was asked of
    // (historyVersion changes with every write to the live ring), the predicted position, the
    // start, the window, the number of lags and the direction: the same question gets the same
    // lag, to the bit, without searching again.
    struct SearchKey
    {
        uint64_t historyVersion = 0;
        int64_t predicted = 0, start = 0;
        int window = 0, lags = -1;
        bool useBest = true;
        bool operator== (const SearchKey&) const = default;
    };
    struct SearchResult
    {
        SearchKey key;
        int lag = 0;
    };
    std::array<SearchResult, numVoices> recentSearches {};
    int nextRecentSearch = 0;
    uint64_t historyVersion = 1;
};
