/*
 * Reads and writes a processor's macro parameters in one fixed order, 1 to 4, which both values()
 * and set() take from macrosOf().
 */
#pragma once

#include "core/PluginProcessor.h"

#include <vector>

// The four profile macros of a processor, read and set together.
namespace profilemacros
{
inline std::vector<MPF*> macrosOf (GranularEffectAudioProcessor& processor)
{
    auto& p = processor.parameters;
    return { p.macro1Amount, p.macro2Amount, p.macro3Amount, p.macro4Amount };
}

inline std::vector<float> values (GranularEffectAudioProcessor& processor)
{
    std::vector<float> result;
    for (auto* macro : macrosOf (processor))
        result.push_back (macro->get());
    return result;
}

inline void set (GranularEffectAudioProcessor& processor, const std::vector<float>& newValues)
{
    const auto macros = macrosOf (processor);
    // Stops at the shorter list: two values set macros 1 and 2 and leave 3 and 4 alone.
    for (size_t i = 0; i < macros.size() && i < newValues.size(); ++i)
        macros[i]->setValueNotifyingHost (newValues[i]);
}
}
