#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

// A song with a tempo map in one time signature, and a transport over it that a test moves block
// by block. Each block it tells what the host knows at the block's start; full() is what a host
// that reports everything every block gives (a VST3 host), changesOnly() what a host gives that
// reports the transport only when it changes and without quarter notes, as some LV2 hosts do
// (the sample position, the speed, the bar, the beat in the bar, the time signature and the
// tempo), passed on the way JUCE's LV2 wrapper passes it on.
class SongTransport
{
public:
    struct Report
    {
        int64_t frame;
        bool playing;
        double quarters; // the song's position in quarter notes
        int64_t bar;     // counted from 0
        double barBeat;  // beats of the time signature into the bar
        int numerator, denominator;
        double bpm;
    };

    SongTransport (double rate, int beatsPerBar = 4, int beatUnit = 4)
        : sampleRate (rate), numerator (beatsPerBar), denominator (beatUnit)
    {
    }

    // From `quarter` on, the song goes at `bpm`; changes come in the order of the song.
    void setTempoFrom (double quarter, double bpm)
    {
        const double at = tempos.empty() ? 0.0 : frameOf (quarter);
        tempos.push_back ({ at, quarter, bpm });
    }

    double quartersAt (int64_t at) const
    {
        const auto& t = segmentAt ((double) at);
        return t.quarter + ((double) at - t.frame) / sampleRate * t.bpm / 60.0;
    }

    int64_t frameOfQuarter (double quarter) const { return (int64_t) std::llround (frameOf (quarter)); }

    Report now() const
    {
        const double quarters = quartersAt (frame);
        const double barLength = 4.0 * numerator / denominator;
        // A sample position rounded to whole samples may land a hair before its bar line.
        const auto bar = (int64_t) std::floor (quarters / barLength + 1.0e-9);
        const double barBeat = std::max (0.0, (quarters - (double) bar * barLength) * denominator / 4.0);
        return { frame, playing, quarters, bar, barBeat, numerator, denominator, segmentAt ((double) frame).bpm };
    }

    juce::AudioPlayHead::PositionInfo full (const Report& r) const
    {
        auto info = changesOnlyPosition (r);
        info.setPpqPosition (r.quarters);
        return info;
    }

    // What the host sends at this block's start: nothing when the transport went on as the last
    // report and the blocks since let the plug-in expect.
    std::optional<Report> changesOnly()
    {
        const auto r = now();
        const bool same = reported && r.frame == expectedFrame && r.playing == lastPlaying && r.bpm == lastBpm;
        reported = true;
        lastPlaying = r.playing;
        lastBpm = r.bpm;
        if (same)
            return std::nullopt;
        return r;
    }

    // What JUCE's LV2 wrapper makes of such a report: the beat in the bar is dropped.
    juce::AudioPlayHead::PositionInfo changesOnlyPosition (const Report& r) const
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { r.numerator, r.denominator });
        info.setBpm (r.bpm);
        info.setIsPlaying (r.playing);
        info.setBarCount (r.bar);
        info.setTimeInSamples (r.frame);
        info.setTimeInSeconds ((double) r.frame / sampleRate);
        return info;
    }

    // The block of `numSamples` at now() has been rendered.
    void advance (int numSamples)
    {
        if (playing)
            frame += numSamples;
        expectedFrame = frame;
    }

    int64_t frame = 0;
    bool playing = false;

private:
    struct Tempo
    {
        double frame, quarter, bpm;
    };

    const Tempo& segmentAt (double at) const
    {
        size_t i = 0;
        while (i + 1 < tempos.size() && tempos[i + 1].frame <= at)
            ++i;
        return tempos[i];
    }

    double frameOf (double quarter) const
    {
        size_t i = 0;
        while (i + 1 < tempos.size() && tempos[i + 1].quarter <= quarter)
            ++i;
        const auto& t = tempos[i];
        return t.frame + (quarter - t.quarter) * 60.0 / t.bpm * sampleRate;
    }

    double sampleRate;
    int numerator, denominator;
    std::vector<Tempo> tempos;
    bool reported = false, lastPlaying = false;
    double lastBpm = 0.0;
    int64_t expectedFrame = 0;
};
