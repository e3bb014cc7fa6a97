/*
 * Stacks one row per name from the top and grows to the height the rows need. A parent may make
 * the list taller, but a smaller height is raised again by resized. The list's own corner flags
 * are passed to its first and last rows at each paint.
 */
#include "views/PresetListComponent.h"

#include "core/VeskUtils.h"
#include "toolkit/MyAssets.h"

PresetListComponent::PresetListComponent (std::vector<juce::String> names, ViewGlob& viewGlobToUse)
    : viewGlob (viewGlobToUse)
{
    for (auto& name : names)
    {
        rows.push_back (std::make_unique<IndividualPresetComponent> (std::move (name), viewGlob));
        addAndMakeVisible (*rows.back());
    }
}

PresetListComponent::~PresetListComponent() = default;

void PresetListComponent::resized()
{
    // Multiplied in 64 bits and capped, so a huge list cannot overflow int; ten rows of 102 need
    // 1020.
    const int needed = (int) juce::jmin<juce::int64> ((juce::int64) rows.size() * rowHeight, std::numeric_limits<int>::max() / 2);
    if (getHeight() < needed)
    {
        // Runs resized again with the taller size, which stacks the rows.
        setSize (getWidth(), needed);
        return;
    }

    auto area = getLocalBounds();
    for (auto& row : rows)
        row->setBounds (area.removeFromTop (juce::jmin (rowHeight, area.getHeight())));
}

void PresetListComponent::paint (juce::Graphics& g)
{
    // Cleared first so no row stays rounded after a list flag is switched off. JUCE paints a
    // parent before its children, so the rows see the new values in the same pass.
    for (auto& row : rows)
        row->roundTop = row->roundBottom = false;

    if (roundTop)
    {
        VeskUtils::roundedClipTop (g, 32.0f);
        if (! rows.empty())
            rows.front()->roundTop = true;
    }

    if (roundBottom)
    {
        VeskUtils::roundedClipBottom (g, 32.0f);
        if (! rows.empty())
            rows.back()->roundBottom = true;
    }

    g.fillAll (MyAssets::darkLabel());
}
