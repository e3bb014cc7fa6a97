#include "core/PluginProcessor.h"
#include "engine/FiniteSamples.h"
#include "guarded_io/JsonReader.h"
#include "core/ModeState.h"
#include "core/MyLogger.h"
#include "core/ModesConfig.h"
#include "core/PresetHolderFile.h"
#include "core/PresetHolderSimple.h"
#include "core/ScopedAudioBlock.h"
#include "core/ScopedTimer.h"
#include "core/TailLength.h"
#include "core/VeskUtils.h"

#include <cmath>
#include <limits>
#include <optional>

GranularEffectAudioProcessor::GranularEffectAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      hiddenParameters (dummyProcessor, nullptr)
{
    MyLogger::write ("-- start of processor construction");

    persistentState.file = VeskUtils::miscRootFolder().getChildFile ("config");
    persistentState.load();
    // A user who switched the safety limiter off gets it off in renders that never open a window.
    safetyLimiter.setIsOn (persistentState.safetyLimiter);

    setLatencySamples (latencySamples);

    safetyLimiter.attackMs = 0.0;
    safetyLimiter.releaseMs = 2000.0;
    wetGain.gain = 8.0f;

    // The dry path's and the outside chain's Outside bands filter the same input with the same
    // cut-offs, the dry one first: the other takes its output whenever that is the same to the bit.
    outsideBandsplit.takeOutputFrom (dryBandsplitOutside);

    wetBuffer.setSize (2, maxSubBlock);
    dryBuffer.setSize (2, maxSubBlock);
    dryPhaseBuffer.reserve (maxSubBlock);
    wetPhaseBuffer.reserve (maxSubBlock);

    for (auto* catalogue : { &modeBrowserModel, &presetBrowserModel, &shapeBrowserModel })
        catalogue->setStateLock (&stateLock);

    // The macro memory hears a profile load before the undo history, which records its result.
    modeChangeCallbackId = modeBrowserModel.addLoadCallback (modeChangeExternalLambda, false);

    undoManager.setStateLock (&stateLock);
    undoManager.addFormula (&parameters.timeWarp.formula);
    undoManager.addModePresetBrowser (&modeBrowserModel,
                                      { parameters.macro1Amount, parameters.macro2Amount, parameters.macro3Amount, parameters.macro4Amount },
                                      &modesInit, &parameters);
    undoManager.addPresetBrowser (&shapeBrowserModel);

    // The 16 basic parameters and the two switches are what the host sees, in this order;
    // "StepEditorToggle" and "bypass" live in the hidden processor. All but "bypass" are undoable.
    for (auto& parameter : parameters.releaseHostParameters())
    {
        addParameter (parameter.get());
        undoManager.addParameter (parameter.release());
    }
    if (auto toggle = parameters.releaseStepEditorToggle())
    {
        dummyProcessor.addParameter (toggle.get());
        undoManager.addParameter (toggle.release());
    }

    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (
        hiddenParameters.createAndAddParameter (std::make_unique<juce::AudioParameterBool> (
            juce::ParameterID { "bypass", 1 }, "bypass", false)));
    hiddenParameters.state = juce::ValueTree (hiddenStateType);

    chooseFileToSave = [this] (const juce::String& title, const juce::File& folder, const juce::String& pattern,
                               std::function<void (juce::File)> onChosen)
    {
        launchSaveDialog (title, folder, pattern, std::move (onChosen));
    };
    confirmReplace = [] (const juce::File& existing, std::function<void (bool)> answer)
    {
        auto options = juce::MessageBoxOptions()
                           .withIconType (juce::MessageBoxIconType::WarningIcon)
                           .withTitle ("File already exists")
                           .withMessage ("\"" + existing.getFileName() + "\" already exists. Do you want to replace it?")
                           .withButton ("Replace")
                           .withButton ("Cancel");
        juce::AlertWindow::showAsync (options, [answer = std::move (answer)] (int button) { answer (button == 1); });
    };

    createPresetLibrary();
    presetDirtyTimer.startTimer (100);
}

GranularEffectAudioProcessor::~GranularEffectAudioProcessor()
{
    presetDirtyTimer.stopTimer();
    if (presetManager != nullptr)
        presetManager->removeListener (this);
    modeBrowserModel.removeLoadCallback (modeChangeCallbackId);
    presetManager.reset();
}

plain_preset_manager::presets::PresetManager::Options GranularEffectAudioProcessor::presetLibraryOptions()
{
    plain_preset_manager::presets::PresetManager::Options options;
    options.pluginName = "Vortelle";
    options.pluginVersion = JucePlugin_VersionString;
    options.vendor = "TOVO Audio";
    options.presetExtension = ".tovo";
    options.presetsFolder = VeskUtils::presetsRootFolder();
    options.settingsFolder = VeskUtils::miscRootFolder();
    // The name is historical; the file holds JSON.
    options.metadataFile = options.settingsFolder.getChildFile ("preset_metadata.xml");
    options.initPresetName = "INIT";
    options.protectedPackNames = { "" };
    options.factoryPackOrder = { "Glitch", "Harmonic", "Texture", "Rhythmic", "Space", "Extreme" };
    return options;
}

void GranularEffectAudioProcessor::createPresetLibrary()
{
    plain_preset_manager::presets::presetsFormat = 0;
    presetManager = std::make_unique<plain_preset_manager::presets::PresetManager> (
        presetLibraryOptions(),
        [this] { return createPresetState(); },
        [this] (const juce::var& state) { return restorePresetState (state); });
    presetManager->initialise();
    presetManager->addListener (this);

    // Only the first pack of that name is searched.
    for (const auto& pack : presetManager->getPacks())
    {
        if (pack.name != startPackName)
            continue;

        for (const auto& preset : pack.presets)
        {
            if (preset.name == startPresetName)
            {
                presetManager->loadPresetFromFile (juce::File (preset.file));
                break;
            }
        }
        break;
    }
}

// The editor's own source makes the editor, so that the processor never includes the interface.
// Builds of the core alone (the thread-sanitised stress tests, the fuzz targets) have no interface
// to show.
#if VORTELLE_WITHOUT_INTERFACE
juce::AudioProcessorEditor* GranularEffectAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
#endif

bool GranularEffectAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return in == out || (in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo());
}

std::pair<int, int> GranularEffectAudioProcessor::getEditorSize() const
{
    const juce::ScopedLock lock (stateLock);
    return { editorWidth, editorHeight };
}

void GranularEffectAudioProcessor::setEditorSize (int width, int height)
{
    const juce::ScopedLock lock (stateLock);
    editorWidth = width;
    editorHeight = height;
}

float GranularEffectAudioProcessor::getEstimatedTimeWarpPatternLength() const
{
    const double beatsPerSecond = timeInfo.bpm / 60.0;
    const double beats = parameters.timeWarp.getLengthInBeats();
    return (float) ((double) timeInfo.sampleRate / beatsPerSecond * beats);
}

double GranularEffectAudioProcessor::getTailLengthSeconds() const
{
    const auto seconds = TailLength::seconds (TailLength::fromParameters (parameters, tailTempo.load (std::memory_order_relaxed)));
    return std::ceil (seconds * 10.0) / 10.0;
}

void GranularEffectAudioProcessor::announceTailChange()
{
    const auto tail = getTailLengthSeconds();
    if (tail == announcedTail)
        return;

    announcedTail = tail;
    // JUCE 7.0.5 has no change flag for the tail: its VST3 wrapper answers the host's next
    // getTailSamples with the new value. Latency is the processing property the wrappers
    // re-read on a change; updateHostDisplay takes the listener lock, so it is called here on
    // the message thread and never from the audio thread.
    updateHostDisplay (ChangeDetails().withLatencyChanged (true));
}

float GranularEffectAudioProcessor::wetMixGain (int branch) const
{
    constexpr double quarterTurn = 1.570796327;
    // The raw stored value: the mix knob is neither scaled nor modulated here.
    const double w = clampUnit (parameters.wetMix->get());
    switch (branch)
    {
        case 0: return (float) std::sin (w * quarterTurn); // the wet chain's band
        case 1: return (float) std::cos (w * quarterTurn); // the dry path, both bands
        // The outside band is the same signal on both sides, at the same time: added up they
        // would rise by up to 3 dB between the ends. The dry path brings it at the cosine, this
        // branch the rest, and the sum is the band itself.
        default: return (float) (1.0 - std::cos (w * quarterTurn));
    }
}

//==============================================================================
juce::String GranularEffectAudioProcessor::getModeState() const
{
    const juce::ScopedLock lock (stateLock);
    return ModeState::capture (parameters, grainEngine.grain).toText();
}

bool GranularEffectAudioProcessor::setModeState (juce::String name, juce::String text)
{
    const ScopedTimer timer ("setModeState");

    std::optional<ModeState> state;
    {
        const ScopedTimer parseTimer ("setModeState parse and setState");
        state = ModeState::fromText (text);
    }

    if (! state)
        return false;

    const juce::ScopedLock lock (stateLock);
    state->applyTo (parameters, grainEngine.grain, modesInit.getDefaultValuesForMode (ModeUtils::findMode (name)));
    grainEngine.readAtNextChunk();

    const ScopedTimer callbackTimer ("setModeState callback");
    notifyModeStateChanged();
    return true;
}

void GranularEffectAudioProcessor::notifyModeStateChanged()
{
    // The callback refreshes components. A host restoring state on its own thread must not
    // touch them there, and must not wait for the message thread either (a lock there would
    // deadlock against the preset-dirty timer, which waits on stateLock), so the call is posted.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        if (setModeStateCallback)
            setModeStateCallback();
        return;
    }

    juce::MessageManager::callAsync ([safeThis = juce::WeakReference<GranularEffectAudioProcessor> (this)]
    {
        if (auto* processor = safeThis.get(); processor != nullptr && processor->setModeStateCallback)
            processor->setModeStateCallback();
    });
}

void GranularEffectAudioProcessor::modeChangeExternalCallback (juce::String)
{
    const ScopedTimer timer ("modeChangeExternalCallback");
    swapProfileMacros (ModeUtils::findMode (modeBrowserModel.previousPreset), ModeUtils::findMode (modeBrowserModel.currentPreset));
}

void GranularEffectAudioProcessor::swapProfileMacros (Mode from, Mode to)
{
    const juce::ScopedLock lock (stateLock);
    MPF* const macros[] { parameters.macro1Amount, parameters.macro2Amount, parameters.macro3Amount, parameters.macro4Amount };

    std::vector<float> values;
    for (auto* macro : macros)
        values.push_back (macro->get());

    const auto restored = modesInit.onModeChange (from, values, to);

    for (size_t i = 0; i < std::size (macros) && i < restored.size(); ++i)
        macros[i]->setValueNotifyingHost (restored[i]);
    grainEngine.readAtNextChunk();
}


//==============================================================================
namespace
{
    constexpr int bandsplitLowCutoffId = 36;
    constexpr int outGainId = 42;
    constexpr float outGainDefault = 0.857142866f;

    // Only finite numbers are taken from a state text: a string, a NaN or a missing value
    // counts as absent, so nothing from a file reaches the DSP as garbage.
    std::optional<float> readNumber (const juce::var& object, const juce::Identifier& key)
    {
        const auto& value = object[key];
        if (value.isBool())
            return (bool) value ? 1.0f : 0.0f;
        return JsonReader::finiteFloat (value);
    }

    std::optional<bool> readSwitch (const juce::var& object, const juce::Identifier& key)
    {
        if (const auto number = readNumber (object, key))
            return *number != 0.0f;
        return std::nullopt;
    }

    juce::String readText (const juce::var& object, const juce::Identifier& key)
    {
        const auto& value = object[key];
        return value.isString() ? value.toString() : juce::String();
    }

    int readInt (const juce::var& object, const juce::Identifier& key)
    {
        const auto number = readNumber (object, key);
        if (! number || *number < 0.0f || *number > 65536.0f)
            return 0;
        return (int) *number;
    }

    void setNormalised (juce::RangedAudioParameter& parameter, float value)
    {
        parameter.setValueNotifyingHost (clampUnit (value));
    }
}

juce::String GranularEffectAudioProcessor::createStateText()
{
    // One lock over the whole read, so a host saving on its own thread never mixes two states.
    const juce::ScopedLock lock (stateLock);

    auto* state = new juce::DynamicObject();
    const juce::var stateVar (state);
    state->setProperty ("pluginName", "Vortelle");

    {
        auto* editor = new juce::DynamicObject();
        editor->setProperty ("presetName", presetName);
        editor->setProperty ("presetId", presetId);
        editor->setProperty ("presetFile", presetFile);
        editor->setProperty ("cleanPresetState", cleanPresetState);
        editor->setProperty ("width", editorWidth);
        editor->setProperty ("height", editorHeight);
        state->setProperty ("editorState", juce::var (editor));
        state->setProperty ("bypass", bypassParameter->get());
    }

    for (auto* parameter : parameters.getBasicMPFs())
        state->setProperty (juce::String (parameter->id), (double) parameter->get());

    state->setProperty ("pingPong", parameters.pingPong->get());
    state->setProperty ("pitchQuant", parameters.pitchQuant->get());
    state->setProperty ("timeWarp1", parameters.timeWarp.getState());
    state->setProperty ("mode folder", modeBrowserModel.currentFolder);
    state->setProperty ("mode name", modeBrowserModel.currentPreset);
    // A profile may leave internal values where the one before put them; the profile's name
    // alone would not bring back what was heard. They are marked with the profile they were taken
    // under: a state that names another profile beside them (edited by hand or by a script) must
    // not carry one profile's values into another, whose links may turn them into a feedback
    // loop that never dies away.
    auto valuesInForce = ModeState::captureValuesInForce (parameters);
    if (auto* values = valuesInForce.getDynamicObject())
    {
        values->setProperty ("mode folder", modeBrowserModel.currentFolder);
        values->setProperty ("mode name", modeBrowserModel.currentPreset);
    }
    state->setProperty ("mode values", valuesInForce);

    return juce::JSON::toString (stateVar, false, 15);
}

void GranularEffectAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto text = createStateText();
    destData.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void GranularEffectAudioProcessor::setStateInformationFromString (const juce::String& text)
{
    ScopedTimer timer ("setStateInformationFromString");
    const juce::ScopedLock lock (stateLock);

    juce::var state;
    {
        ScopedTimer head ("SSIFS head");
        state = VeskUtils::parseJson (text);
        if (state.getDynamicObject() == nullptr)
            return;
    }

    applyState (state);
}

void GranularEffectAudioProcessor::applyState (const juce::var& state)
{
    {
        ScopedTimer mpfs ("SSIFS mpfs");
        for (auto* parameter : parameters.getAllMPFs())
            if (const auto value = readNumber (state, juce::String (parameter->id)))
                setNormalised (*parameter, *value);
    }

    {
        ScopedTimer others ("SSIFS other params");
        // States written before the band split and the output gain existed play full band at
        // the default level.
        if (! readNumber (state, juce::String (bandsplitLowCutoffId)))
        {
            setNormalised (*parameters.bandsplitLowCutoff, 0.0f);
            setNormalised (*parameters.bandsplitHighCutoff, 1.0f);
        }
        if (! readNumber (state, juce::String (outGainId)))
            setNormalised (*parameters.outGainDb, outGainDefault);

        if (const auto on = readSwitch (state, "pingPong"))
            setNormalised (*parameters.pingPong, *on ? 1.0f : 0.0f);
        if (const auto on = readSwitch (state, "pitchQuant"))
            setNormalised (*parameters.pitchQuant, *on ? 1.0f : 0.0f);
        if (const auto on = readSwitch (state, "bypass"))
            setNormalised (*bypassParameter, *on ? 1.0f : 0.0f);
    }

    const auto graph = state["timeWarp1"];

    {
        ScopedTimer mode ("SSIFS mode");
        if (state.hasProperty ("mode folder"))
        {
            const auto folder = readText (state, "mode folder"), name = readText (state, "mode name");
            modeBrowserModel.findAndLoad (folder, name, true);

            // The values in force when the state was taken, over what the replayed profile left
            // unset; only when that profile is the one now in force and the one they were taken
            // under. States saved before they were written, or before they were marked, load as
            // they always did.
            const auto values = state["mode values"];
            const auto takenUnder = [&values] (const char* key, const juce::String& expected)
            { return ! values.hasProperty (key) || values[key].toString() == expected; };
            if (modeBrowserModel.currentFolder == folder && modeBrowserModel.currentPreset == name
                && takenUnder ("mode folder", folder) && takenUnder ("mode name", name))
                ModeState::restoreValuesInForce (values, parameters);
        }
        modesInit.resetToDefaults();
    }

    {
        ScopedTimer modulators ("SSIFS modulators");
        parameters.timeWarp.setState (graph);
    }
    grainEngine.readAtNextChunk();

    ScopedTimer end ("SSIFS end");
}

void GranularEffectAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    ScopedTimer timer ("setStateInformation");

    if (data == nullptr || sizeInBytes <= 0)
        return;

    // The host's bytes are read as they are, never first taken for a string: they need not be
    // UTF-8, and they are parsed once.
    const auto state = JsonReader::parse (static_cast<const char*> (data), (size_t) sizeInBytes);
    if (state.getDynamicObject() == nullptr)
        return;

    const juce::ScopedLock outer (stateLock);
    applyState (state);

    {
        const juce::ScopedLock inner (stateLock);
        const auto editor = state["editorState"];
        presetName = readText (editor, "presetName");
        presetId = readText (editor, "presetId");
        presetFile = readText (editor, "presetFile");
        cleanPresetState = readText (editor, "cleanPresetState");
        restoredFromHost = true;

        if (cleanPresetState.isEmpty() && presetName.isNotEmpty())
            cleanPresetState = capturePresetComparisonState();

        presetDirty = presetName.isNotEmpty() && capturePresetComparisonState() != cleanPresetState;
        comparedSound.reset();

        const int width = readInt (editor, "width");
        const int height = readInt (editor, "height");
        if (width > 0 && height > 0)
        {
            editorWidth = width;
            editorHeight = height;
        }
    }

    sendChangeMessage();
}

juce::var GranularEffectAudioProcessor::createPresetState()
{
    auto state = juce::JSON::parse (getPresetStateAsString());
    if (auto* object = state.getDynamicObject())
        object->removeProperty ("editorState");
    return state;
}

bool GranularEffectAudioProcessor::restorePresetState (const juce::var& state)
{
    if (state.getDynamicObject() == nullptr)
        return false;

    for (const char* key : { "pluginName", "plugin" })
        if (state.hasProperty (key) && state[key].toString() != "Vortelle")
            return false;

    const auto graph = state["timeWarp1"];
    if (graph.getDynamicObject() == nullptr || ! graph["points"].isArray())
        return false;

    const juce::ScopedLock lock (stateLock);
    const bool wasRestoring = restoringPreset;
    restoringPreset = true;
    applyState (state);
    restoringPreset = wasRestoring;
    return true;
}

juce::String GranularEffectAudioProcessor::capturePresetComparisonState()
{
    const juce::ScopedLock lock (stateLock);
    juce::Array<juce::var> values;
    for (auto* parameter : parameters.getAllMPFs())
        values.add ((double) parameter->get());

    values.add (parameters.pingPong->get());
    values.add (parameters.pitchQuant->get());
    values.add (parameters.timeWarp.getState());
    values.add (modeBrowserModel.currentFolder);
    values.add (modeBrowserModel.currentPreset);
    values.add (getModeState());

    return juce::JSON::toString (juce::var (values), true, 15);
}

void GranularEffectAudioProcessor::currentPresetChanged (const plain_preset_manager::presets::PresetInfo* preset)
{
    const juce::ScopedLock lock (stateLock);
    if (suppressPresetChanged)
        return;

    restoredFromHost = false;
    presetId = preset != nullptr ? preset->presetId : juce::String();
    presetFile = preset != nullptr ? preset->file.getFullPathName() : juce::String();
    presetName = preset != nullptr ? preset->name : juce::String();
    cleanPresetState = preset != nullptr ? capturePresetComparisonState() : juce::String();
    presetDirty = false;
    comparedSound.reset();
}

void GranularEffectAudioProcessor::presetDatabaseChanged()
{
    // Renaming the current preset's pack moves its file without a new load: the state names the
    // preset where it is now, so that a project saved afterwards finds it by its file too.
    const juce::ScopedLock lock (stateLock);
    if (restoredFromHost || presetManager == nullptr)
        return;
    if (const auto* current = presetManager->getCurrentPreset();
        current != nullptr && current->presetId == presetId && current->name == presetName)
        presetFile = current->file.getFullPathName();
}

void GranularEffectAudioProcessor::synchroniseRecalledPreset()
{
    const juce::ScopedLock lock (stateLock);
    if (! restoredFromHost || presetManager == nullptr)
        return;

    // The library answers a re-selection with a notification; it must not be taken for a load
    // that resets the record and its clean state.
    const juce::ScopedValueSetter<bool> suppress (suppressPresetChanged, true);
    restoredFromHost = false;

    presetManager->restoreSelection (presetId, presetFile, presetName);
    if (const auto* current = presetManager->getCurrentPreset())
    {
        presetId = current->presetId;
        presetFile = current->file.getFullPathName();
    }
    presetManager->setDirty (presetDirty);
}

void GranularEffectAudioProcessor::updatePresetDirtyState()
{
    synchroniseRecalledPreset();

    const juce::ScopedLock lock (stateLock);
    if (restoringPreset || presetManager == nullptr)
        return;

    bool dirty = false;
    if (presetName.isNotEmpty() && cleanPresetState.isNotEmpty())
    {
        // Building the comparison text takes the whole state; ten times a second it is built
        // only when something it is made of has changed since the last time.
        auto sound = SoundFingerprint::take (parameters, grainEngine.grain, modeBrowserModel.currentFolder,
                                             modeBrowserModel.currentPreset);
        if (! comparedSound.has_value() || ! (*comparedSound == sound))
        {
            comparedDirty = capturePresetComparisonState() != cleanPresetState;
            comparedSound = std::move (sound);
        }
        dirty = comparedDirty;
    }

    presetManager->setDirty (dirty);

    if (dirty != presetDirty)
    {
        presetDirty = dirty;
        sendChangeMessage();
    }
}

juce::String GranularEffectAudioProcessor::getLastPresetName() const
{
    const juce::ScopedLock lock (stateLock);
    return presetDirty && presetName.isNotEmpty() ? presetName + "*" : presetName;
}

//==============================================================================

void GranularEffectAudioProcessor::setTimeWarpShapeFromString (const juce::String& text)
{
    // A shape file that is not a curve leaves the graph as it is.
    const auto shape = VeskUtils::parseJson (text);
    const juce::ScopedLock lock (stateLock);
    if (shape.hasProperty ("points"))
        parameters.timeWarp.setState (shape);
}

void GranularEffectAudioProcessor::randomize()
{
    // A host saving meanwhile on its own thread sees the state before or after, never between.
    const juce::ScopedLock lock (stateLock);
    const auto before = getPresetStateAsString();

    // The random profile is a replay: neither the macro memory nor the history sees it alone.
    if (! modeBrowserModel.locked)
        modeBrowserModel.randomizeWithinCurrentFolder();

    parameters.randomize();

    undoManager.randomizationOccured (before, getPresetStateAsString(),
                                      [this] (juce::String state) { setStateInformationFromString (state); });
}

void GranularEffectAudioProcessor::openPresetFileSaver (SaveCompletion whenDone)
{
    openFileSaver ("Save Your Preset!", packsFolder, "*.tovo", getPresetStateAsString, presetBrowserModel, std::move (whenDone));
}

void GranularEffectAudioProcessor::openGraphFileSaver (SaveCompletion whenDone)
{
    const auto userShapes = juce::File (shapesFolder).getChildFile (userShapesFolderName).getFullPathName();
    openFileSaver ("Save Your Graph!", userShapes, "*.shape", getGraphStateAsString, shapeBrowserModel, std::move (whenDone));
}

void GranularEffectAudioProcessor::openModeFileSaver (SaveCompletion whenDone)
{
    openFileSaver ("Save Your Mode!", modesFolder, "*.mode", getModeStateAsString, modeBrowserModel, std::move (whenDone));
}

void GranularEffectAudioProcessor::openFileSaver (const juce::String& title, const juce::String& folder, const juce::String& pattern,
                                                  std::function<juce::String()> getText, TempPresetBrowserModel& catalogue,
                                                  SaveCompletion whenDone)
{
    if (! chooseFileToSave)
        return;

    const auto extension = pattern.fromLastOccurrenceOf ("*", false, false);

    chooseFileToSave (title, juce::File (folder), pattern,
                      [safeThis = juce::WeakReference<GranularEffectAudioProcessor> (this), getText = std::move (getText),
                       catalogue = &catalogue, extension, whenDone = std::move (whenDone)] (juce::File chosen)
    {
        if (safeThis.get() == nullptr || chosen.getFullPathName().isEmpty())
            return;

        auto write = [safeThis, getText, catalogue, whenDone] (const juce::File& file)
        {
            if (safeThis.get() == nullptr)
                return;

            // The text of the moment the user confirmed, not of the moment the dialog opened.
            const auto written = VeskUtils::writeTextFile (file, getText ? getText() : juce::String());
            const auto result = written ? juce::Result::ok()
                                        : juce::Result::fail ("Could not write \"" + file.getFullPathName() + "\".");
            if (written)
                catalogue->refresh();

            if (whenDone)
                whenDone (result);
        };

        // Linux dialogs add no extension, and a file without it is never listed. The dialog's
        // overwrite question was about the name as typed: a file the added extension leads to
        // is asked about here, and a refusal writes nothing.
        if (! chosen.getFileName().endsWith (extension))
        {
            chosen = chosen.getSiblingFile (chosen.getFileName() + extension);
            if (chosen.exists() && safeThis->confirmReplace)
            {
                safeThis->confirmReplace (chosen, [write, chosen] (bool replace)
                {
                    if (replace)
                        write (chosen);
                });
                return;
            }
        }

        write (chosen);
    });
}

void GranularEffectAudioProcessor::launchSaveDialog (const juce::String& title, const juce::File& folder, const juce::String& pattern,
                                                     std::function<void (juce::File)> onChosen)
{
    // The presets catalogue's folder is made only now that the user saves into it.
    folder.createDirectory();
    fileChooser = std::make_unique<juce::FileChooser> (title, folder, pattern, true, false);

    // JUCE's own Linux dialog refuses to run without canSelectFiles.
    const int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                      | juce::FileBrowserComponent::warnAboutOverwriting;

    fileChooser->launchAsync (flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& chooser)
    {
        onChosen (chooser.getResult());
    });
}

juce::String GranularEffectAudioProcessor::createdFolderPath (const juce::File& folder)
{
    // A folder that cannot be made (read-only disk) leaves its catalogue empty; saving there
    // fails later with the usual file error.
    folder.createDirectory();
    return folder.getFullPathName();
}

std::vector<std::unique_ptr<PresetHolder>> GranularEffectAudioProcessor::profileHolders (const juce::String& userFolder)
{
    std::vector<std::unique_ptr<PresetHolder>> holders;
    // The compiled-in profiles come first.
    holders.push_back (std::make_unique<PresetHolderSimple> (ModesConfig::folders()));
    holders.push_back (std::make_unique<PresetHolderFile> (userFolder, "*.mode"));
    return holders;
}

std::vector<std::unique_ptr<PresetHolder>> GranularEffectAudioProcessor::singleFileHolder (const juce::String& folder, const juce::String& pattern,
                                                                                          size_t maxEntryBytes, const juce::String& looseFilesFolder)
{
    std::vector<std::unique_ptr<PresetHolder>> holders;
    holders.push_back (std::make_unique<PresetHolderFile> (folder, pattern, looseFilesFolder, maxEntryBytes));
    return holders;
}

//==============================================================================
void GranularEffectAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // A rate that does not fit the integer every block counts in is no rate a device runs at.
    if (! std::isfinite (sampleRate) || sampleRate < 1.0 || sampleRate > (double) std::numeric_limits<int>::max())
        sampleRate = 44100.0;

    const int rate = (int) std::nearbyint (sampleRate);
    timeInfo.sampleRate = rate;

    if (wetBuffer.getNumChannels() != 2 || wetBuffer.getNumSamples() != maxSubBlock)
        wetBuffer.setSize (2, maxSubBlock);
    if (dryBuffer.getNumChannels() != 2 || dryBuffer.getNumSamples() != maxSubBlock)
        dryBuffer.setSize (2, maxSubBlock);

    dryPhaseBuffer.reserve (maxSubBlock);
    wetPhaseBuffer.reserve (maxSubBlock);

    // Every work buffer of the graph is sized for a full sub-block here, so that no sequence of
    // sub-block lengths makes the audio thread reallocate.
    mainChain.prepare (maxSubBlock);
    wetDryMix.setGainGlide ((int) std::lround (wetMixGlideSeconds * sampleRate));
    envelopeFollower.prepare (maxSubBlock);

    circularBuffer.prepare (timeInfo.sampleRate);
    ngTimeWarp.prepareForRate (timeInfo.sampleRate);

    // Every prepare begins a new stream, at a new rate or the same: a host prepares again to
    // render from a new start (what the old stream left would sound in the bounce), and what
    // the filters, delays and limiters held of a stream at another rate rang out as a burst.
    bypassRamp.reset ((int) std::floor (0.05 * sampleRate));
    freshStreamPending.store (false, std::memory_order_relaxed);
    startFreshStream();

    prepared.store (true, std::memory_order_release);

    // JUCE's LV2 wrapper passes a parameter's value to the host only after hearing of a change,
    // in its next run: values in place before it listened (the defaults, the start preset) would
    // stay unknown, and the host's controls would start from 0. It listens by the time it calls
    // prepareToPlay, once per instance, so every value is told again here.
    if (wrapperType == wrapperType_LV2)
        for (auto* parameter : getParameters())
            parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

void GranularEffectAudioProcessor::reset()
{
    // VST3 hosts call this between blocks, on the audio thread or another one; nothing makes a
    // host wait for the end of a block first. The road is claimed without waiting: when a block
    // holds it, that block's thread starts the fresh stream before its next block.
    int idle = roadIdle;
    if (roadUse.compare_exchange_strong (idle, roadResetting, std::memory_order_acquire))
    {
        freshStreamPending.store (false, std::memory_order_relaxed);
        startFreshStream();
        roadUse.store (roadIdle, std::memory_order_release);
    }
    else
    {
        freshStreamPending.store (true, std::memory_order_release);
    }
}

void GranularEffectAudioProcessor::startFreshStream() noexcept
{
    historyClearPos = -1;
    historyClearEnd = 0;
    wetPathRan = false;

    circularBuffer.restart();
    ngTimeWarp.resetWriteIndex();
    ngTimeWarp.clearRange (0, ngTimeWarp.getWrittenLength());
    grainEngine.restart();
    for (auto* modulator : parameters.modulators)
        modulator->restart();

    envelopeFollower.reset();
    resetSignalPaths();
    bypassDelay.reset();
    // The glides of the graph (gains, wet mix, band edges, limiter settings) start at the values
    // in force; the work buffers keep their size, so nothing is allocated.
    mainChain.prepare (maxSubBlock);

    timeInfo.samplesProcessed = 0.0;
    timeInfo.ppqPosition = 0.0;
    hostPosition = {};

    bypassRamp.setCurrentAndTarget (bypassParameter->get() ? 0.0f : 1.0f);
    bypassTaken = false;
}

void GranularEffectAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Link tables and curves replaced while this block runs stay alive until it has ended, and
    // the whole block reads one link table.
    const ScopedAudioBlock block (parameters.retiredSnapshots);
    const LinkRouting::ScopedPin links (parameters.linkRouting);
    processBlockWithBypass (buffer, midi, false);
}

void GranularEffectAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const ScopedAudioBlock block (parameters.retiredSnapshots);
    const LinkRouting::ScopedPin links (parameters.linkRouting);
    processBlockWithBypass (buffer, midi, true);
}

void GranularEffectAudioProcessor::readPlayHead (int numSamples)
{
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (auto* head = getPlayHead())
        position = head->getPosition();

    const bool wasPlaying = timeInfo.isPlaying;
    hostPosition.beginBlock (position.hasValue() ? &*position : nullptr, numSamples, timeInfo);
    tailTempo.store (timeInfo.bpm, std::memory_order_relaxed);

    if (timeInfo.isPlaying != wasPlaying)
    {
        // A stopped transport freezes the displays on what they show.
        dryFeed.signal.frozen.exchange (! timeInfo.isPlaying);
        wetFeed.signal.frozen.exchange (! timeInfo.isPlaying);
    }
}

void GranularEffectAudioProcessor::processBlockWithBypass (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, bool forceBypass)
{
    juce::ScopedNoDenormals noDenormals;

    // A host may render before prepareToPlay: there is no history and no work buffer yet, and
    // sizing them here would allocate on the audio thread.
    if (! prepared.load (std::memory_order_acquire))
    {
        buffer.clear();
        return;
    }

    // A host's reset on another thread is under way: this block cannot use the road.
    int idle = roadIdle;
    if (! roadUse.compare_exchange_strong (idle, roadRendering, std::memory_order_acquire))
    {
        buffer.clear();
        return;
    }
    const juce::ScopeGuard releaseRoad { [this] { roadUse.store (roadIdle, std::memory_order_release); } };

    if (freshStreamPending.exchange (false, std::memory_order_acquire))
        startFreshStream();

    const int numSamples = buffer.getNumSamples();
    readPlayHead (numSamples);

    const int numInputs = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const int numOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    for (int ch = numInputs; ch < numOutputs; ++ch)
        buffer.clear (ch, 0, numSamples);

    const bool bypassed = forceBypass || bypassParameter->get() || historyClearPos >= 0;
    // A bypass restored after prepareToPlay is in force from the first sample, not reached by
    // a crossfade from the value prepareToPlay found.
    if (bypassTaken)
        bypassRamp.setTarget (bypassed ? 0.0f : 1.0f);
    else
        bypassRamp.setCurrentAndTarget (bypassed ? 0.0f : 1.0f);
    bypassTaken = true;

    for (int pos = 0; pos < numSamples; pos += maxSubBlock)
    {
        const int n = juce::jmin (numSamples - pos, maxSubBlock);

        wetBuffer.setSize (2, n, false, false, true);
        dryBuffer.setSize (2, n, false, false, true);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* dest = wetBuffer.getWritePointer (ch);

            if (numInputs == 0)
            {
                juce::FloatVectorOperations::clear (dest, n);
                continue;
            }

            // Anything that is not a finite sample is silence before it reaches a delay line,
            // a filter or the history, where it would stay for good.
            FiniteSamples::copy (dest, buffer.getReadPointer (numInputs == 1 ? 0 : ch, pos), n);
        }

        for (int ch = 0; ch < 2; ++ch)
            dryBuffer.copyFrom (ch, 0, wetBuffer, ch, 0, n);
        bypassDelay.render (dryBuffer);

        if (bypassRamp.isMoving() || bypassRamp.getCurrentValue() != 0.0f)
        {
            wetPathRan = true;
            processBlockHelp (wetBuffer, n);

            const auto* wet0 = wetBuffer.getReadPointer (0);
            const auto* wet1 = wetBuffer.getReadPointer (1);
            const auto* dry0 = dryBuffer.getReadPointer (0);
            const auto* dry1 = dryBuffer.getReadPointer (1);

            const auto mix = [&] (auto&& wetShare)
            {
                if (numOutputs == 1)
                {
                    auto* out0 = buffer.getWritePointer (0, pos);
                    for (int i = 0; i < n; ++i)
                    {
                        const float d = wetShare();
                        out0[i] = d * (wet0[i] + wet1[i]) * 0.5f + (1.0f - d) * dry0[i];
                    }
                }
                else if (numOutputs >= 2)
                {
                    auto* out0 = buffer.getWritePointer (0, pos);
                    auto* out1 = buffer.getWritePointer (1, pos);
                    for (int i = 0; i < n; ++i)
                    {
                        const float d = wetShare();
                        out0[i] = wet0[i] * d + dry0[i] * (1.0f - d);
                        out1[i] = wet1[i] * d + dry1[i] * (1.0f - d);
                    }
                }
            };

            // A settled ramp gives its target at every step: as a constant, the mix runs over
            // whole vectors of samples instead of one sample per call.
            if (bypassRamp.isMoving())
                mix ([this] { return bypassRamp.next(); });
            else
                mix ([settled = bypassRamp.getTargetValue()] { return settled; });
        }
        else
        {
            for (int ch = 0; ch < juce::jmin (numOutputs, 2); ++ch)
                buffer.copyFrom (ch, pos, dryBuffer, ch, 0, n);
        }
    }

    if (! bypassRamp.isMoving() && bypassRamp.getCurrentValue() == 0.0f && wetPathRan)
        beginBypassHistoryClear();

    advanceBypassHistoryClear();
}

void GranularEffectAudioProcessor::processBlockHelp (juce::AudioBuffer<float>& wet, int numSamples)
{
    ModulatorsState& state = modulatorsState;
    const bool pingPong = parameters.pingPong->get();
    const float balance = pingPong ? (float) (0.5 + 0.5 * (double) parameters.feedback->getInterModulatedValueScaled (state)) : 0.5f;
    circularBuffer.feed (wet, balance);
    envelopeFollower.feed (wet);
    updatePhaseBuffers (numSamples);
    mainChain.render (wet);
    // The safety limiter drops what is not a number, but a user may switch it off: a finite
    // input near the largest float then leaves the band split's sum or the output gain as an
    // infinity the host would take.
    for (int ch = 0; ch < wet.getNumChannels(); ++ch)
        FiniteSamples::dropNonFinite (wet.getWritePointer (ch), numSamples);

    timeInfo.samplesProcessed += numSamples;
    timeInfo.ppqPosition += timeInfo.bpm / 60.0 / (double) timeInfo.sampleRate * numSamples;
}

void GranularEffectAudioProcessor::updatePhaseBuffers (int numSamples)
{
    // The vectors were reserved for a full sub-block: resizing within that never allocates.
    dryPhaseBuffer.assign ((size_t) numSamples, 0.0f);
    wetPhaseBuffer.assign ((size_t) numSamples, 0.0f);

    if (timeInfo.isPlaying && numSamples > 0)
    {
        // Positions stay in double: after an hour a float position moves in steps of whole
        // milliseconds and the display phase would jitter with it.
        const double start = timeInfo.ppqPosition;
        const double end = start + timeInfo.bpm / 60.0 / (double) timeInfo.sampleRate * numSamples;
        const double p0 = parameters.timeWarp.solvePhaseFromPpq (start);
        double p1 = parameters.timeWarp.solvePhaseFromPpq (end);
        if (p0 > p1)
            p1 += 1.0;

        const double step = (p1 - p0) / numSamples;
        for (int i = 0; i < numSamples; ++i)
        {
            // Just below a wrap the phase may round up to 1, which is the pattern's start.
            auto phase = (float) std::fmod (p0 + i * step, 1.0);
            if (phase >= 1.0f)
                phase = 0.0f;
            dryPhaseBuffer[(size_t) i] = phase;
            wetPhaseBuffer[(size_t) i] = phase;
        }
    }

    // The feeds write these together with the samples of the same sub-block when the graph
    // reaches them, so each phase stays paired with its sample.
    dryFeed.stagePhases (dryPhaseBuffer.data(), numSamples);
    wetFeed.stagePhases (wetPhaseBuffer.data(), numSamples);
}

void GranularEffectAudioProcessor::beginBypassHistoryClear()
{
    wetPathRan = false;
    historyClearPos = 0;
    historyClearEnd = juce::jmax (circularBuffer.getWrittenLength(), ngTimeWarp.getWrittenLength());

    circularBuffer.resetAnalysisState();
    circularBuffer.fadeInNextInput();
    resetSignalPaths();
}

void GranularEffectAudioProcessor::resetSignalPaths() noexcept
{
    for (auto* split : { &wetBandsplitInside, &outsideBandsplit, &dryBandsplitInside, &dryBandsplitOutside })
        split->reset();
    dryDelay.reset();
    outsideDelay.reset();
    safetyLimiter.reset();
}

void GranularEffectAudioProcessor::advanceBypassHistoryClear()
{
    if (historyClearPos < 0)
        return;

    // Only what was written since the rings were made or last cleared can hold sound. The
    // slices go from the top down, so the rings' written lengths come down with them.
    const int pos = historyClearPos;
    const int total = historyClearEnd;

    if (pos == 0)
        ngTimeWarp.resetWriteIndex();
    if (pos < total)
    {
        const int top = total - pos;
        const int bottom = juce::jmax (0, top - historyClearSlice);
        circularBuffer.clearRange (bottom, top - bottom);
        ngTimeWarp.clearRange (bottom, top - bottom);
    }

    // Grains still sounding from before the bypass would otherwise resume on the silent history.
    const int grainsLeft = grainEngine.releaseLiveGrains (maxGrainsReleasedPerBlock);

    const int next = pos + historyClearSlice;
    if (next < total)
        historyClearPos = next;
    else
        historyClearPos = grainsLeft > 0 ? juce::jmax (total, 1) : -1;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GranularEffectAudioProcessor();
}
