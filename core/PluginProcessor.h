#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>

#include "core/DummyProcessor.h"
#include "core/LinearRamp.h"
#include "core/ModeUtils.h"
#include "core/ModesInit.h"
#include "core/MyUndoManager.h"
#include "core/Parameters.h"
#include "core/PersistentState.h"
#include "core/PresetHolderFile.h"
#include "core/SoundFingerprint.h"
#include "core/TempPresetBrowserModel.h"
#include "core/HostPosition.h"
#include "core/TimeInfo.h"
#include "core/VeskUtils.h"
#include "engine/Bandsplit.h"
#include "engine/CircularBuffer.h"
#include "engine/DSPFixedIntegerDelay.h"
#include "engine/DSPGain.h"
#include "engine/DSPGroup.h"
#include "engine/DSPLimiter.h"
#include "engine/DSPParallel.h"
#include "engine/Ducker.h"
#include "engine/EnvelopeFollower.h"
#include "engine/GrainEngine.h"
#include "engine/NGTimeWarp.h"
#include "engine/SimpleGain.h"
#include "engine/VisualizerFeed.h"
#include "preset_library/PresetManager.h"

// The processor the host loads. It owns every audio object by value, cuts host blocks into
// sub-blocks of at most 256 samples, crossfades to a 5-sample-delayed dry copy when bypassed,
// and clears the audio history a slice at a time once a bypass has faded the wet path out.
class GranularEffectAudioProcessor : public juce::AudioProcessor,
                                     public juce::ChangeBroadcaster,
                                     private plain_preset_manager::presets::PresetManager::Listener
{
public:
    static constexpr int maxSubBlock = DSPProcess::maxBlockSize;
    static constexpr int latencySamples = 5;
    static constexpr int historyClearSlice = 16384;
    static constexpr int maxGrainsReleasedPerBlock = 32;
    // A new "Wet Mix" glides there over this time, however the host cuts its blocks.
    static constexpr double wetMixGlideSeconds = 0.02;

    GranularEffectAudioProcessor();
    ~GranularEffectAudioProcessor() override;

    const juce::String getName() const override { return "Vortelle"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    // A host's reset (a VST3 host's setProcessing (false), before an offline render): the next
    // block sounds as a new instance's first would. Parameters, graph, profile and state stay.
    // Any thread but the audio thread's own block; never waits for the audio thread.
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    // What the current settings can ring for (TailLength), in whole tenths of a second so that a
    // modulated value does not make it flicker. Any thread.
    double getTailLengthSeconds() const override;
    // Message thread: tells the host when the tail has changed since it was last told.
    void announceTailChange();
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    // Defined beside the editor (views/), which the processor's own code never includes.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Named: hosts refuse or hide a program without a name.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    std::pair<int, int> getEditorSize() const;
    void setEditorSize (int width, int height);

    // Host state: one JSON text with the sound, the switches, the graph, the profile and the
    // editor's record. Applying a parsed state is done in one place, applyState, which takes no
    // lock itself; a text is parsed once on its way there.
    void setStateInformationFromString (const juce::String& text);
    void applyState (const juce::var& state);
    // The preset library's view of the state (no editor record), and its apply step, which
    // refuses states of another plug-in or without a time-warp graph.
    juce::var createPresetState();
    bool restorePresetState (const juce::var& state);
    // Everything that makes the sound, on one line: compared with the text taken when the
    // current preset was loaded to tell whether it was modified.
    juce::String capturePresetComparisonState();
    // Timer step: recomputes the modified flag and broadcasts a change when it flips.
    void updatePresetDirtyState();
    // After a host restore: selects the recorded preset in the library again (by id, file, then
    // a unique name) and passes on the recorded modified flag, without taking the library's
    // answer for a new load. The editor calls it too.
    void synchroniseRecalledPreset();
    // The preset name for the preset bar, with "*" while it is modified.
    juce::String getLastPresetName() const;

    // Audio road, public so that tests can drive and observe it.
    void processBlockWithBypass (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool forceBypass);
    void processBlockHelp (juce::AudioBuffer<float>& wet, int numSamples);
    void updatePhaseBuffers (int numSamples);
    void beginBypassHistoryClear();
    void advanceBypassHistoryClear();

    // The length of one time-warp pattern in samples: the sample rate over the beats per second,
    // times the unmodulated "Time Warp Length" in beats. Message thread.
    float getEstimatedTimeWarpPatternLength() const;

    // The time-warp phase of the last rendered sub-block, as the display feeds receive it.
    const std::vector<float>& getWetPhaseBuffer() const noexcept { return wetPhaseBuffer; }

    int getHistoryClearPosition() const noexcept { return historyClearPos; }
    int getHistoryClearEnd() const noexcept { return historyClearEnd; }
    const LinearRamp& getBypassRamp() const noexcept { return bypassRamp; }

    // User content folders, created at construction when missing. The presets catalogue's
    // folder lies inside the library's pack root, where it would show as an empty user pack:
    // it is made only when something is saved into it.
    const juce::String packsFolder { VeskUtils::presetsFolder().getFullPathName() };
    const juce::String modesFolder { createdFolderPath (VeskUtils::miscRootFolder().getChildFile ("sd modes")) };
    const juce::String shapesFolder { createdFolderPath (VeskUtils::miscRootFolder().getChildFile ("sd shapes")) };
    // The shapes folder's sub-folder the graph saver starts in. The shapes catalogue lists only
    // sub-folders, so shapes saved straight into "sd shapes" are listed in this one too.
    static constexpr const char* userShapesFolderName = "User";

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

    ModesInit modesInit;

private:
    EnvelopeFollower envelopeFollower { timeInfo, *parameters.envelopeFollowerRelease };

public:
    // The waveform displays read these feeds' signals.
    VisualizerFeed dryFeed, wetFeed;

private:
    Ducker ducker { &envelopeFollower, *parameters.duckingAmtBiNorm };
    Bandsplit wetBandsplitInside { timeInfo, *parameters.bandsplitLowCutoff, *parameters.bandsplitHighCutoff, BandsplitTarget::Inside };
    DSPGain wetGain;
    // The band outside the processed range, late by the latency like the grains and the dry path.
    Bandsplit outsideBandsplit { timeInfo, *parameters.bandsplitLowCutoff, *parameters.bandsplitHighCutoff, BandsplitTarget::Outside };
    DSPFixedIntegerDelay outsideDelay { latencySamples };
    DSPGroup outsideChain { { &outsideBandsplit, &outsideDelay } };
    DSPGroup dryChain { { &dryBandSum, &dryDelay, &dryFeed } };
    DSPFixedIntegerDelay dryDelay { latencySamples };
    Bandsplit dryBandsplitOutside { timeInfo, *parameters.bandsplitLowCutoff, *parameters.bandsplitHighCutoff, BandsplitTarget::Outside };
    Bandsplit dryBandsplitInside { timeInfo, *parameters.bandsplitLowCutoff, *parameters.bandsplitHighCutoff, BandsplitTarget::Inside };
    DSPParallel dryBandSum { { &dryBandsplitInside, &dryBandsplitOutside }, [] (int) { return 1.0f; } };
    DSPLimiter safetyLimiter { timeInfo, nullptr, nullptr };
    // The processed band crossfades between the wet chain and the dry path; the dry path's copy
    // of the outside band is topped up by the outside chain, so that band passes at unity at
    // every Wet Mix.
    DSPParallel wetDryMix { { &wetChain, &dryChain, &outsideChain }, [this] (int branch) { return wetMixGain (branch); } };
    DSPGroup mainChain { { &wetDryMix, &safetyLimiter, &outputGain } };
    SimpleGain outputGain { *parameters.outGainDb, timeInfo };

public:
    // The full host-state text, the profile text and the time-warp graph text: what each
    // catalogue load is about to replace.
    std::function<juce::String()> getPresetStateAsString { [this] { return createStateText(); } };
    std::function<juce::String()> getModeStateAsString { [this] { return getModeState(); } };
    std::function<juce::String()> getGraphStateAsString { [this] { return juce::JSON::toString (parameters.timeWarp.getState(), false, 15); } };

    // Profiles (compiled-in, then "*.mode" files), presets ("*.tovo" files) and graph shapes
    // ("*.shape" files, by name).
    TempPresetBrowserModel modeBrowserModel {
        [this] (juce::String name, juce::String data)
        {
            // A text that is not a profile changed nothing; throwing tells the catalogue to take
            // the selection back (it catches), so it never shows a profile that is not in force.
            if (! setModeState (name, data))
                throw std::invalid_argument ("not a profile");
        },
        getModeStateAsString, profileHolders (modesFolder), false
    };
    TempPresetBrowserModel presetBrowserModel {
        [this] (juce::String, juce::String data) { setStateInformationFromString (data); },
        getPresetStateAsString, singleFileHolder (packsFolder, "*.tovo", VeskUtils::maxTextFileBytes), false
    };
    TempPresetBrowserModel shapeBrowserModel {
        [this] (juce::String, juce::String data) { setTimeWarpShapeFromString (data); },
        getGraphStateAsString, singleFileHolder (shapesFolder, "*.shape", PresetHolderFile::defaultMaxEntryBytes, userShapesFolderName), true
    };

    // The mode of the profile loaded last (FLANGE WARP for names outside the mode table).
    Mode getCurrentMode() const { return ModeUtils::findMode (modeBrowserModel.getCurrentPresetName()); }

    // The macro memory's listener on the profiles catalogue, for the loads the user makes (not
    // replays): the catalogue has made the new entry current and the profile is applied.
    std::function<void (juce::String, juce::String)> modeChangeExternalLambda {
        [this] (juce::String name, juce::String) { modeChangeExternalCallback (name); }
    };
    void modeChangeExternalCallback (juce::String);
    int modeChangeCallbackId = -1;

    // The shapes catalogue's load function: a text with a "points" list replaces the time-warp
    // graph; anything else leaves it.
    void setTimeWarpShapeFromString (const juce::String& text);

    // Save-as actions for the current state ("*.tovo" under the packs folder), the time-warp graph
    // ("*.shape") and the profile ("*.mode"). Each asks for a file and returns at once; once a
    // file is chosen it writes the text of that moment with CR LF line ends, adding the extension
    // when the name lacks it, and refreshes the catalogue that lists such files. whenDone hears
    // the outcome of the write (a failure with a message for the user); a cancelled dialog
    // writes nothing and calls nothing.
    using SaveCompletion = std::function<void (const juce::Result&)>;
    void openPresetFileSaver (SaveCompletion whenDone = {});
    void openGraphFileSaver (SaveCompletion whenDone = {});
    void openModeFileSaver (SaveCompletion whenDone = {});

    // The one place where a saver asks for a file: called with the dialog's title, starting
    // folder and file pattern, it calls back on the message thread with the chosen file, or an
    // empty one when the user cancelled. The default opens the system's save dialog through
    // fileChooser; tests put their own answer here.
    using SaveDialog = std::function<void (const juce::String& title, const juce::File& folder,
                                           const juce::String& pattern, std::function<void (juce::File)> onChosen)>;
    SaveDialog chooseFileToSave;

    // Asked before a saver replaces a file the dialog did not ask about: the one its chosen name
    // leads to once the extension is added. Calls back on the message thread with true to
    // replace it. The default asks the user in a message box; tests put their own answer here.
    using ReplaceQuestion = std::function<void (const juce::File& existing, std::function<void (bool replace)> answer)>;
    ReplaceQuestion confirmReplace;

    // New random values for the sound, and a random profile of the current folder when the
    // profiles catalogue is unlocked, as one undoable step.
    void randomize();

public:
    PersistentState persistentState;

private:
    class PresetDirtyTimer : public juce::Timer
    {
    public:
        explicit PresetDirtyTimer (GranularEffectAudioProcessor& p) : processor (p) {}
        void timerCallback() override
        {
            processor.updatePresetDirtyState();
            processor.announceTailChange();
        }

    private:
        GranularEffectAudioProcessor& processor;
    };

    juce::String createStateText();

    // The model's one lock (Parameters::getStateLock, whose comment gives the rule): it guards
    // the preset record and editor size below as well as every change of the model and every
    // whole-state read. Message and host threads only; the audio thread never takes it.
    juce::CriticalSection& stateLock { parameters.getStateLock() };
    juce::String presetName, presetId, presetFile;
    bool restoredFromHost = false;
    bool suppressPresetChanged = false;
    juce::String cleanPresetState;
    bool presetDirty = false;
    bool restoringPreset = false;
    // The timer's last comparison: what the sound was then, and whether it differed from the
    // clean state. Comparing again gives the same answer until the fingerprint moves or the
    // record changes (a load, a host restore), so the text is built only then.
    std::optional<SoundFingerprint> comparedSound;
    bool comparedDirty = false;
    PresetDirtyTimer presetDirtyTimer { *this };
    int editorWidth = 0, editorHeight = 0;
    int historyClearPos = -1;
    int historyClearEnd = 0; // the rings' written length when the clearing began
    bool wetPathRan = false;
    std::atomic<bool> prepared { false };
    // The host's tempo as the audio thread last read it, for the tail asked on other threads.
    std::atomic<double> tailTempo { TimeInfo().bpm };
    double announcedTail = -1.0;
    std::vector<float> dryPhaseBuffer, wetPhaseBuffer;

public:
    TimeInfo timeInfo;
    CircularBuffer circularBuffer { timeInfo, *parameters.limiter1PreGainDb, *parameters.limiter1ThresholdDb };
    GrainEngine grainEngine { timeInfo, circularBuffer, parameters };
    NGTimeWarp ngTimeWarp { timeInfo, &parameters.timeWarp.formula, *parameters.positionDelayBeatsRange, *parameters.ngTimeWarpOnOff };

private:
    HostPosition hostPosition;
    juce::AudioBuffer<float> wetBuffer, dryBuffer;
    DSPFixedIntegerDelay bypassDelay { latencySamples };
    ModulatorsState modulatorsState;

public:
    // The dialog of the last saver opened; a new saver replaces it.
    std::unique_ptr<juce::FileChooser> fileChooser;

private:
    DSPGroup wetChain { { &grainEngine, &ngTimeWarp, &ducker, &wetBandsplitInside, &wetGain, &wetFeed } };

public:
    tovo::DummyProcessor dummyProcessor;
    juce::Identifier hiddenStateType { "HPARAMS" };
    juce::AudioProcessorValueTreeState hiddenParameters;
    juce::AudioParameterBool* bypassParameter = nullptr;

    // The safety limiter follows the interface's stored setting.
    void setUseSafetyLimiter (bool on) { safetyLimiter.setIsOn (on); }
    bool isSafetyLimiterOn() const { return safetyLimiter.isOn(); }

private:
    void readPlayHead (int numSamples);
    // Zeroes the band splits, the fixed delays and the safety limiter's envelope of the graph.
    void resetSignalPaths() noexcept;
    // Everything that holds sound or the course of the sound so far goes back to how a new
    // instance starts: histories, feedback, grains, voices, modulators' draws and phases,
    // filters, delays, limiters, the follower and the glides (taken at the values in force).
    void startFreshStream() noexcept;
    void notifyModeStateChanged();
    void createPresetLibrary();

    static juce::String createdFolderPath (const juce::File& folder);
    static std::vector<std::unique_ptr<PresetHolder>> profileHolders (const juce::String& userFolder);
    static std::vector<std::unique_ptr<PresetHolder>> singleFileHolder (const juce::String& folder, const juce::String& pattern,
                                                                        size_t maxEntryBytes, const juce::String& looseFilesFolder = {});
    float wetMixGain (int branch) const;

    void openFileSaver (const juce::String& title, const juce::String& folder, const juce::String& pattern,
                        std::function<juce::String()> getText, TempPresetBrowserModel& catalogue, SaveCompletion whenDone);
    void launchSaveDialog (const juce::String& title, const juce::File& folder, const juce::String& pattern,
                           std::function<void (juce::File)> onChosen);

    LinearRamp bypassRamp;
    bool bypassTaken = false; // the first block after prepareToPlay takes the bypass at once

    // Who uses the audio road: a block rendering, or a host's reset made on another thread.
    // Whichever comes second does not wait: a block meeting a reset is silent, and a reset
    // meeting a block leaves the fresh start to the next block.
    enum RoadUse : int { roadIdle, roadRendering, roadResetting };
    std::atomic<int> roadUse { roadIdle };
    std::atomic<bool> freshStreamPending { false };

public:
    // The preset library on the shared data folders. Destroyed before the parameter trees.
    std::unique_ptr<plain_preset_manager::presets::PresetManager> presetManager;

    // The library options of this plug-in on this machine's data folders.
    static plain_preset_manager::presets::PresetManager::Options presetLibraryOptions();

    // A new instance starts on this preset when it is on disk.
    static constexpr const char* startPackName = "Glitch";
    static constexpr const char* startPresetName = "Basic Glitch";

private:
    void currentPresetChanged (const plain_preset_manager::presets::PresetInfo* preset) override;
    void presetDatabaseChanged() override;

public:
    // Declared last so that it goes first: it unregisters from the parameters (the hidden ones
    // included), the curve and the catalogues while they all still exist.
    MyUndoManager undoManager;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (GranularEffectAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GranularEffectAudioProcessor)
};
