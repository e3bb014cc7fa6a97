#include "core/MyUndoManager.h"
#include "core/MPF.h"
#include "core/ModeState.h"
#include "core/ModeUtils.h"
#include "core/ScopedTimer.h"
#include "core/TempPresetBrowserModel.h"
#include "core/UndoableAction_Formula.h"
#include "core/UndoableAction_Joined.h"
#include "core/UndoableAction_ModePreset.h"
#include "core/UndoableAction_ParameterValue.h"
#include "core/UndoableAction_Preset.h"
#include "core/UndoableAction_Randomization.h"
#include "core/VeskUtils.h"
#include "engine/Formula.h"

// Listens to one parameter. JUCE tells a listener only the parameter's index, which is not
// unique: the hidden processor's first parameter has index 0 like the host's first one. One
// watch per parameter knows its parameter and keeps that parameter's own gesture start value.
class MyUndoManager::ParameterWatch : public juce::AudioProcessorParameter::Listener
{
public:
    ParameterWatch (MyUndoManager& manager, juce::AudioProcessorParameter& p) : owner (manager), parameter (p)
    {
        parameter.addListener (this);
    }

    ~ParameterWatch() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override {}

    // Any thread: only atomics and the lock-free queue.
    void parameterGestureChanged (int, bool gestureIsStarting) override
    {
        if (gestureIsStarting)
        {
            startValue.store (parameter.getValue(), std::memory_order_relaxed);
            started.store (true, std::memory_order_release);
        }
        else if (started.exchange (false, std::memory_order_acq_rel))
        {
            owner.parameterGestureEnded (parameter, startValue.load (std::memory_order_relaxed));
        }
    }

    juce::AudioProcessorParameter& getParameter() const noexcept { return parameter; }

private:
    MyUndoManager& owner;
    juce::AudioProcessorParameter& parameter;
    std::atomic<float> startValue { 0.0f };
    std::atomic<bool> started { false };
};

MyUndoManager::MyUndoManager (int historyLimit)
    : limit (juce::jmax (2, historyLimit))
{
}

MyUndoManager::~MyUndoManager()
{
    // Watches remove themselves from their parameters; after that no gesture can arrive.
    watches.clear();

    if (formula != nullptr)
        formula->removeListener (this);

    for (const auto& registration : catalogues)
        registration.catalogue->removeLoadCallback (registration.callbackId);
}

//==============================================================================
void MyUndoManager::addAction (std::unique_ptr<UndoableAction> action)
{
    collectFinishedGestures();
    record (std::move (action));
}

void MyUndoManager::recordAsOneStep (const std::function<void()>& action)
{
    // What other threads finished before belongs to no part of this step.
    collectFinishedGestures();

    ++joinDepth;
    if (action)
        action();
    collectFinishedGestures();
    if (--joinDepth > 0)
        return;

    auto steps = std::exchange (joining, {});
    if (steps.size() == 1)
        record (std::move (steps.front()));
    else if (steps.size() > 1)
        record (std::make_unique<UndoableAction_Joined> (std::move (steps)));
}

void MyUndoManager::record (std::unique_ptr<UndoableAction> action)
{
    // A replay must never become a step of its own.
    if (action == nullptr || replaying)
        return;

    if (joinDepth > 0)
    {
        joining.push_back (std::move (action));
        return;
    }

    history.insert (cursor, std::move (action));
    history.erase (cursor, history.end());
    cursor = history.end();

    if ((int) history.size() >= limit)
        history.pop_front();
}

void MyUndoManager::undo()
{
    collectFinishedGestures();

    if (cursor == history.begin())
        return;

    --cursor;
    {
        const juce::ScopedValueSetter<bool> replay (replaying, true);
        (*cursor)->undo();
    }
    debug();
}

void MyUndoManager::redo()
{
    collectFinishedGestures();

    if (cursor == history.end())
        return;

    {
        const juce::ScopedValueSetter<bool> replay (replaying, true);
        (*cursor)->redo();
    }
    ++cursor;
    debug();
}

juce::String MyUndoManager::debug()
{
    collectFinishedGestures();

    juce::String trace ("UNDO MANAGER TRACE -----------------------------\n");
    for (auto it = history.begin(); it != history.end(); ++it)
        trace << (it == cursor ? "-->" : "   ") << (*it)->toString() << "\n";

    if (cursor == history.end())
        trace << "-->";

    return trace;
}

int MyUndoManager::getNumSteps()
{
    collectFinishedGestures();
    return (int) history.size();
}

//==============================================================================
void MyUndoManager::addParameter (juce::AudioProcessorParameter* parameter)
{
    if (parameter == nullptr)
        return;

    for (const auto& watch : watches)
        if (&watch->getParameter() == parameter)
            return;

    watches.push_back (std::make_unique<ParameterWatch> (*this, *parameter));
}

void MyUndoManager::parameterGestureEnded (juce::AudioProcessorParameter& parameter, float startValue)
{
    // A press and release that changed nothing (a look at a knob's value, a click on a handle)
    // is no step: undo must never seem to do nothing.
    const auto endValue = parameter.getValue();
    if (endValue == startValue)
        return;

    // The message thread's own gestures (the user's) never go through the ring: a ring filled by
    // other threads' gestures, or held by a thread preempted while it pushes, would refuse them,
    // and the undo that follows would take back an older step instead.
    if (messageThread.isCurrent())
    {
        collectFinishedGestures();
        record (std::make_unique<UndoableAction_ParameterValue> (startValue, endValue, &parameter));
        return;
    }

    if (! finishedGestures.push ({ &parameter, startValue, endValue }))
        droppedGestures.fetch_add (1, std::memory_order_relaxed);
}

void MyUndoManager::collectFinishedGestures()
{
    ParameterGestureQueue::Gesture gesture;
    while (finishedGestures.pop (gesture))
        record (std::make_unique<UndoableAction_ParameterValue> (gesture.startValue, gesture.endValue, gesture.parameter));
}

//==============================================================================
void MyUndoManager::addFormula (Formula* curve)
{
    if (formula != nullptr)
        formula->removeListener (this);

    formula = curve;

    if (formula != nullptr)
        formula->addListener (this);
}

void MyUndoManager::gestureStart()
{
    if (formula != nullptr)
        graphStateAtGestureStart = juce::JSON::toString (formula->getState(), false, 15);
}

void MyUndoManager::gestureEnd()
{
    if (formula == nullptr)
        return;

    auto graphState = juce::JSON::toString (formula->getState(), false, 15);
    if (graphState != graphStateAtGestureStart)
        addAction (std::make_unique<UndoableAction_Formula> (graphStateAtGestureStart, graphState, formula));
}

//==============================================================================
void MyUndoManager::addPresetBrowser (TempPresetBrowserModel* catalogue)
{
    if (catalogue == nullptr)
        return;

    const int id = catalogue->addLoadCallback ([this, catalogue] (juce::String, juce::String)
    {
        const ScopedTimer timer ("preset load undo manager callback");
        juce::String previousFolder, previousName, previousState, folder, name;
        {
            const juce::ScopedLock locked (lock());
            previousFolder = catalogue->previousFolder;
            previousName = catalogue->previousPreset;
            previousState = catalogue->previousState;
            folder = catalogue->currentFolder;
            name = catalogue->currentPreset;
        }
        presetChanged (previousFolder, previousName, previousState, folder, name, catalogue);
    }, false);

    catalogues.push_back ({ catalogue, id });
}

void MyUndoManager::presetChanged (juce::String previousFolder, juce::String previousName, juce::String previousState,
                                   juce::String folder, juce::String name, TempPresetBrowserModel* catalogue)
{
    const ScopedTimer timer ("presetChangeUndo");
    addAction (std::make_unique<UndoableAction_Preset> (previousFolder, previousName, previousState, folder, name, catalogue));
}

void MyUndoManager::addModePresetBrowser (TempPresetBrowserModel* catalogue, std::vector<MPF*> macros, ModesInit* memory,
                                         Parameters* parameters)
{
    if (catalogue == nullptr)
        return;

    profileMacros.assign (macros.begin(), macros.end());
    macroMemory = memory;
    profileParameters = parameters;

    const int id = catalogue->addLoadCallback ([this, catalogue] (juce::String, juce::String)
    {
        recordProfileLoad (*catalogue);
    }, false);

    catalogues.push_back ({ catalogue, id });
}

void MyUndoManager::recordProfileLoad (TempPresetBrowserModel& catalogue)
{
    const juce::ScopedLock locked (lock());

    // The macro memory has just stored the live values under the profile being left.
    const auto previousMode = ModeUtils::findMode (catalogue.previousPreset);
    auto previousValues = macroMemory != nullptr ? macroMemory->getCurrentModeMacroValues (previousMode) : std::vector<float>();

    std::vector<float> values;
    for (auto* macro : profileMacros)
        values.push_back (macro != nullptr ? macro->getValue() : 0.0f);

    // The catalogue kept the profile text in force before the load: its internal values are the
    // ones to go back to, as the profile being returned to may leave some of them unset.
    UndoableAction_ModePreset::Side before { catalogue.previousFolder, catalogue.previousPreset, std::move (previousValues),
                                             VeskUtils::parseJson (catalogue.previousState) };
    UndoableAction_ModePreset::Side after { catalogue.currentFolder, catalogue.currentPreset, std::move (values),
                                            profileParameters != nullptr ? ModeState::captureValuesInForce (*profileParameters) : juce::var() };

    addAction (std::make_unique<UndoableAction_ModePreset> (std::move (before), std::move (after), profileMacros,
                                                            &catalogue, macroMemory, profileParameters, lock()));
}

//==============================================================================
void MyUndoManager::plainPresetPreLoadStash (juce::String state, juce::String pack, juce::String name, juce::String presetId,
                                             juce::String file, bool dirty)
{
    presetStash = { state, pack, name, presetId, file, dirty };
}

void MyUndoManager::plainPresetLoad (juce::String pack, juce::String name, juce::String presetId, juce::String file,
                                     plain_preset_manager::presets::PresetManager* library,
                                     std::function<void (juce::String)> applyState)
{
    addAction (std::make_unique<UndoableAction_PlainPreset> (presetStash, pack, name, presetId, file, library, std::move (applyState)));
}

//==============================================================================
void MyUndoManager::randomizationOccured (juce::String before, juce::String after, std::function<void (juce::String)> applyState)
{
    addAction (std::make_unique<UndoableAction_Randomization> (before, after, std::move (applyState)));
}
