/*
 * Copies phase and sample pairs from the writer into two FIFOs and, on the reader's side, reduces
 * them to one point each time the phase enters another bin. The current bin and its running sum
 * outlive a read, so a run cut between two calls carries on in the next. The returned points live
 * in the object and are overwritten by the next read.
 */
#include "engine/SignalWR_XY.h"

#include <cmath>

SignalWR_XY::SignalWR_XY()
{
    // A read takes fewer than fifoCapacity pairs and makes at most one point per pair, so none of
    // these vectors has to grow later.
    points.reserve ((size_t) fifoCapacity);
    phaseReadBuffer.reserve ((size_t) fifoCapacity);
    audioReadBuffer.reserve ((size_t) fifoCapacity);
}

int SignalWR_XY::writeSide (juce::AbstractFifo& fifo, float* data, const float* values, int n) noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToWrite (n, start1, size1, start2, size2);

    // The free room may wrap: 20 values written from index 9990 put 10 at the end and 10 at index
    // 0.
    if (size1 > 0)
        std::copy (values, values + size1, data + start1);
    if (size2 > 0)
        std::copy (values + size1, values + size1 + size2, data + start2);

    fifo.finishedWrite (size1 + size2);
    return size1 + size2;
}

void SignalWR_XY::readSide (juce::AbstractFifo& fifo, const float* data, float* values, int n) noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (n, start1, size1, start2, size2);

    if (size1 > 0)
        std::copy (data + start1, data + start1 + size1, values);
    if (size2 > 0)
        std::copy (data + start2, data + start2 + size2, values + size1);

    fifo.finishedRead (size1 + size2);
}

int SignalWR_XY::write (const float* phases, const float* samples, int n) noexcept
{
    if (n <= 0 || phases == nullptr || samples == nullptr || frozen.load())
        return 0;

    if (std::isfinite (phases[n - 1]))
        lastPhase.store (phases[n - 1], std::memory_order_relaxed);

    // The reader may have drained one side further than the other at this moment: the smaller
    // room decides for both, so neither side ever stores a value the other dropped.
    const int count = juce::jmin (n, phaseFifo.getFreeSpace(), audioFifo.getFreeSpace());
    if (count <= 0)
        return 0;

    writeSide (phaseFifo, phaseData.data(), phases, count);
    writeSide (audioFifo, audioData.data(), samples, count);

    // Raised only once both sides are stored, since read relies on the smaller counter.
    pendingPhaseCount.fetch_add (count);
    pendingAudioCount.fetch_add (count);
    return count;
}

const std::vector<std::pair<double, double>>& SignalWR_XY::read (int count)
{
    if (frozen.load())
    {
        points.clear();
        points.emplace_back (0.0, 0.0);
        return points;
    }

    // Whatever the display asks for, only pairs that were fully written are taken.
    const int available = juce::jmin (getPendingPairs(), phaseFifo.getNumReady(), audioFifo.getNumReady());
    const int k = juce::jlimit (0, juce::jmax (0, available), count);

    phaseReadBuffer.resize ((size_t) k);
    audioReadBuffer.resize ((size_t) k);
    readSide (phaseFifo, phaseData.data(), phaseReadBuffer.data(), k);
    readSide (audioFifo, audioData.data(), audioReadBuffer.data(), k);

    binPairs (k);

    // Subtracted rather than zeroed, because write may have added pairs meanwhile.
    pendingPhaseCount.fetch_sub (k);
    pendingAudioCount.fetch_sub (k);
    return points;
}

void SignalWR_XY::binPairs (int count)
{
    points.clear();

    for (int i = 0; i < count; ++i)
    {
        double x = (double) phaseReadBuffer[(size_t) i];
        if (! std::isfinite (x))
            x = 0.0;

        const double s = (double) audioReadBuffer[(size_t) i];
        // A phase at or past either end of the pattern belongs to its edge bin.
        const int bin = juce::jlimit (0, lastBin, (int) std::floor (juce::jlimit (0.0, 1.0, x) * binsPerCycle));

        if (bin == currentBin)
        {
            if (std::isfinite (s))
                binSumSquares += s * s;
            // A sample that is not finite still counts, as silence.
            ++binSamples;
            continue;
        }

        // The level is the square root of the RMS: a mean square of 0.0625 gives 0.5. An empty bin
        // divides by 1 and gives 0.
        points.emplace_back (x, std::pow (binSumSquares / (double) juce::jmax (binSamples, 1), 0.25));
        currentBin = bin;
        binSumSquares = 0.0;
        binSamples = 0;
    }
}
