#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/DummyProcessor.h"
#include "core/MPF.h"
#include "core/TimeInfo.h"

#include <map>
#include <memory>
#include <vector>

// The parameter model: every continuous parameter of the plug-in with its units, texts, snaps,
// flags and hover help, and the three on/off switches. Built once on the message thread; the
// lists and lookups below are fixed from then on.
//
// Ownership: the 16 basic parameters and the "PitchQuant" and "pingpong" switches go to the host
// processor and "StepEditorToggle" to the hidden companion processor, through
// releaseHostParameters() and releaseStepEditorToggle(). Whatever was not released is deleted
// with this object, so it is safe to use on its own (tests, tools).
class Parameters
{
private:
    // Declared first so that they go last: everything below may point into them.

    // Owns the 68 internal parameters. Being adopted by a processor is what lets a parameter run
    // change gestures (the framework asserts otherwise) and deliver them to its listeners; this
    // processor is never shown to a host.
    tovo::DummyProcessor internalParameterHost;

    // Held until the processors take them.
    std::vector<std::unique_ptr<juce::AudioProcessorParameter>> heldHostParameters;
    std::unique_ptr<juce::AudioParameterBool> heldStepEditorToggle;

public:
    explicit Parameters (TimeInfo& timeInfo);
    ~Parameters();

    // Registration order (84 parameters).
    std::vector<MPF*> getAllMPFs() const { return allMPFs; }
    // Basic-list order, the order of the host state (16 parameters).
    std::vector<MPF*> getBasicMPFs() const { return basicMPFs; }
    // The basic parameters in registration order: the order the host sees them in.
    std::vector<MPF*> getHostMPFs() const;
    // Every parameter that is not basic, in registration order (68 parameters).
    std::vector<MPF*> getNonBasicMPFs() const;

    // nullptr when no parameter has that id or display name (the name the host sees, which a
    // profile's macro rename leaves unchanged).
    MPF* getMPFById (int id) const;
    MPF* getMPFByName (const juce::String& displayName) const;

    // Hands over the 16 basic parameters in host order followed by "PitchQuant" and "pingpong";
    // the caller passes each to its processor's addParameter. Later calls return nothing.
    // The member pointers stay valid as long as their new owner keeps them.
    std::vector<std::unique_ptr<juce::AudioProcessorParameter>> releaseHostParameters();
    // Hands over "StepEditorToggle" (null after the first call).
    std::unique_ptr<juce::AudioParameterBool> releaseStepEditorToggle();

    // Lists the scale functions read; fixed.
    const std::vector<float> gridSizes { 0.0f, 16.0f, 24.0f, 32.0f, 48.0f, 64.0f };
    const std::vector<float> feedbackTimes { 0.03125f, 0.0625f, 0.125f, 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f };
    const int scaleCount = 6;
    const std::vector<juce::String> scaleNames { "major", "nat minor", "harm minor", "pent maj", "pent min", "oct & 5ths" };

    // The parameters, in registration order.
    MPF* positionDelayBeatsAmount = nullptr;
    MPF* positionDelayBeatsRange = nullptr;
    MPF* positionDelayBeats = nullptr;
    MPF* rateHz = nullptr;
    MPF* pitch = nullptr;
    MPF* pitchMovement = nullptr;
    MPF* reverseHighPitchGrains = nullptr;
    MPF* alwaysReverseGrains = nullptr;
    MPF* sizeFactor = nullptr;
    MPF* timeWarpSkewBiNorm = nullptr;
    MPF* positionRandomMs = nullptr;
    MPF* numVoices = nullptr;
    MPF* pan0To1 = nullptr;
    MPF* wetMix = nullptr;
    MPF* timeWarpQuantization = nullptr;
    MPF* feedback = nullptr;
    MPF* inputPan0To1 = nullptr;
    MPF* autocorrelate = nullptr;
    MPF* unisonAmount = nullptr;
    MPF* unisonAmount2 = nullptr;
    MPF* unisonAmount3 = nullptr;
    MPF* lfo1Amount = nullptr;
    MPF* lfo1Rate = nullptr;
    MPF* lfo1Phase = nullptr;
    MPF* lfo2Amount = nullptr;
    MPF* lfo2Rate = nullptr;
    MPF* lfo2Phase = nullptr;
    MPF* lfo3Amount = nullptr;
    MPF* lfo3Rate = nullptr;
    MPF* lfo3Phase = nullptr;
    MPF* octaveNoiseAmount = nullptr;
    MPF* drawableLFO1RateBeats = nullptr;
    MPF* drawableLFO1Amount = nullptr;
    MPF* drawableLFO1Phase = nullptr;
    MPF* drawableLFO1Quantization = nullptr;
    MPF* biquadCutoffHz = nullptr;
    MPF* biquadQ = nullptr;
    MPF* bandsplitLowCutoff = nullptr;
    MPF* bandsplitHighCutoff = nullptr;
    MPF* ngTimeWarpOnOff = nullptr;
    MPF* freqShift = nullptr;
    MPF* rand1Amount = nullptr;
    MPF* rand2Amount = nullptr;
    MPF* rand1Quantization = nullptr;
    MPF* rand3Amount = nullptr;
    MPF* rand4Amount = nullptr;
    MPF* rand3Quantization = nullptr;
    MPF* macro1Amount = nullptr;
    MPF* macro2Amount = nullptr;
    MPF* macro3Amount = nullptr;
    MPF* macro4Amount = nullptr;
    MPF* iMacro1Amount = nullptr;
    MPF* iMacro2Amount = nullptr;
    MPF* iMacro3Amount = nullptr;
    MPF* envelopeFollowerRelease = nullptr;
    MPF* duckingAmtBiNorm = nullptr;
    MPF* feedbackTime = nullptr;
    MPF* amp = nullptr;
    MPF* outGainDb = nullptr;
    MPF* randomBias1Amount = nullptr;
    MPF* randomBias1Bias = nullptr;
    MPF* grainSequencerAmount = nullptr;
    MPF* grainSequencerLength = nullptr;
    MPF* grainSequencerQuantization = nullptr;
    MPF* grainSequencer2Amount = nullptr;
    MPF* grainSequencer2Length = nullptr;
    MPF* grainSequencer2Quantization = nullptr;
    MPF* arpeggiatorNoteIndex = nullptr;
    MPF* arpeggiatorScaleType = nullptr;
    MPF* arpeggiatorOctaveRange = nullptr;
    MPF* movingBiquadCutoffHz = nullptr;
    MPF* movingBiquadQ = nullptr;
    MPF* movingBiquadAmount = nullptr;
    MPF* movingBiquadSkew = nullptr;
    MPF* movingBiquadCascades = nullptr;
    MPF* movingBiquadMix = nullptr;
    MPF* movingBiquadGainComp = nullptr;
    MPF* sampleRateReduction = nullptr;
    MPF* sampleRateReductionMix = nullptr;
    MPF* limiter1PreGainDb = nullptr;
    MPF* limiter1ThresholdDb = nullptr;
    MPF* rawReadRateParameter = nullptr;
    MPF* timeWarpDerivativeAmount = nullptr;
    MPF* correlationQuality = nullptr;

    juce::AudioParameterBool* pitchQuant = nullptr;
    juce::AudioParameterBool* pingPong = nullptr;
    juce::AudioParameterBool* stepEditorToggle = nullptr;

    std::vector<MPF*> allMPFs;
    std::map<int, MPF*> mpfsById;
    std::vector<MPF*> basicMPFs;

    TimeInfo& timeInfo;

private:
    MPF* addMPF (const juce::String& name, int id, float defaultValue,
                 std::function<float (float)> scaleFunction, float snap = 0.0f);

    void setTextFunctions();
    void setDescriptions();
    void handOutOwnership();

    // Every parameter from its creation until handOutOwnership() places it with its owner.
    std::vector<std::unique_ptr<MPF>> unplacedMPFs;

    JUCE_DECLARE_NON_COPYABLE (Parameters)
};
