/*
 * Turns member names into identifiers, refusing new names at the cap while known ones still
 * resolve.
 */
#include "guarded_io/NameTable.h"

const juce::Identifier* NameTable::find (const juce::String& name)
{
    if (const auto found = names.find (name); found != names.end())
        return &found->second;

    if ((int) names.size() >= maxNames)
        return nullptr;

    return &names.emplace (name, juce::Identifier (name)).first->second;
}
