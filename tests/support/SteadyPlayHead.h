#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A host's play head playing from the start at a fixed tempo in 4/4, for the programs that call
// processBlock as a host does: whoever renders the blocks moves samplePosition on.
class SteadyPlayHead : public juce::AudioPlayHead
{
public:
    SteadyPlayHead (double rate, double tempo) : sampleRate (rate), bpm (tempo) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const double seconds = (double) samplePosition / sampleRate;
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds (seconds);
        info.setPpqPosition (seconds * bpm / 60.0);
        return info;
    }

    long long samplePosition = 0;

private:
    double sampleRate, bpm;
};
