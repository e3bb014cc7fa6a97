#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

// What each compiled-in profile does, written out by name independently of the data files, so
// the tests can hold the files to it.
namespace builtinprofiles
{
struct Link
{
    const char* source;
    const char* destination;
    float amount;
    bool bipolar = false;
    bool multiplies = false;
};

struct Curve
{
    int modulatorId;
    std::vector<std::array<double, 3>> points;
};

struct Profile
{
    const char* folder;
    const char* name;
    int mode;
    std::array<const char*, 4> macroNames;
    std::array<double, 4> intervals;
    std::array<bool, 4> bipolars;
    std::array<const char*, 4> tooltips;
    std::vector<int> effectsOn;
    std::vector<Link> links;
    std::vector<int> modulatorIds;
    std::vector<Curve> shapedCurves; // every listed curve not named here is the straight line
    std::vector<std::pair<int, float>> tellingValues;
    bool setsEveryInternalParameter;
};

// Modulator ids by name.
int modulatorId (const juce::String& name);

const std::vector<Profile>& all();

// The ids that the three shorter profiles set.
const std::vector<int>& shortParameterIds();
}
