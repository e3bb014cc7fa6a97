#pragma once

#include "core/ModesConfig.h"

#include <vector>

// The compiled-in profiles in catalogue order, by folder and name, as the profile catalogue
// loads them.
struct BuiltInProfile
{
    juce::String folder, name;

    static std::vector<BuiltInProfile> all()
    {
        std::vector<BuiltInProfile> profiles;
        for (const auto& folder : ModesConfig::folders())
            for (const auto& entry : folder.presets)
                profiles.push_back ({ folder.name, entry.name });
        return profiles;
    }
};
