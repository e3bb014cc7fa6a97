#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

class Parameters;
class Grain;

// A profile in memory: the modulation links, the curves of the modulators whose state belongs to
// the profile, the internal parameter values, the four macro descriptions and the optional
// per-grain effects that are on. Its text form is the "*.mode" JSON.
class ModeState
{
public:
    static constexpr int numMacros = 4;

    std::vector<juce::var> interLinks;
    std::map<int, juce::var> modeModulators;
    std::map<int, float> modeParameters;
    std::vector<juce::String> macroNames;
    std::vector<double> macroIntervals;
    std::vector<bool> macroBipolars;
    std::vector<juce::String> macroTooltips;
    std::vector<int> onOptionalAudioProcesses;
    // A text without "onOptionalAudioProcesses" leaves the effect switches as they are.
    bool hasOptionalAudioProcesses = true;

    // The profile object; keys in the order profile files are written, without "macroBipolars".
    juce::var getState() const;
    // Reads a profile object. Returns false and changes nothing when `state` is not an object,
    // has no "interLinks" array or lists more than Parameters::maxLinks links. Entries that cannot be used (malformed links, keys that are not
    // ids, values that are not finite numbers, curves whose points are not points) are dropped;
    // the macro lists keep at most four entries.
    bool setState (const juce::var& state);

    // The JSON text of getState(), multi-line, at most 15 decimals.
    juce::String toText() const;
    // Parses a profile text; nothing when it is not a profile.
    static std::optional<ModeState> fromText (const juce::String& text);

    // The profile in force in the model.
    static ModeState capture (const Parameters& parameters, const Grain& grain);

    // Puts this profile into the model, step by step: links, modulator curves, parameter values,
    // macro descriptions with their reset values `macroDefaults`, the grain's effect switches
    // (left as they are when the profile lists none). Ids that name
    // nothing in the model are skipped, so a valid profile always applies whole and nothing
    // throws. The macro values themselves are left alone.
    void applyTo (Parameters& parameters, Grain& grain,
                  const std::vector<float>& macroDefaults) const;

private:
    void applyMacros (Parameters& parameters, const std::vector<float>& macroDefaults) const;
};
