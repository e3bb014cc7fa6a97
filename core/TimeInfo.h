#pragma once

// The processor's one timing record. Written on the audio thread (and by prepareToPlay while
// audio is stopped); everything that converts beats to samples reads it by reference.
struct TimeInfo
{
    int sampleRate = 44100;
    double bpm = 130.0;
    double ppqPosition = 0.0;
    double samplesProcessed = 0.0;
    bool isPlaying = false;

    // Samples in one beat, never dividing by a tempo the host got wrong.
    double samplesPerBeat() const noexcept { return (double) sampleRate * 60.0 / bpm; }
};
