#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/MessageThreadId.h"
#include "core/ModesInit.h"
#include "core/ParameterGestureQueue.h"
#include "core/UndoableAction.h"
#include "core/UndoableAction_PlainPreset.h"
#include "engine/FormulaInteractionListener.h"

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <vector>

class Formula;
class MPF;
class Parameters;
class TempPresetBrowserModel;

// The plug-in's one undo history. It records a user step after it has happened (a gesture that
// changed a registered parameter, an edit gesture that changed the time-warp graph, a profile
// load, a graph-shape load, a randomisation) and replays steps so that no replay is recorded
// again. At most limit - 1 steps are kept; a new step drops whatever could have been redone.
//
// Threads: everything but the parameter gesture listeners runs on the message thread. A gesture
// may begin and end on any thread; there the listener only stores the start value in the
// parameter's own atomic and queues the finished gesture without locking or allocating. The
// message thread turns queued gestures into steps at once when it ended them itself, and
// otherwise before any other use of the history, so the steps keep the order they happened in.
class MyUndoManager : public FormulaInteractionListener
{
public:
    // Built on the message thread, the one thread that uses the history.
    explicit MyUndoManager (int limit = 15);
    // Unregisters from every parameter, the curve and the catalogues, which must still exist.
    ~MyUndoManager() override;

    // The lock that guards the whole model (the processor's state lock); set once by the owner.
    // Reads of catalogue fields and of the macro memory, and replays into the memory, hold it.
    void setStateLock (const juce::CriticalSection* lock) noexcept { stateLock = lock; }

    void undo();
    void redo();

    // Records a step that has already happened.
    void addAction (std::unique_ptr<UndoableAction> action);

    // Runs the action; the steps it records become one step (none when it records none), so a
    // user's action that moves several things at once undoes and redoes as one.
    void recordAsOneStep (const std::function<void()>& action);

    // Watches the parameter's gestures; each parameter keeps its own gesture start value, and a
    // gesture that ends on it is no step. Registering the same parameter again changes nothing.
    void addParameter (juce::AudioProcessorParameter* parameter);

    // The watched curve's edit gestures; only a gesture that changed the points is a step.
    void addFormula (Formula* formula);
    void gestureStart() override;
    void gestureEnd() override;

    // Records every load the user makes from the catalogue (graph shapes).
    void addPresetBrowser (TempPresetBrowserModel* catalogue);
    // Records every profile load the user makes, with the macro values on both sides, the
    // internal values in force on both sides (taken from `parameters`, which undo and redo put
    // back) and a copy of the macro memory; registered after the listeners that apply the
    // profile and swap the macros, so it sees their result.
    void addModePresetBrowser (TempPresetBrowserModel* catalogue, std::vector<MPF*> macros, ModesInit* memory,
                               Parameters* parameters);

    void presetChanged (juce::String previousFolder, juce::String previousName, juce::String previousState,
                        juce::String folder, juce::String name, TempPresetBrowserModel* catalogue);

    // The preset library's loads, told by the interface: the stash is the state, the current
    // preset (empty texts for none) and the library's modified flag just before a load, and
    // replaces the previous stash; a load that succeeded then becomes a step from the stash of
    // that moment. applyState hands a state text to the plug-in as a host restore would.
    void plainPresetPreLoadStash (juce::String state, juce::String pack, juce::String name, juce::String presetId,
                                  juce::String file, bool dirty);
    void plainPresetLoad (juce::String pack, juce::String name, juce::String presetId, juce::String file,
                          plain_preset_manager::presets::PresetManager* library,
                          std::function<void (juce::String)> applyState);

    void randomizationOccured (juce::String before, juce::String after, std::function<void (juce::String)> applyState);

    // The history, oldest step first, "-->" marking the step a redo would perform.
    juce::String debug();

    // Steps kept, undoable or not.
    int getNumSteps();

private:
    class ParameterWatch;

    void parameterGestureEnded (juce::AudioProcessorParameter& parameter, float startValue);
    // Turns the gestures queued so far into steps; message thread only.
    void collectFinishedGestures();
    void record (std::unique_ptr<UndoableAction> action);
    void recordProfileLoad (TempPresetBrowserModel& catalogue);

    std::list<std::unique_ptr<UndoableAction>> history;
    // Steps recorded inside recordAsOneStep, which joins them when it returns.
    std::vector<std::unique_ptr<UndoableAction>> joining;
    int joinDepth = 0;
    std::list<std::unique_ptr<UndoableAction>>::iterator cursor = history.end();

    juce::String graphStateAtGestureStart;
    Formula* formula = nullptr;

    std::vector<std::unique_ptr<ParameterWatch>> watches;
    ParameterGestureQueue finishedGestures;
    std::atomic<int> droppedGestures { 0 };

    struct CatalogueRegistration
    {
        TempPresetBrowserModel* catalogue;
        int callbackId;
    };
    std::vector<CatalogueRegistration> catalogues;
    UndoableAction_PlainPreset::Stash presetStash;
    std::vector<juce::AudioProcessorParameter*> profileMacros;
    ModesInit* macroMemory = nullptr;
    Parameters* profileParameters = nullptr;

    const juce::CriticalSection& lock() const noexcept { return stateLock != nullptr ? *stateLock : unsharedLock; }

    const juce::CriticalSection* stateLock = nullptr;
    juce::CriticalSection unsharedLock;
    const int limit;
    const MessageThreadId messageThread;
    bool replaying = false;

    JUCE_DECLARE_NON_COPYABLE (MyUndoManager)
};
