/*
 * Gives each preset of a folder its own row, stacks the rows from the top, and sends a click on
 * one to the catalogue. The click handlers hold a reference to the catalogue, so it must outlive
 * the rows.
 */
#include "views/GraphPresetBrowserPack.h"

#include "core/TempPresetBrowserModel.h"

GraphPresetBrowserPack::GraphPresetBrowserPack (TempPresetBrowserModel& catalogue, const Folder& folder, ViewGlob& context)
    : viewGlob (context)
{
    for (const auto& entry : folder.presets)
    {
        presets.push_back (std::make_unique<IndividualGraphPreset> (entry, viewGlob));
        addAndMakeVisible (*presets.back());
        // Names, not the entry: a refresh replaces the catalogue's folders.
        presets.back()->onClick = [&catalogue, folderName = folder.name, shapeName = entry.name]
        {
            catalogue.findAndLoad (folderName, shapeName, false);
        };
    }
}

GraphPresetBrowserPack::~GraphPresetBrowserPack() = default;

int GraphPresetBrowserPack::getDesiredHeight() const
{
    return (int) presets.size() * rowHeight;
}

void GraphPresetBrowserPack::resized()
{
    int y = 0;
    for (auto& row : presets)
    {
        // Rows are cut to the height that is left: in a pack 500 high the third row, at 408, gets
        // 92 and the fourth gets 0.
        row->setBounds (0, y, getWidth(), juce::jmax (0, juce::jmin (getHeight() - y, rowHeight)));
        y += rowHeight;
    }
}
