#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Implemented by a shown component that answers the harness's "probe KEY [ARGS]" command with
// facts only the component knows (a text field's content, which popup is open). The answer is
// one line; an empty optional means the key is unknown.
class HarnessProbe
{
public:
    virtual ~HarnessProbe() = default;
    virtual std::optional<juce::String> probe (const juce::String& key, const juce::String& arguments) = 0;
};
