#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/PluginProcessor.h"

#include <functional>
#include <vector>

// What a component shown by the harness is built from: the running processor and the theme of
// the window. The harness owns it and destroys it after the component.
class HarnessContext
{
public:
    explicit HarnessContext (GranularEffectAudioProcessor& p) : processor (p) {}

    GranularEffectAudioProcessor& processor;

    // Theme of the shown component. Components register a callback that repaints or re-reads
    // their pictures; the harness's "theme" command sets it.
    bool isLightTheme() const { return lightTheme; }
    void setLightTheme (bool light)
    {
        lightTheme = light;
        for (auto& listener : themeListeners)
            listener();
    }
    void addThemeListener (std::function<void()> listener) { themeListeners.push_back (std::move (listener)); }

private:
    bool lightTheme = false;
    std::vector<std::function<void()>> themeListeners;

    JUCE_DECLARE_NON_COPYABLE (HarnessContext)
};
