/*
 * Switches between picture sequences, one per sub-folder, as the view's profile changes. The
 * constructor records the folders and shows the first by name. After that onModeChange looks up
 * the new profile's entry and hands it to show(), which builds the sequence if needed, swaps the
 * child component and passes on the stored frame and opacity. Sequences once built stay in the
 * map, so going back to one reuses its object.
 */
#include "toolkit/ModeSpecificPNGSequence.h"

#include "toolkit/ViewGlob.h"

ModeSpecificPNGSequence::ModeSpecificPNGSequence (const juce::File& folder, ViewGlob& context) : viewGlob (context)
{
    for (const auto& sub : folder.findChildFiles (juce::File::findDirectories, false, "*"))
        sequences[sub.getFileName()].folder = sub;

    if (! sequences.empty())
        show (sequences.begin()->second);

    setInterceptsMouseClicks (false, false);
    viewGlob.addModeChangeListener (this);
}

ModeSpecificPNGSequence::~ModeSpecificPNGSequence()
{
    viewGlob.removeModeChangeListener (this);
}

juce::String ModeSpecificPNGSequence::getCurrentSequenceName() const
{
    for (const auto& [name, entry] : sequences)
        if (entry.sequence != nullptr && entry.sequence.get() == currentSequence)
            return name;
    return {};
}

void ModeSpecificPNGSequence::show (Entry& entry)
{
    if (entry.sequence == nullptr)
        entry.sequence = std::make_unique<PNGSequence> (entry.folder);
    auto* sequence = entry.sequence.get();

    // Skipped when the same sequence is shown again, so its frames are not released just as they
    // are needed.
    if (currentSequence != nullptr && currentSequence != sequence)
    {
        currentSequence->setVisible (false);
        removeChildComponent (currentSequence);
        currentSequence->releaseFrames();
    }

    currentSequence = sequence;
    addAndMakeVisible (currentSequence);
    currentSequence->setNormalizedFrame (normalizedFrame);
    currentSequence->setOpacity (opacity);
    // A new child has no bounds yet, and adding it does not resize this component, so the layout
    // is run by hand.
    resized();
}

void ModeSpecificPNGSequence::onModeChange (Mode newMode)
{
    if (sequences.empty())
        return;

    // Stays in use only when the mode list has no entry for newMode.
    juce::String name ("flangewarp");
    for (const auto& entry : ModeUtils::modes())
        if (entry.mode == newMode)
            name = entry.name;

    const auto found = sequences.find (name);
    show (found != sequences.end() ? found->second : sequences.begin()->second);
}

void ModeSpecificPNGSequence::setNormalizedFrame (float position)
{
    if (currentSequence == nullptr)
        return;

    normalizedFrame = position;
    currentSequence->setNormalizedFrame (position);
}

void ModeSpecificPNGSequence::setOpacity (float newOpacity)
{
    if (currentSequence == nullptr)
        return;

    opacity = newOpacity;
    currentSequence->setOpacity (newOpacity);
}

void ModeSpecificPNGSequence::resized()
{
    if (currentSequence != nullptr)
        currentSequence->setBounds (getLocalBounds());
}
