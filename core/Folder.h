#pragma once

#include "core/Preset.h"

#include <vector>

// A named group of catalogue entries, in the order its source produced them.
struct Folder
{
    juce::String name;
    std::vector<Preset> presets;
};
