#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class MPF;
struct ModulatorsState;

// A modulation source. Modulation is pulled: a parameter read asks each linked source to solve.
class InterModulator
{
public:
    InterModulator (int modulatorId, juce::String modulatorName, bool stateBelongsToMode = false)
        : hasModeState (stateBelongsToMode), id (modulatorId), name (std::move (modulatorName)) {}

    virtual ~InterModulator() = default;

    // The source's output for this read context; isBipolar asks for an output centred on zero.
    virtual float solve (ModulatorsState& state, bool isBipolar) = 0;

    // True when, for one voice, solve gives the same output whenever the parameters it reads
    // with modulation read the same and its curve is the same: it reads nothing of the moment
    // (time, position, grain count), draws nothing and keeps nothing that changes its output.
    // Such a source is solved once per voice, depth and polarity in an onset batch, while no
    // value, link or curve changes and every source linked onto what it reads is such a source.
    virtual bool readsNothingOfTheMoment() const noexcept { return false; }

    // A host's reset: forgets what the source has run through (phases, held draws, steps), so
    // it goes on as in a new instance. Off the audio thread, while no block renders.
    virtual void restart() noexcept {}

    virtual juce::var getState() { return {}; }
    virtual void setState (const juce::var&) {}

    // Every parameter solve() reads with modulation, its curve's skew and amount included.
    // A link from this source onto any of them, or onto anything they depend on, would make
    // a read that never ends; Parameters refuses such links.
    const std::vector<MPF*>& getModulatedInputs() const noexcept { return modulatedInputs; }

    // The profile state saves and restores getState() under the id.
    bool hasModeState;
    int id;
    juce::String name;

protected:
    void addModulatedInput (MPF* parameter)
    {
        if (parameter != nullptr)
            modulatedInputs.push_back (parameter);
    }

private:
    std::vector<MPF*> modulatedInputs;
};
