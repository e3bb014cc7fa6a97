#include "engine/CircularBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
#endif

namespace
{
constexpr auto silenceThreshold = (float) DSPProcess::silenceFloor;
constexpr int taps = Shapes::SINC_BUFFER_LENGTH;
constexpr int kernelSize = 2 * taps;

// Positions this far out cannot come from a real read and would not fit the integer index.
bool usablePosition (double position) noexcept
{
    return std::abs (position) < 1.0e15; // false for NaN and infinities too
}

// Dot product in eight independent lanes, so the compiler can keep it in vector registers.
float dot (const float* a, const float* b, int n) noexcept
{
    float lanes[8] = {};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int l = 0; l < 8; ++l)
            lanes[l] += a[i + l] * b[i + l];

    float sum = 0.0f;
    for (float lane : lanes)
        sum += lane;
    for (; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

// out[i] = (sum over j of weights[j] x x[i + j]) x norm, the taps summed in the order of j.
void filterForward (const float* __restrict x, const float* __restrict weights, float norm, int n,
                    float* __restrict out) noexcept
{
    constexpr int kernel = 2 * Shapes::SINC_BUFFER_LENGTH;
    float w[kernel];
    std::copy (weights, weights + kernel, w);

    for (int i = 0; i < n; ++i)
    {
        float sum = w[0] * x[i];
        for (int j = 1; j < kernel; ++j)
            sum += w[j] * x[i + j];
        out[i] = sum * norm;
    }
}

float clampFeedback (double feedback) noexcept
{
    if (! (feedback > 0.0)) return 0.0f; // also NaN
    return feedback < 1.0 ? (float) feedback : 1.0f;
}
}

// How a read moves through the ring: sample i moves by 2^(pitchStart + i x pitchSlope) x
// readRate, backwards when reverse is set. A step that is not finite holds the position, and a
// step is never longer than the ring, so the position stays finite.
struct CircularBuffer::Motion
{
    double pitchStart, pitchSlope, readRate;
    bool reverse;
    double longestStep;
    double constantMove = 0.0;

    Motion (double start, double slope, double rate, bool backwards, int ringLength) noexcept
        : pitchStart (start), pitchSlope (slope), readRate (rate), reverse (backwards), longestStep (ringLength)
    {
        if (pitchSlope == 0.0)
            constantMove = compute (0);
    }

    double move (int i) const noexcept { return pitchSlope == 0.0 ? constantMove : compute (i); }

private:
    double compute (int i) const noexcept
    {
        double step = std::exp2 (i * pitchSlope + pitchStart) * readRate;
        if (! std::isfinite (step))
            step = 0.0;
        step = std::clamp (step, -longestStep, longestStep);
        return reverse ? -std::abs (step) : step;
    }
};

CircularBuffer::CircularBuffer (TimeInfo& info, MPF& limiterPreGain, MPF& limiterThreshold)
    : timeInfo (&info),
      safetyHighpass (info),
      limiter (info, &limiterPreGain, &limiterThreshold)
{
    // The rings wait for the rate prepare() gives: a ring made here at a guessed rate would be
    // thrown away at once, and a host may load many instances it never plays.
}

int CircularBuffer::lengthForSampleRate (int sampleRate) noexcept
{
    const int rate = std::clamp (sampleRate, 8000, 384000);
    return (int) std::lround (historySeconds * rate);
}

int CircularBuffer::maxLagsFor (int sampleRate) noexcept
{
    return (int) (float) (std::clamp (sampleRate, 8000, 384000) * 1024.0 / 44100.0);
}

void CircularBuffer::prepare (int sampleRate)
{
    const int newLength = lengthForSampleRate (sampleRate);

    if (newLength != length)
    {
        // Zeroed by the allocator: the pages of a large block stay unmapped until audio writes
        // them, so an instance costs its history only as far as the history has been filled.
        // Both rings are released before either is made again, so a change of rate never holds
        // the old and the new history at once.
        liveBuffer.setSize (0, 0);
        feedbackBuffer.setSize (0, 0);
        liveBuffer.setSize (2, newLength, false, true);
        feedbackBuffer.setSize (2, newLength, false, true);
        length = newLength;
        liveWritten = feedbackWritten = 0;
        resetAnalysisState();
    }

    search.prepare (maxChunk, maxLagsFor (sampleRate));
    ++historyVersion;
}

int CircularBuffer::ringIndex (int64_t index) const noexcept
{
    // Reads stay within a lap or so of the ring, where no division is needed.
    if (index >= 0 && index < length) return (int) index;
    if (index >= length && index < 2 * (int64_t) length) return (int) (index - length);
    if (index < 0 && index >= -(int64_t) length) return (int) (index + length);

    const int64_t m = index % length;
    return (int) (m < 0 ? m + length : m);
}

double CircularBuffer::wrapPosition (double position) const noexcept
{
    return wrapInto (position, (double) length);
}

double CircularBuffer::wrapInto (double position, double ringLength) noexcept
{
    if (! (ringLength > 0.0))
        return 0.0;

    // fmod is exact; only a negative remainder needs the length added, and that sum may round
    // up to the length itself.
    double wrapped = std::fmod (position, ringLength);
    if (wrapped < 0.0)
        wrapped += ringLength;
    return wrapped < ringLength ? wrapped : 0.0;
}

void CircularBuffer::noteFurthestTap (double furthestTap) noexcept
{
    if (length <= 0 || ! usablePosition (furthestTap))
        return;

    // How far the tap lies past the last written sample, measured the short way round.
    const double l = length;
    double ahead = wrapInto (furthestTap - (writeIndex - 1), l);
    if (ahead > l / 2)
        ahead -= l;
    if (ahead > 0.0)
        ++readsAheadOfInput;
}

void CircularBuffer::feed (const juce::AudioBuffer<float>& input, float balance)
{
    liveBufferStartIndex = writeIndex;
    chunkStartSample = samplesFed;
    ++historyVersion;

    const int n = input.getNumSamples();
    if (n <= 0 || input.getNumChannels() == 0 || length <= 0)
        return;

    if (! (balance > 0.0f)) balance = std::isnan (balance) ? 0.5f : 0.0f;
    if (balance > 1.0f) balance = 1.0f;

    const float c = std::cos (balance * 1.570796327f);
    const float s = std::sin (balance * 1.570796327f);

    const float* inLeft = input.getReadPointer (0);
    const float* inRight = input.getNumChannels() > 1 ? input.getReadPointer (1) : inLeft;
    float* liveLeft = liveBuffer.getWritePointer (0);
    float* liveRight = liveBuffer.getWritePointer (1);
    float* feedbackLeft = feedbackBuffer.getWritePointer (0);
    float* feedbackRight = feedbackBuffer.getWritePointer (1);

    // Once every feedback write has been heard the feedback ring is silent, and the input goes
    // in alone: no sum with zeros, and no pages of the feedback ring touched.
    const bool feedbackDue = samplesFed < feedbackHeardBy;

    int w = writeIndex;
    for (int done = 0; done < n;)
    {
        const int run = std::min (n - done, length - w);

        if (feedbackDue)
        {
            for (int j = 0; j < run; ++j)
            {
                const float l = inLeft[done + j];
                const float r = inRight[done + j];
                liveLeft[w + j] = (std::isfinite (l) ? l * c : 0.0f) + feedbackLeft[w + j];
                liveRight[w + j] = (std::isfinite (r) ? r * s : 0.0f) + feedbackRight[w + j];
            }

            // Consumed: the next lap must not hear this feedback again.
            std::memset (feedbackLeft + w, 0, sizeof (float) * (size_t) run);
            std::memset (feedbackRight + w, 0, sizeof (float) * (size_t) run);
        }
        else
        {
            for (int j = 0; j < run; ++j)
            {
                const float l = inLeft[done + j];
                const float r = inRight[done + j];
                liveLeft[w + j] = std::isfinite (l) ? l * c : 0.0f;
                liveRight[w + j] = std::isfinite (r) ? r * s : 0.0f;
            }
        }

        done += run;
        w += run;
        liveWritten = std::max (liveWritten, w);
        if (w == length)
            w = 0;
    }

    writeIndex = w;
    samplesFed += n;
}

void CircularBuffer::delayFeed (juce::AudioBuffer<float>& grainSum, int delaySamples, double feedback)
{
    dcOffsetRemoval.render (grainSum);
    safetyHighpass.render (grainSum);
    limiter.render (grainSum);

    const int n = grainSum.getNumSamples();
    if (n <= 0 || grainSum.getNumChannels() == 0)
        return;

    const float gain = clampFeedback (feedback);
    if (length <= 0 || (gain == 0.0f && samplesFed >= feedbackHeardBy))
        return; // silence onto a silent ring

    const int delay = std::clamp (delaySamples, std::min (n, length), length);

    const float* sumLeft = grainSum.getReadPointer (0);
    const float* sumRight = grainSum.getNumChannels() > 1 ? grainSum.getReadPointer (1) : sumLeft;
    float* feedbackLeft = feedbackBuffer.getWritePointer (0);
    float* feedbackRight = feedbackBuffer.getWritePointer (1);

    int k = ringIndex ((int64_t) liveBufferStartIndex + delay);
    if (k + n > length)
        feedbackWritten = length;
    else
        feedbackWritten = std::max (feedbackWritten, k + n);

    for (int i = 0; i < n; ++i)
    {
        const float l = sumLeft[i], r = sumRight[i];
        feedbackLeft[k] = std::isfinite (r) ? r * gain : 0.0f;
        feedbackRight[k] = std::isfinite (l) ? l * gain : 0.0f;
        if (++k == length)
            k = 0;
    }

    // The input reaches the last of these samples delay + n - 1 samples after this chunk began.
    if (gain != 0.0f)
        feedbackHeardBy = std::max (feedbackHeardBy, chunkStartSample + delay + n);
}

bool CircularBuffer::isSilentAt (int64_t index) const noexcept
{
    if (length <= 0)
        return true;

    const int i = ringIndex (index);
    return std::abs (liveBuffer.getSample (0, i)) <= silenceThreshold
        && std::abs (liveBuffer.getSample (1, i)) <= silenceThreshold;
}

bool CircularBuffer::isSilentRange (int64_t first, int64_t count) const noexcept
{
    if (count <= 0 || length <= 0)
        return true;

    const float* left = liveBuffer.getReadPointer (0);
    const float* right = liveBuffer.getReadPointer (1);
    int start = ringIndex (first);
    int64_t remaining = std::min<int64_t> (count, length);

    while (remaining > 0)
    {
        const int run = (int) std::min<int64_t> (remaining, length - start);

        // Blocks of 64 without an early exit inside, so the inner loop vectorises.
        for (int i = 0; i < run; i += 64)
        {
            const int m = std::min (64, run - i);
            float peak = 0.0f;
            for (int j = 0; j < m; ++j)
                peak = std::max (peak, std::max (std::abs (left[start + i + j]), std::abs (right[start + i + j])));
            if (peak > silenceThreshold)
                return false;
        }

        remaining -= run;
        start = 0;
    }

    return true;
}

bool CircularBuffer::isReadEmptySinc (double& position, double pitchStart, double readRate, bool reverse,
                                      double pitchSlope, int numSamples) const
{
    if (! usablePosition (position))
        return true;

    if (! isSilentAt ((int64_t) std::floor (position)))
        return false;

    if (numSamples <= 0)
        return true;

    const Motion motion (pitchStart, pitchSlope, readRate, reverse, length);
    double last = position, final = position;
    for (int i = 0; i < numSamples; ++i)
    {
        last = final;
        final += motion.move (i);
    }

    const auto lo = (int64_t) std::floor (std::min (position, last) - taps);
    const auto hi = (int64_t) std::floor (std::max (position, last) + taps);

    if (! isSilentAt (lo) || ! isSilentAt (hi))
        return false;

    if (hi - lo >= (int64_t) length - 1)
    {
        if (! isSilentRange (0, length))
            return false;
    }
    else if (hi - lo >= 2 && ! isSilentRange (lo + 1, hi - lo - 1))
    {
        return false;
    }

    position = final;
    return true;
}

double CircularBuffer::readSinc (juce::AudioBuffer<float>& out, double position, double pitchStart, double readRate,
                                 bool reverse, double pitchSlope)
{
    const int n = out.getNumSamples();

    if (isReadEmptySinc (position, pitchStart, readRate, reverse, pitchSlope, n) || out.getNumChannels() == 0)
    {
        out.clear();
        return position;
    }

    const Motion motion (pitchStart, pitchSlope, readRate, reverse, length);
    const float* left = liveBuffer.getReadPointer (0);
    const float* right = liveBuffer.getReadPointer (1);
    float* outLeft = out.getWritePointer (0);
    float* outRight = out.getNumChannels() > 1 ? out.getWritePointer (1) : nullptr;

    // Weights in ring order: taps k0-3 .. k0 on the left, k0+1 .. k0+4 on the right. They
    // depend only on the fractional position and the speed, so a read whose fraction and speed
    // repeat (any whole-sample speed) computes them once.
    float weights[kernelSize];
    float norm = 0.0f;
    double weightsDl = -1.0, weightsScale = -1.0;

    // At exactly the input's speed forwards the fraction, and so the weights, never change and
    // sample i reads the eight samples from base + i: a filter over the ring that runs across
    // output samples in vector registers. The taps are summed in the same order as below.
    if (pitchSlope == 0.0 && motion.move (0) == 1.0)
    {
        const double k0 = std::floor (position);
        const auto first = (int64_t) k0 - (taps - 1);
        const int base = ringIndex (first);

        if (base <= length - kernelSize - n)
        {
            const double dl = position - k0, dr = k0 + 1.0 - position;
            for (int t = 0; t < taps; ++t)
            {
                weights[taps - 1 - t] = Shapes::kernelWeight (1.0, dl + t);
                weights[taps + t] = Shapes::kernelWeight (1.0, dr + t);
            }

            float weightSum = 0.0f;
            for (float w : weights)
                weightSum += w;
            norm = weightSum > 0.0f ? (float) (1.0 / weightSum) : 0.0f;

            filterForward (left + base, weights, norm, n, outLeft);
            if (outRight != nullptr)
                filterForward (right + base, weights, norm, n, outRight);

            noteFurthestTap (k0 + (n - 1) + taps);
            return position + n;
        }
    }

    double furthest = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < n; ++i)
    {
        const double move = motion.move (i);
        const double speed = std::abs (move);
        const double scale = speed == 0.0 ? 0.0 : std::min (speed, 1.0 / speed);

        const double k0 = std::floor (position);
        furthest = std::max (furthest, k0);
        const double dl = position - k0;

        if (dl != weightsDl || scale != weightsScale)
        {
            const double dr = k0 + 1.0 - position;
            for (int t = 0; t < taps; ++t)
            {
                weights[taps - 1 - t] = Shapes::kernelWeight (scale, dl + t);
                weights[taps + t] = Shapes::kernelWeight (scale, dr + t);
            }

            float weightSum = 0.0f;
            for (float w : weights)
                weightSum += w;

            norm = weightSum > 0.0f ? (float) (1.0 / weightSum) : 0.0f;
            weightsDl = dl;
            weightsScale = scale;
        }

        float sumLeft = 0.0f, sumRight = 0.0f;
        const int base = ringIndex ((int64_t) k0 - (taps - 1));

        if (base <= length - kernelSize)
        {
            for (int j = 0; j < kernelSize; ++j)
            {
                sumLeft += weights[j] * left[base + j];
                sumRight += weights[j] * right[base + j];
            }
        }
        else // the guard band at the end of the ring
        {
            for (int j = 0; j < kernelSize; ++j)
            {
                const int index = base + j < length ? base + j : base + j - length;
                sumLeft += weights[j] * left[index];
                sumRight += weights[j] * right[index];
            }
        }

        outLeft[i] = sumLeft * norm;
        if (outRight != nullptr)
            outRight[i] = sumRight * norm;

        position += move;
    }

    noteFurthestTap (furthest + taps);
    return position;
}

void CircularBuffer::copyRing (const float* ring, int64_t first, int count, float* destination) const noexcept
{
    int start = ringIndex (first);
    while (count > 0)
    {
        const int run = std::min (count, length - start);
        std::memcpy (destination, ring + start, sizeof (float) * (size_t) run);
        destination += run;
        count -= run;
        start = 0;
    }
}

double CircularBuffer::correlatedPositionSolve (ModulatorsState& state, double position, double pitch, double time,
                                                double grainLength, double quality, bool useBest)
{
    if (! usablePosition (position) || state.voiceIndex < 0 || state.voiceIndex >= numVoices || length <= 0)
        return position;

    double result = wrapPosition (position);
    auto& cache = correlationCaches[(size_t) state.voiceIndex];
    const double rate = std::exp2 (pitch);

    const auto remember = [&]
    {
        cache = { result, std::isfinite (rate) ? rate : 1.0, time };
        return result;
    };

    if (cache.lastPosition < 0.0)
        return remember();

    // Where the voice's previous grain is reading now.
    const double predictedPosition = std::floor (cache.lastPosition + (time - cache.lastTime) * cache.lastRate);
    if (! usablePosition (predictedPosition))
        return remember();

    const int window = ! (grainLength * 0.5 >= 16.0) ? 16 : (int) std::min ((double) maxChunk, grainLength * 0.5);
    const double range = (double) (int) (float) (timeInfo->sampleRate * 1024.0 / 44100.0) * quality;
    const int lags = range > 0.0 ? (int) std::min (range, (double) search.getMaxLags()) : 0; // NaN gives no search
    const auto start = (int64_t) result;

    // Voices whose grains start together often ask the same question of the same history.
    const SearchKey key { historyVersion, (int64_t) predictedPosition, start, window, lags, useBest };
    for (const auto& recent : recentSearches)
        if (recent.key == key)
        {
            result = wrapPosition (result - recent.lag);
            return remember();
        }

    float* reference = search.reference();
    copyRing (liveBuffer.getReadPointer (0), (int64_t) predictedPosition - window, window, reference);

    const float referenceEnergy = dot (reference, reference, window);
    if (referenceEnergy <= 1e-4f || lags <= 0)
        return remember();

    // Every candidate window lies in one contiguous copy: lag j's window starts lags - 1 - j
    // samples into it, so the search never wraps an index.
    copyRing (liveBuffer.getReadPointer (0), start - (lags - 1) - window, window + lags - 1, search.candidates());
    // A grain that carries on where the previous one reads finds the reference itself among
    // the candidates, at the lag that ends at the predicted position: the best match to rank
    // first.
    auto likelyLag = (start - (int64_t) predictedPosition) % length;
    if (likelyLag < 0)
        likelyLag += length;
    const int lag = search.findLag (window, lags, referenceEnergy, useBest, useBest && likelyLag < lags ? (int) likelyLag : -1);

    recentSearches[(size_t) nextRecentSearch] = { key, lag };
    nextRecentSearch = (nextRecentSearch + 1) % (int) recentSearches.size();

    result = wrapPosition (result - lag);
    return remember();
}

void CircularBuffer::resetAnalysisState() noexcept
{
    writeIndex = 0;
    liveBufferStartIndex = 0;
    samplesFed = chunkStartSample = 0;
    // With the write position back at 0, whatever feedback the ring holds is heard within its
    // written length.
    feedbackHeardBy = feedbackWritten;
    dcOffsetRemoval.reset();
    safetyHighpass.reset();
    limiter.reset();
    correlationCaches.fill ({});
    ++historyVersion;
}

void CircularBuffer::clearRange (int start, int count) noexcept
{
    const auto first = std::max<int64_t> (0, start);
    const auto end = std::min<int64_t> (length, (int64_t) start + std::max (0, count));
    if (end <= first)
        return;

    ++historyVersion;
    // Past what has been written a ring still holds the allocator's zeros: clearing there
    // would only make its pages resident.
    const auto clearRing = [first, end] (juce::AudioBuffer<float>& ring, int& written)
    {
        const auto stop = std::min<int64_t> (end, written);
        if (stop > first)
            for (int ch = 0; ch < ring.getNumChannels(); ++ch)
                juce::FloatVectorOperations::clear (ring.getWritePointer (ch, (int) first), (int) (stop - first));
        if (end >= written)
            written = std::min (written, (int) first);
    };

    clearRing (liveBuffer, liveWritten);
    clearRing (feedbackBuffer, feedbackWritten);
    if (feedbackWritten == 0)
        feedbackHeardBy = 0;
}
