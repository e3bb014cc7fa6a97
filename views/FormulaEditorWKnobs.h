#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ScopedTimer.h"
#include "toolkit/BasicSlider.h"

#include <memory>
#include <optional>
#include <vector>

class MPF;
class ViewGlob;

// A curve editor with its value fields: the graph component on top, an optional payload row
// (the graph toolbar) overlapping the graph's bottom margin, and one value field per parameter
// in a row along the bottom.
class FormulaEditorWKnobs : public juce::Component
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "formula editor w knobs" };

public:
    static constexpr int sliderRowHeight = 210;
    // How far the payload reaches up over the graph.
    static constexpr int payloadOverlap = 36;

    // One field per parameter, named by the name of the same index (there are at least as many
    // names as parameters). The graph is not owned; it becomes a child of this component.
    FormulaEditorWKnobs (int modulatorId, juce::String name, ViewGlob& viewGlob, juce::Component& graph,
                         std::vector<MPF*> parameters, std::vector<juce::String> sliderNames);
    ~FormulaEditorWKnobs() override;

    // Shows payload (not owned) in a row `height` high above the fields.
    void addExtraPayload (juce::Component* payload, int height);
    // The styled look on every field.
    void setSlidersToFancyMode();

    void resized() override;

    const std::vector<std::unique_ptr<BasicSlider>>& getSliders() const noexcept { return knobs; }

    const int modulatorId;
    const juce::String name;
    ViewGlob& viewGlob;

private:
    int extraPayloadHeight = 0;
    juce::Component* extraPayload = nullptr;
    juce::Component& graph;
    std::vector<std::unique_ptr<BasicSlider>> knobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FormulaEditorWKnobs)
};
