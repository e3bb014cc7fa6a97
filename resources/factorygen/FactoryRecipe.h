#pragma once

#include <juce_core/juce_core.h>

#include "engine/Point.h"

#include <optional>
#include <vector>

class GranularEffectAudioProcessor;

// One factory sound as the recipes file describes it: a compiled-in profile, the host-visible
// controls (normalised, by the name the host shows), the two switches, the four macros and the
// time-warp graph, either drawn point by point or grown by the random shape generator from a
// fixed seed. Only host-visible controls may be set: everything else is the profile's, laid over
// the parameter defaults of a new processor, the one start every recipe is made from (the preset
// keeps the internal values that result, so it sounds the same whatever was loaded before it).
struct FactoryRecipe
{
    struct Graph
    {
        enum class Kind { keep, points, steppy, curvy };
        Kind kind = Kind::keep;
        std::vector<Point> points;
        unsigned int seed = 1;
        int grid = 16;
    };

    juce::String pack, name;
    juce::String profileFolder, profileName;
    std::vector<std::pair<juce::String, float>> values;
    std::vector<std::pair<juce::String, bool>> switches;
    std::vector<float> macros;
    Graph graph;

    // Reads one entry of the recipes file; on a mistake returns nothing and says why.
    static std::optional<FactoryRecipe> fromVar (const juce::var& entry, juce::String& error);

    // Reads the whole recipes file: {"init": {...}, "presets": [...]}.
    static bool readFile (const juce::File& file, std::optional<FactoryRecipe>& init,
                          std::vector<FactoryRecipe>& presets, juce::String& error);

    // Applies the recipe through the processor's own paths: the profile through the profiles
    // catalogue, every control through setValueNotifyingHost, the graph through the time-warp
    // curve. Returns false and says why when a name is unknown or not host-visible.
    bool applyTo (GranularEffectAudioProcessor& processor, juce::String& error) const;

    // The stable id of a factory preset: 32 lower-case hex digits, the form of a UUID id.
    static juce::String presetIdFor (const juce::String& pack, const juce::String& name);

    // A list of [x, y, tension] triples, at least two.
    static bool readPoints (const juce::var& list, std::vector<Point>& points, juce::String& error);

    // {"points": [{"x", "y", "t"}, ...]}, the curve form of the graph and of shape files.
    static juce::String pointsToJson (const std::vector<Point>& points);
};
