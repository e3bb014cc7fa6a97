#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/ModeChangeListener.h"
#include "toolkit/PNGSequence.h"

#include <map>
#include <memory>

class ViewGlob;

// A knob's face for every profile: one PNGSequence per sub-folder of its folder, each named
// after a profile's display name. It shows the sequence of the view's current profile, or the
// one whose name sorts first when that profile has none, and carries the frame position and
// opacity over when it switches. A sub-folder is listed when its sequence is first shown: most
// profiles' frames are never seen in a session.
class ModeSpecificPNGSequence : public juce::Component, private ModeChangeListener
{
public:
    ModeSpecificPNGSequence (const juce::File& folder, ViewGlob& viewGlob);
    ~ModeSpecificPNGSequence() override;

    // Change nothing while no sequence is shown (a knob without artwork).
    void setNormalizedFrame (float position);
    void setOpacity (float newOpacity);

    PNGSequence* getCurrentSequence() const noexcept { return currentSequence; }
    juce::String getCurrentSequenceName() const;
    int getNumSequences() const noexcept { return (int) sequences.size(); }

    void onModeChange (Mode newMode) override;
    void resized() override;

private:
    struct Entry
    {
        juce::File folder;
        std::unique_ptr<PNGSequence> sequence;
    };

    void show (Entry& entry);

    ViewGlob& viewGlob;
    std::map<juce::String, Entry> sequences;
    PNGSequence* currentSequence = nullptr;
    float normalizedFrame = 0.0f;
    float opacity = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeSpecificPNGSequence)
};
