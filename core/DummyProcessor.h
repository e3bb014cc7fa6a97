/*
 * Overrides the juce::AudioProcessor interface with empty bodies and neutral answers, so that an
 * object wanted only for its parameters can be created. processBlock leaves the audio and MIDI
 * buffers as they came, and no editor or program is offered.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovo
{
// An empty processor that owns the parameters the host must not see ("bypass" and
// "StepEditorToggle"), so the editor can attach controls to them.
class DummyProcessor : public juce::AudioProcessor
{
public:
    DummyProcessor() = default;

    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    // Nothing is written or read back here, so the values of the parameters held by this object
    // last no longer than it does unless its owner stores them.
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    bool isBusesLayoutSupported (const BusesLayout&) const override { return false; }
};
} // namespace tovo
