#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/DummyProcessor.h"
#include "core/InterLink.h"
#include "core/MPF.h"
#include "core/RetiredSnapshots.h"
#include "core/TimeInfo.h"
#include "engine/Arpeggiator.h"
#include "engine/DrawableLFO.h"
#include "engine/FormulaGenerator.h"
#include "engine/GrainSequencer.h"
#include "engine/LFO.h"
#include "engine/MacroModulator.h"
#include "engine/OctaveNoise.h"
#include "engine/RandomBias.h"
#include "engine/RandomMod.h"
#include "engine/SyncedTimeWarp.h"
#include "engine/SyncedTimeWarpDerivative.h"
#include "engine/UnisonListModulator.h"
#include "engine/UnisonModulator.h"

#include <map>
#include <memory>
#include <vector>

// The parameter model: every continuous parameter of the plug-in with its units, texts, snaps,
// flags and hover help, the three on/off switches, the 26 modulation sources and the links
// that route them onto parameters.
//
// Threads and the state lock. The model is changed by the message thread (profile loads, graph
// edits, randomisation, the modulation matrix) and by whatever thread a host restores its state
// on. Every such change, and every read that must see one whole state (a saved state, a
// profile text, a paint of a curve or a link list), happens under getStateLock(): one
// re-entrant lock, the processor's stateLock too, so there is no second lock to order it
// against. Nothing holding it waits for another thread. The functions here and on Formula,
// MPF (names, hover help) and the catalogues take it themselves; code reading link records or
// catalogue fields directly holds it for as long as it uses them. The audio thread never takes
// it: it reads the link lists and curves published as immutable snapshots, and parameter
// values through their atomics.
//
// Ownership: the 16 basic parameters and the "PitchQuant" and "pingpong" switches go to the host
// processor and "StepEditorToggle" to the hidden companion processor, through
// releaseHostParameters() and releaseStepEditorToggle(). Whatever was not released is deleted
// with this object, so it is safe to use on its own (tests, tools).
class Parameters
{
private:
    // Declared first so that they go last: everything below may point into them.

    juce::CriticalSection stateLock;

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

    // The model's one lock (see the class comment).
    juce::CriticalSection& getStateLock() noexcept { return stateLock; }
    const juce::CriticalSection& getStateLock() const noexcept { return stateLock; }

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

    // Replaced link tables and curve points wait here until the audio thread has moved past
    // them. The processor marks every audio block on it.
    RetiredSnapshots retiredSnapshots;

    // Every parameter's links as one table, published whole (see LinkRouting). The processor
    // pins it for each audio block; a profile switch changes it in one step.
    LinkRouting linkRouting;

private:
    // Every parameter from its creation until handOutOwnership() places it with its owner.
    std::vector<std::unique_ptr<MPF>> unplacedMPFs;

    // Builds the 84 parameters; runs as a member initialiser so that the modulators below can
    // take them by reference.
    bool buildParameterTable();
    const bool parameterTableBuilt = buildParameterTable();

public:
    // The modulators, in construction order (the derivative needs the time warp).
    SyncedTimeWarp timeWarp { 0, "Time warp", *positionDelayBeatsRange, *positionDelayBeatsAmount, *timeWarpSkewBiNorm };
    SyncedTimeWarpDerivative timeWarpDerivative { 21, "Time Warp Deriv", *timeWarpDerivativeAmount, timeWarp };
    UnisonModulator unison1 { 1, "Unison 1", *numVoices, *unisonAmount };
    UnisonModulator unison2 { 7, "Unison 2", *numVoices, *unisonAmount2 };
    UnisonModulator unison3 { 8, "Unison 3", *numVoices, *unisonAmount3 };
    UnisonListModulator unisonList1 { 9, "Uni List 1", { 0.0f, -0.5f, 0.5f, -1.0f, 1.0f } };
    LFO lfo1 { 2, "LFO 1", timeInfo, *lfo1Amount, *lfo1Rate, *lfo1Phase };
    LFO lfo2 { 16, "LFO 2", timeInfo, *lfo2Amount, *lfo2Rate, *lfo2Phase };
    LFO lfo3 { 17, "LFO 3", timeInfo, *lfo3Amount, *lfo3Rate, *lfo3Phase };
    OctaveNoise octaveNoise1 { 25, "Oct Noise 1", timeInfo, *octaveNoiseAmount };
    DrawableLFO drawableLFO1 { 18, "D-LFO 1", timeInfo, *drawableLFO1RateBeats, *drawableLFO1Amount, *drawableLFO1Phase };
    RandomMod random1 { 3, "Random 1", *rand1Amount };
    RandomMod random2 { 6, "Random 2", *rand2Amount };
    RandomMod random3 { 10, "Random 3", *rand3Amount };
    RandomMod random4 { 11, "Random 4", *rand4Amount };
    RandomBias randomBias1 { 14, "RBias1", *randomBias1Bias, *randomBias1Amount };
    GrainSequencer sequencer1 { 15, "Sequencer1", *grainSequencerLength, *grainSequencerAmount };
    GrainSequencer sequencer2 { 20, "Sequencer2", *grainSequencer2Length, *grainSequencer2Amount };
    Arpeggiator arpeggiator { 19, "arp", *arpeggiatorNoteIndex, *arpeggiatorScaleType, *arpeggiatorOctaveRange };
    MacroModulator macro1 { 4, "Macro 1", *macro1Amount };
    MacroModulator macro2 { 5, "Macro 2", *macro2Amount };
    MacroModulator macro3 { 12, "Macro 3", *macro3Amount };
    MacroModulator macro4 { 13, "Macro 4", *macro4Amount };
    MacroModulator iMacro1 { 22, "iMacro 1", *iMacro1Amount };
    MacroModulator iMacro2 { 23, "iMacro 2", *iMacro2Amount };
    MacroModulator iMacro3 { 24, "iMacro 3", *iMacro3Amount };

    // Registration order; each modulator under its id.
    std::vector<InterModulator*> modulators;
    std::map<int, InterModulator*> modulatorsById;

    // nullptr when no modulator has that id.
    InterModulator* getModulatorById (int id) const;

    // The most links that exist at once. Every grain reads its parameters through their links,
    // so the count bounds the audio thread's work; profiles that carry more are refused whole.
    static constexpr int maxLinks = 1024;

    // Makes one link and tells the change callbacks. The link id is taken first and stays used
    // even when the link is refused. Refused (returns -1, nothing added, no callback): a source
    // or destination id that does not exist, an amount that is not a number, a link that would
    // close a loop (the source's own reads depend on the destination), and any link beyond
    // maxLinks.
    int addInterLink (int sourceId, int destinationId, float amount, bool isBipolar, LinkType linkType);
    // One link per element of the link JSON ("sourceID", "destinationID", "amount",
    // "isBipolar", "linkType"); elements that would be refused, or whose ids or link type are
    // not numbers within the int range, are skipped and the rest made.
    // The callbacks run once at the end. Returns the number of links made.
    int addInterLinkBatch (const std::vector<juce::var>& elements);
    // Removes every link, then tells the callbacks (also when there were none).
    void clearInterLinks();
    // Removes the link with that id; an unknown id changes nothing and tells no one.
    void removeModulation (int linkId);
    // The records stay owned here.
    std::vector<InterLink*> getInterLinks() const;
    // Copies of the link records in list order, taken under the state lock. The interface keeps
    // these rather than the records: a profile applied on a host's thread deletes records before
    // the interface hears of it.
    std::vector<InterLink> getInterLinkCopies() const;

    // Edits of one existing link, found by its id under the state lock; the destination's links
    // are then republished, so the audio path follows at its next block. The list itself does
    // not change, so the change callbacks are not told. False, with nothing changed, for an id
    // no link has any more (an interface row outliving its link) or an amount that is not a
    // number.
    bool setInterLinkAmount (int linkId, float amount);
    bool setInterLinkBipolar (int linkId, bool isBipolar);
    bool setInterLinkType (int linkId, int linkType);

    // The registrant keeps the function alive until it removes it.
    void addModMatrixChangeCallback (std::function<void()>* callback);
    void removeModMatrixChangeCallback (std::function<void()>* callback);

    // The fixed links: "Time warp" onto position delay beats (1, unipolar, additive) and
    // "Unison 1" onto pan (1, bipolar, additive). Called once by the constructor.
    void setLinksBasedOnMode();

    // True when a link from source onto destination would let a read of destination reach
    // itself again.
    bool wouldFormLoop (const InterModulator& source, const MPF& destination) const;

    // Random curves for the time-warp graph.
    FormulaGenerator generator;

    // New random values for the 15 front-panel parameters (all basic ones but Out Gain) and,
    // unless its lock is set, a new time-warp curve. Locked parameters keep their values; the
    // band split's two edges move together under the low edge's lock. The host hears every
    // change; no undo step is recorded here. Message thread only.
    void randomize();
    // Replace the time-warp curve with a stepped or curvy random shape on the current grid,
    // as one undo step of the curve's listeners. The curve's lock does not apply: these are
    // explicit requests for a new shape.
    void randomizePatternSteppy();
    void randomizePatternWiggly();

private:
    MPF* addMPF (const juce::String& name, int id, float defaultValue,
                 std::function<float (float)> scaleFunction, float snap = 0.0f);

    void setTextFunctions();
    void setDescriptions();
    void handOutOwnership();
    void addInterModulator (InterModulator* modulator);
    // Checks the ids and the loop guard, then attaches; nullptr when refused.
    InterLink* makeLink (int linkId, int sourceId, int destinationId, float amount, bool isBipolar, int linkType);
    void detachAllLinks();
    void notifyModMatrixChanged();
    template <typename Edit>
    bool editInterLink (int linkId, Edit&& edit);
    // "Graph Quantization" as a cell count: 0, 16, 24, 32, 48 or 64.
    int currentGraphGrid() const;

    std::vector<std::unique_ptr<InterLink>> links;
    std::vector<std::function<void()>*> modMatrixChangeCallbacks;
    int nextLinkId = 0;
    // Lets a notification posted to the message thread find out whether this object still exists.
    std::shared_ptr<Parameters*> asyncAnchor = std::make_shared<Parameters*> (this);

    JUCE_DECLARE_NON_COPYABLE (Parameters)
};
