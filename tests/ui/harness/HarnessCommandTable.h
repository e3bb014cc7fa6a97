#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>

class HarnessAudioThread;

// The commands of a harness's line protocol and the parsing every harness shares: one command
// per line in, exactly one reply line out, "ok", "ok <payload>" or "err <message>". Names may
// hold spaces; a value always comes last. Both the harness on the processor itself and the one
// hosting the built bundles answer through a table of this kind, so flows drive them alike.
class HarnessCommandTable
{
public:
    using Handler = std::function<juce::String (const juce::String& arguments)>;
    using ParameterFinder = std::function<juce::AudioProcessorParameter* (const juce::String& name)>;

    // Starts with "ping", answered "ok pong".
    HarnessCommandTable();
    virtual ~HarnessCommandTable() = default;

    // Adds or replaces a command. A handler returns the reply, or throws
    // std::invalid_argument, whose text becomes "err <text>".
    void addCommand (const juce::String& name, Handler handler);

    // The reply to one line.
    juce::String handle (const juce::String& line);

    // "get NAME" and "set NAME VALUE" on the parameters `find` names: a normalised value, six
    // decimals; a set is one change gesture, as a host's automation write is.
    void addParameterCommands (ParameterFinder find);

    // "blocks", "automate NAME BLOCKS | off" and "guard [reset]" on the audio thread, naming
    // parameters as "get" does (addParameterCommands first).
    void addAudioThreadCommands (HarnessAudioThread&);

    static juce::String ok (const juce::String& payload = {});

    // Line breaks become spaces: a reply is one line.
    static juce::String oneLine (const juce::String& text);

private:
    std::map<juce::String, Handler> commands;
    ParameterFinder findParameter;
};
