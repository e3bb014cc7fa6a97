#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// Records what a parameter tells its listeners: gesture starts (true) and ends (false) in order,
// and the number of value changes.
struct ParameterRecorder : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++valueChanges; }
    void parameterGestureChanged (int, bool gestureIsStarting) override { gestures.push_back (gestureIsStarting); }

    std::vector<bool> gestures;
    int valueChanges = 0;
};
