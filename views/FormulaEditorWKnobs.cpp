/*
 * Lays out a curve editor's graph above a bottom row of equally wide value fields, with an
 * optional payload strip between them. The constructor builds the fields once; afterwards resized
 * alone places everything, and addExtraPayload calls it because adding a child lays nothing out by
 * itself.
 */
#include "views/FormulaEditorWKnobs.h"

#include "core/MPF.h"

FormulaEditorWKnobs::FormulaEditorWKnobs (int id, juce::String title, ViewGlob& glob, juce::Component& graphComponent,
                                          std::vector<MPF*> parameters, std::vector<juce::String> sliderNames)
    : modulatorId (id), name (std::move (title)), viewGlob (glob), graph (graphComponent)
{
    addAndMakeVisible (graph);

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        // A null parameter gets no field, so a field's index can differ from its parameter's;
        // names are still looked up by the parameter's index.
        if (parameters[i] == nullptr)
            continue;
        const auto sliderName = i < sliderNames.size() ? sliderNames[i] : juce::String();
        knobs.push_back (std::make_unique<BasicSlider> (*parameters[i], viewGlob, sliderName));
        addAndMakeVisible (*knobs.back());
    }

    constructionTimer.reset();
}

FormulaEditorWKnobs::~FormulaEditorWKnobs() = default;

void FormulaEditorWKnobs::addExtraPayload (juce::Component* payload, int height)
{
    extraPayload = payload;
    extraPayloadHeight = height;
    if (extraPayload != nullptr)
        addAndMakeVisible (extraPayload);
    resized();
}

void FormulaEditorWKnobs::setSlidersToFancyMode()
{
    for (auto& knob : knobs)
        knob->setToFancyMode();
}

void FormulaEditorWKnobs::resized()
{
    const int width = juce::jmax (0, getWidth());
    const int height = juce::jmax (0, getHeight());

    const int row = juce::jmin (height, sliderRowHeight);
    const int above = height - row;
    int graphHeight = above;

    if (extraPayload != nullptr && extraPayloadHeight >= 1)
    {
        // At height 600 the fields take 210 and leave 390: a payload of 40 gives the graph 350 and
        // sits at y 314, 76 high, ending where the fields begin.
        const int payloadHeight = juce::jmin (above, extraPayloadHeight);
        graphHeight = above - payloadHeight;
        extraPayload->setBounds (0, graphHeight - payloadOverlap, width, juce::jmax (0, payloadHeight + payloadOverlap));
    }

    graph.setBounds (0, 0, width, graphHeight);

    // With no fields the row stays empty but keeps its room.
    if (knobs.empty())
        return;

    // Whole-number division: 500 over 3 fields gives 166 each and leaves 2 units empty on the
    // right.
    const int each = width / (int) knobs.size();
    int x = 0;
    for (auto& knob : knobs)
    {
        const int w = juce::jmax (0, juce::jmin (each, width - x));
        knob->setBounds (x, above, w, row);
        x += w;
    }
}
