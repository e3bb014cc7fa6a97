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

    // A profile text need not list every internal parameter or curve: what it leaves keeps the
    // value the profile before set, so the sound depends on the order profiles were loaded in.
    // These are the values in force, as {"modeModulators": {...}, "modeParameters": {...}}
    // (the keys of a profile text): every internal parameter and the curve of every modulator
    // that keeps one.
    static juce::var captureValuesInForce (const Parameters& parameters);
    // Puts such values back, from that object or from a whole profile text. Only internal
    // parameters (values clamped to 0..1) and modulators that keep a curve are taken; other ids,
    // values that are not finite numbers and curves whose points are not points are skipped.
    static void restoreValuesInForce (const juce::var& values, Parameters& parameters);

private:
    void applyMacros (Parameters& parameters, const std::vector<float>& macroDefaults) const;
};
