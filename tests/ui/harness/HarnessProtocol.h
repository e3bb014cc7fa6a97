#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/ui/harness/HarnessCommandTable.h"
#include "tests/ui/harness/HarnessContext.h"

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
// A command is one line in the table (HarnessCommandTable): the application adds the window's
// and the audio thread's ones.
class HarnessProtocol : public HarnessCommandTable
{
public:
    explicit HarnessProtocol (HarnessContext&);

    // The shown component, asked by "probe" when it implements HarnessProbe.
    juce::Component* shownComponent = nullptr;

    // A parameter of the processor by display name, host name or parameter id: the modulatable
    // parameters, the host switches and the hidden ones ("bypass", "StepEditorToggle").
    static juce::AudioProcessorParameter* findParameter (GranularEffectAudioProcessor&, const juce::String& name);

private:
    HarnessContext& context;
};
