#pragma once

#include "core/MPF.h"
#include "core/TimeInfo.h"
#include "engine/DSPProcess.h"

#include <juce_audio_basics/juce_audio_basics.h>

class Formula;

// The time-warp curve applied without grains: a delay line whose delay follows the curve over
// the pattern, read with the history's windowed-sinc kernel. A curve value of 1 plays the input
// 5 samples late, like the grains; 0 a whole pattern length more. Off, the chunk passes
// untouched and is not recorded.
class NGTimeWarp : public DSPProcess
{
public:
    static constexpr double ringSeconds = 5.0; // 220500 samples at 44100 Hz
    static constexpr int minimumDelay = 5;

    NGTimeWarp (TimeInfo& timeInfo, Formula* formula, MPF& length, MPF& onOff);

    // Audio stopped (prepareToPlay): sizes the ring for the sample rate. A new size starts
    // from silence; the same size keeps what was recorded.
    void prepareForRate (int sampleRate);
    static int lengthForSampleRate (int sampleRate) noexcept;

    void render (juce::AudioBuffer<float>& chunk) override;

    // The history clearing's share, a slice at a time. The ring has no samples until prepare();
    // it may hold sound only in its first getWrittenLength() samples, and a cleared range that
    // reaches that length lowers it to the range's start.
    int getLength() const noexcept { return length; }
    int getWrittenLength() const noexcept { return written; }
    void clearRange (int start, int count) noexcept;
    void resetWriteIndex() noexcept { writeIndex = 0; }
    int getWriteIndex() const noexcept { return writeIndex; }

    // The longest delay a read may have: its farthest tap still lies after the write position.
    double getMaximumDelay() const noexcept;

private:
    float readChannel (const float* data, double position) const noexcept;

    TimeInfo& timeInfo;
    Formula* formula;
    MPF& lengthParameter;
    MPF& onOffParameter;
    juce::AudioBuffer<float> history;
    int length = 0;
    int writeIndex = 0;
    int written = 0;
};
