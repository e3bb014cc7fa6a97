#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/PluginProcessor.h"
#include "toolkit/ViewGlob.h"

// What a component shown by the harness is built from: the running processor and a view
// context of its own, as each of the editor's views owns one. The harness's "theme" command
// sets the context's theme. Built before the component and destroyed after it.
class HarnessContext
{
public:
    explicit HarnessContext (GranularEffectAudioProcessor& p) : processor (p) {}

    GranularEffectAudioProcessor& processor;
    ViewGlob viewGlob { processor.parameters };

    bool isLightTheme() const { return viewGlob.currentTheme == MyAssets::Theme::Light; }

private:
    JUCE_DECLARE_NON_COPYABLE (HarnessContext)
};
