#pragma once

#include <juce_core/juce_core.h>

#include <unordered_map>

// The distinct member names of one text from outside, each made a juce::Identifier once. JUCE
// keeps every identifier in one global pool and inserts into it in sorted order, so the number
// of names one text may bring is capped.
class NameTable
{
public:
    explicit NameTable (int maxDistinctNames) : maxNames (maxDistinctNames) {}

    // The identifier for the name; nullptr once the text would bring more names than the cap.
    const juce::Identifier* find (const juce::String& name);

private:
    int maxNames;
    std::unordered_map<juce::String, juce::Identifier> names;
};
