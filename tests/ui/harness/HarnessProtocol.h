#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/ui/harness/HarnessContext.h"

#include <functional>
#include <map>

// The harness's line protocol, run on the message thread. One command per line in, exactly one
// reply line out: "ok" or "ok <payload>" on success, "err <message>" otherwise. Names may hold
// spaces; a value always comes last.
//
//   ping                   ok pong
//   get NAME               ok <normalised value>        NAME: a parameter's name or id, e.g.
//                                                       "Wet Mix", "pingpong", "bypass"
//   set NAME VALUE         ok <value read back>         sets a normalised value as one gesture
//   state                  ok <host state JSON on one line>
//   links                  ok <JSON array of links: sourceID, destinationID, amount,
//                              isBipolar, linkType, id>
//   theme                  ok dark|light                the view context's theme
//   theme dark|light       ok dark|light
//   undo, redo             ok                           a step of the processor's undo history
//   probe KEY [ARGS]       ok <answer>                  asked of the shown component
//   bounds                 ok X Y W H SCALE             the window's client area on the screen
//                                                       and pixels per design unit
//   window                 ok <X window id, decimal>
//   blocks                 ok <audio blocks rendered so far>
//   automate NAME BLOCKS   ok                           the audio thread flips the parameter
//   automate off                                        every BLOCKS blocks, as a host would
//   guard [reset]          ok steps N automation-beyond-listener-lock <calls>
//                              process-block <calls>    what the audio thread allocated and locked
//   quit                   ok                           then the harness exits
//
// A command is one line in the table `commands`: the application adds the window's own ones.
class HarnessProtocol
{
public:
    using Handler = std::function<juce::String (const juce::String& arguments)>;

    explicit HarnessProtocol (HarnessContext&);

    // Adds or replaces a command. A handler returns the reply, or throws
    // std::invalid_argument, whose text becomes "err <text>".
    void addCommand (const juce::String& name, Handler handler);

    // The reply to one line.
    juce::String handle (const juce::String& line);

    // The shown component, asked by "probe" when it implements HarnessProbe.
    juce::Component* shownComponent = nullptr;

    // A parameter of the processor by display name, host name or parameter id: the modulatable
    // parameters, the host switches and the hidden ones ("bypass", "StepEditorToggle").
    static juce::AudioProcessorParameter* findParameter (GranularEffectAudioProcessor&, const juce::String& name);

    static juce::String ok (const juce::String& payload = {});

private:
    HarnessContext& context;
    std::map<juce::String, Handler> commands;
};
