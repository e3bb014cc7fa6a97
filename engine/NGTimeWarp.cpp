#include "engine/NGTimeWarp.h"

#include "engine/CircularBuffer.h"
#include "engine/Formula.h"
#include "engine/Shapes.h"

#include <algorithm>
#include <cmath>

NGTimeWarp::NGTimeWarp (TimeInfo& info, Formula* curve, MPF& lengthBeats, MPF& onOff)
    : timeInfo (info), formula (curve), lengthParameter (lengthBeats), onOffParameter (onOff)
{
    // The ring waits for the rate prepare() gives; until then the block passes its input.
}

int NGTimeWarp::lengthForSampleRate (int sampleRate) noexcept
{
    const int rate = std::clamp (sampleRate, 8000, 384000);
    return (int) std::lround (ringSeconds * rate);
}

void NGTimeWarp::prepareForRate (int sampleRate)
{
    const int newLength = lengthForSampleRate (sampleRate);
    if (newLength == length)
        return;

    // Zeroed by the allocator, which leaves the untouched pages unmapped. The old ring goes
    // first, so the two are never held at once.
    history.setSize (0, 0);
    history.setSize (2, newLength, false, true);
    length = newLength;
    writeIndex = 0;
    written = 0;
}

void NGTimeWarp::clearRange (int start, int count) noexcept
{
    start = std::clamp (start, 0, length);
    count = std::clamp (count, 0, length - start);
    if (count <= 0)
        return;

    // Past the written length the ring still holds the allocator's zeros.
    const int stop = std::min (start + count, written);
    if (stop > start)
        for (int ch = 0; ch < history.getNumChannels(); ++ch)
            juce::FloatVectorOperations::clear (history.getWritePointer (ch, start), stop - start);
    if (start + count >= written)
        written = std::min (written, start);
}

double NGTimeWarp::getMaximumDelay() const noexcept
{
    // The left taps reach SINC_BUFFER_LENGTH samples below the read position, which lies
    // minimumDelay below the newest sample; the oldest sample still held is length - 1 back.
    return (double) (length - 1 - minimumDelay - Shapes::SINC_BUFFER_LENGTH - 1);
}

float NGTimeWarp::readChannel (const float* data, double position) const noexcept
{
    const int k0 = (int) std::floor (position);
    const double dl = position - k0;
    const double dr = k0 + 1 - position;

    double sum = 0.0, weights = 0.0;
    for (int t = 0; t < Shapes::SINC_BUFFER_LENGTH; ++t)
    {
        int left = k0 - t;
        if (left < 0)
            left += length;
        int right = k0 + 1 + t;
        if (right >= length)
            right -= length;

        const float wl = Shapes::kernelWeight (1.0, dl + t);
        const float wr = Shapes::kernelWeight (1.0, dr + t);
        sum += (double) wl * data[left] + (double) wr * data[right];
        weights += (double) wl + (double) wr;
    }

    return weights != 0.0 ? (float) (sum * (1.0 / weights)) : 0.0f;
}

void NGTimeWarp::render (juce::AudioBuffer<float>& chunk)
{
    if (onOffParameter.getStaticValueScaled() < 0.5f)
        return;

    const int n = chunk.getNumSamples();
    if (n <= 0 || chunk.getNumChannels() < 1 || length <= 0)
        return;

    float* left = chunk.getWritePointer (0);
    float* right = chunk.getNumChannels() > 1 ? chunk.getWritePointer (1) : left;
    float* historyLeft = history.getWritePointer (0);
    float* historyRight = history.getWritePointer (1);

    const double sampleRate = timeInfo.sampleRate > 0 ? (double) timeInfo.sampleRate : 44100.0;
    const double bpm = std::isfinite (timeInfo.bpm) && timeInfo.bpm > 0.0 ? timeInfo.bpm : 120.0;
    const float patternBeats = lengthParameter.getStaticValueScaled();
    const bool hasPattern = std::isfinite (patternBeats) && patternBeats > 0.0f;
    const double samplesPerBeat = sampleRate * 60.0 / bpm;
    const double ppqStep = bpm / 60.0 / sampleRate;
    const double maxDelay = getMaximumDelay();
    const double ringLength = (double) length;
    double ppq = std::isfinite (timeInfo.ppqPosition) ? timeInfo.ppqPosition : 0.0;

    written = writeIndex + n >= length ? length : std::max (written, writeIndex + n);

    for (int i = 0; i < n; ++i)
    {
        historyLeft[writeIndex] = left[i];
        historyRight[writeIndex] = right[i];

        double delay = 0.0;
        if (hasPattern && formula != nullptr)
        {
            const auto x = (float) std::fmod (ppq / patternBeats, 1.0);
            const float y = formula->calculatePoint (x, nullptr);
            delay = (double) (float) ((double) ((1.0f - y) * patternBeats) * samplesPerBeat);
            // A pattern longer than the ring would read past the write position into what is
            // about to be overwritten: the read stops at the oldest sample still held.
            delay = std::isfinite (delay) ? std::clamp (delay, 0.0, maxDelay) : 0.0;
        }

        const double position = CircularBuffer::wrapInto ((double) writeIndex - minimumDelay - delay, ringLength);

        left[i] = readChannel (historyLeft, position);
        if (right != left)
            right[i] = readChannel (historyRight, position);

        writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;
        ppq += ppqStep;
    }
}
