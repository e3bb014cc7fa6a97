/*
 * Builds one ModeButton for each preset in the folder that folderName names, keeping the model's
 * order, and stacks them from the top. A press on a row loads its preset and then asks the owner
 * to close the popup. The desired height, the layout and the separator strips all derive from
 * rowHeight, so they line up when the popup gets the height it asks for.
 */
#include "views/ModesPopup.h"

#include "core/ModeUtils.h"
#include "core/TempPresetBrowserModel.h"

ModesPopup::ModesPopup (TempPresetBrowserModel& profilesToShow, ViewGlob& viewGlobToUse)
    : profiles (profilesToShow), viewGlob (viewGlobToUse)
{
    for (const auto& folder : profiles.folders)
    {
        if (folder.name != folderName)
            continue;

        for (const auto& entry : folder.presets)
        {
            auto button = std::make_unique<ModeButton> (entry.name, ModeUtils::colourOf (ModeUtils::findMode (entry.name)), viewGlob);
            addAndMakeVisible (*button);
            // Copies the name, so the handler does not depend on the loop's entry reference; the
            // model is reached through this and must outlive the popup.
            button->onClick = [this, entryName = entry.name]
            {
                profiles.findAndLoad (folderName, entryName, false);
                if (onCloseRequest != nullptr)
                    onCloseRequest();
            };
            buttons.push_back (std::move (button));
        }
    }

    if (! buttons.empty())
    {
        buttons.front()->isFirst = true;
        buttons.back()->isLast = true;
    }

    // Ends the timed span here instead of at the popup's destruction.
    constructionTimer.reset();
}

ModesPopup::~ModesPopup() = default;

int ModesPopup::getDesiredHeight() const
{
    return (int) buttons.size() * rowHeight;
}

void ModesPopup::resized()
{
    if (buttons.empty())
        return;

    auto area = getLocalBounds();
    // The last row takes what is left: with three rows and a height of 400 they get 124, 124 and
    // 152.
    for (size_t i = 0; i + 1 < buttons.size(); ++i)
        buttons[i]->setBounds (area.removeFromTop (juce::jmin (rowHeight, area.getHeight())));
    buttons.back()->setBounds (area);
}

void ModesPopup::paintOverChildren (juce::Graphics& g)
{
    if (buttons.size() < 2)
        return;

    g.setColour (juce::Colour (66, 66, 66));
    // Each strip starts 4 below a joint, so three rows have strips at y 128 and 252.
    for (int i = 1; i < (int) buttons.size(); ++i)
        g.fillRect (0, rowHeight * i + 4, getWidth(), 8);
}
