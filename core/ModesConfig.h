#pragma once

#include "core/Folder.h"

#include <vector>

// The compiled-in profiles, grouped in folders as the profiles catalogue lists them. Their texts
// are the "*.mode" files embedded with the plug-in's binary data. Modes 7 (TRADITIONAL) and
// 8 (FILTER SPAM V2) have no compiled-in profile.
struct ModesConfig
{
    // "RELEASE" then "v2", entries in catalogue order. Built on first use.
    static const std::vector<Folder>& folders();

    // The embedded text of "<name>.mode"; empty when no such profile is compiled in.
    static juce::String embeddedProfileText (const juce::String& name);
};
