#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class MPF;

// A control bound to a parameter. It reports the index the host knows that parameter by, so that
// the editor can tell the host which parameter lies under the mouse.
class ControlParameter
{
public:
    virtual ~ControlParameter() = default;

    // The host's index of the bound parameter, or -1 when the host does not see it.
    virtual int getControlParameterID() const = 0;

    // An implementer's answer. The interface also binds parameters that hidden processors own,
    // whose indices count in their own processor (the first of them is 0, which the host would
    // read as its first parameter): an index is only given when `hostProcessor` holds this very
    // parameter at it.
    static int hostIndexOf (const juce::AudioProcessorParameter& parameter, const juce::AudioProcessor* hostProcessor);

    // The same for a modulatable parameter: only the basic ones are handed to the host
    // processor, the others count in the hidden processor that owns them.
    static int hostIndexOf (const MPF& parameter);
};
