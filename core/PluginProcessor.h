#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/DummyProcessor.h"
#include "core/LinearRamp.h"
#include "core/ModeUtils.h"
#include "core/ModesInit.h"
#include "core/Parameters.h"
#include "core/PersistentState.h"
#include "core/TimeInfo.h"
#include "engine/Bandsplit.h"
#include "engine/CircularBuffer.h"
#include "engine/DSPFixedIntegerDelay.h"
#include "engine/DSPGain.h"
#include "engine/DSPGroup.h"
#include "engine/DSPLimiter.h"
#include "engine/DSPParallel.h"
#include "engine/Ducker.h"
#include "engine/EnvelopeFollower.h"
#include "engine/OptionalAudioProcessSwitches.h"
#include "engine/SimpleGain.h"

// The processor the host loads. It owns every audio object by value, cuts host blocks into
// sub-blocks of at most 256 samples, crossfades to a 5-sample-delayed dry copy when bypassed,
// and clears the audio history a slice at a time once a bypass has faded the wet path out.
class GranularEffectAudioProcessor : public juce::AudioProcessor,
                                     public juce::ChangeBroadcaster
{
public:
    static constexpr int maxSubBlock = 256;
    static constexpr int latencySamples = 5;
    static constexpr int historyClearSlice = 16384;
    static constexpr int maxGrainsReleasedPerBlock = 32;

    GranularEffectAudioProcessor();
    ~GranularEffectAudioProcessor() override;

    const juce::String getName() const override { return "Vortelle"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    std::pair<int, int> getEditorSize() const;
    void setEditorSize (int width, int height);

    // Audio road, public so that tests can drive and observe it.
    void processBlockWithBypass (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool forceBypass);
    void processBlockHelp (juce::AudioBuffer<float>& wet, int numSamples);
    void updatePhaseBuffers (int numSamples);
    void beginBypassHistoryClear();
    void advanceBypassHistoryClear();

    // The time-warp phase of the last rendered sub-block, as the display feeds receive it.
    const std::vector<float>& getWetPhaseBuffer() const noexcept { return wetPhaseBuffer; }

    int getHistoryClearPosition() const noexcept { return historyClearPos; }
    const LinearRamp& getBypassRamp() const noexcept { return bypassRamp; }

    // Called with the length of every sub-block the wet path renders (tests observe the cut).
    std::function<void (int)> onSubBlockRendered;

    // Owned objects, in construction order. Blocks built before timeInfo only store a
    // reference to it.
    Parameters parameters { timeInfo };
    // Set by the editor while it is open; always called on the message thread.
    std::function<void()> setModeStateCallback;

    // Profiles. getModeState() is the profile in force as "*.mode" text. setModeState() applies a
    // profile text (`name` is its catalogue entry name, which picks the macros' reset values);
    // a text that is not a profile changes nothing and returns false. It may run on the host's
    // thread during a state restore: the mode-change callback is then posted to the message thread.
    juce::String getModeState() const;
    bool setModeState (juce::String name, juce::String text);

    // The macro-memory step of a profile load the user made: remembers the four macro values
    // under `from` and sets the macros to those remembered for `to`.
    void swapProfileMacros (Mode from, Mode to);

    // The on flags of the optional per-grain effects, which profiles set.
    OptionalAudioProcessSwitches optionalAudioProcesses;
    ModesInit modesInit;

private:
    EnvelopeFollower envelopeFollower { timeInfo, *parameters.envelopeFollowerRelease };
    Ducker ducker { &envelopeFollower, *parameters.duckingAmtBiNorm };
    Bandsplit wetBandsplitInside { timeInfo, *parameters.bandsplitLowCutoff, *parameters.bandsplitHighCutoff, BandsplitTarget::Inside };
    DSPGain wetGain;
    Bandsplit wetBandsplitOutside { timeInfo, *parameters.bandsplitLowCutoff, *parameters.bandsplitHighCutoff, BandsplitTarget::Outside };
    DSPParallel wetBranch { { &wetChain, &wetBandsplitOutside }, [] (int) { return 1.0f; } };
    DSPGroup dryChain { { &dryBandSum, &dryDelay } };
    DSPFixedIntegerDelay dryDelay { latencySamples };
    Bandsplit dryBandsplitOutside { timeInfo, *parameters.bandsplitLowCutoff, *parameters.bandsplitHighCutoff, BandsplitTarget::Outside };
    Bandsplit dryBandsplitInside { timeInfo, *parameters.bandsplitLowCutoff, *parameters.bandsplitHighCutoff, BandsplitTarget::Inside };
    DSPParallel dryBandSum { { &dryBandsplitInside, &dryBandsplitOutside }, [] (int) { return 1.0f; } };
    DSPLimiter safetyLimiter { timeInfo, nullptr, nullptr };
    DSPParallel wetDryMix { { &wetBranch, &dryChain }, [this] (int branch) { return wetMixGain (branch); } };
    DSPGroup mainChain { { &wetDryMix, &safetyLimiter, &outputGain } };
    SimpleGain outputGain { *parameters.outGainDb, timeInfo };

public:
    PersistentState persistentState;

private:
    juce::CriticalSection stateLock;
    int editorWidth = 0, editorHeight = 0;
    int historyClearPos = -1;
    bool wetPathRan = false;
    std::vector<float> dryPhaseBuffer, wetPhaseBuffer;

public:
    TimeInfo timeInfo;
    CircularBuffer circularBuffer { timeInfo, *parameters.limiter1PreGainDb, *parameters.limiter1ThresholdDb };

private:
    juce::AudioBuffer<float> wetBuffer, dryBuffer;
    DSPFixedIntegerDelay bypassDelay { latencySamples };
    ModulatorsState modulatorsState;
    DSPGroup wetChain { { &ducker, &wetBandsplitInside, &wetGain } };

public:
    tovo::DummyProcessor dummyProcessor;
    juce::Identifier hiddenStateType { "HPARAMS" };
    juce::AudioProcessorValueTreeState hiddenParameters;
    juce::AudioParameterBool* bypassParameter = nullptr;

    // The safety limiter follows the interface's stored setting.
    void setUseSafetyLimiter (bool on) { safetyLimiter.setIsOn (on); }
    bool isSafetyLimiterOn() const { return safetyLimiter.isOn(); }

private:
    void readPlayHead();
    void notifyModeStateChanged();
    float wetMixGain (int branch) const;

    LinearRamp bypassRamp;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GranularEffectAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GranularEffectAudioProcessor)
};
