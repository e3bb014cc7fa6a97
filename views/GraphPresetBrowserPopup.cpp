/*
 * Builds a tab, a viewport and a pack for each catalogue folder, kept at the same index in three
 * lists, and shows one viewport at a time. A catalogue refresh comes in through a hook, goes
 * through the message thread hop and rebuilds all three lists; a tab click only changes the
 * selected index and what is visible.
 */
#include "views/GraphPresetBrowserPopup.h"

#include "core/TempPresetBrowserModel.h"
#include "toolkit/ViewGlob.h"

GraphPresetBrowserPopup::GraphPresetBrowserPopup (TempPresetBrowserModel& shapeCatalogue, ViewGlob& context)
    : catalogue (shapeCatalogue), viewGlob (context), lookAndFeel (context)
{
    refresh();

    catalogue.setRefreshHook (this, [this] { messageThread.run ([this] { refresh(); }); });

    showSelectedPack();
}

GraphPresetBrowserPopup::~GraphPresetBrowserPopup()
{
    // The look-and-feel member is declared after the viewports and so is destroyed before them;
    // they must let go of it first.
    for (auto& viewport : viewports)
        viewport->setLookAndFeel (nullptr);
    catalogue.clearRefreshHook (this);
}

void GraphPresetBrowserPopup::refresh()
{
    for (auto& tab : packNames)
        removeChildComponent (tab.get());
    packNames.clear();
    // The viewports do not own the packs they show, so each lets go of its pack before the packs
    // are deleted.
    for (auto& viewport : viewports)
        viewport->setViewedComponent (nullptr, false);
    packs.clear();
    for (auto& viewport : viewports)
    {
        removeChildComponent (viewport.get());
        viewport->setLookAndFeel (nullptr);
    }
    viewports.clear();

    for (size_t i = 0; i < catalogue.folders.size(); ++i)
    {
        const auto& folder = catalogue.folders[i];

        auto tab = std::make_unique<GraphPresetBrowserPackName> (folder.name, viewGlob);
        tab->onClick = [this, index = (int) i] { selectPack (index); };
        addAndMakeVisible (*tab);
        packNames.push_back (std::move (tab));

        auto viewport = std::make_unique<juce::Viewport>();
        viewport->setScrollBarsShown (true, false, false, false);
        viewport->setLookAndFeel (&lookAndFeel);

        auto pack = std::make_unique<GraphPresetBrowserPack> (catalogue, folder, viewGlob);
        pack->setSize (listWidth, pack->getDesiredHeight());
        viewport->setViewedComponent (pack.get(), false);
        addAndMakeVisible (*viewport);

        packs.push_back (std::move (pack));
        viewports.push_back (std::move (viewport));
    }

    resized();
    // The loop made every viewport visible; this hides all but the chosen one.
    showSelectedPack();
}

void GraphPresetBrowserPopup::selectPack (int index)
{
    selectedPack = index;
    showSelectedPack();
}

// An index that matches no folder, as after a refresh with fewer folders, hides every list and
// marks no tab.
void GraphPresetBrowserPopup::showSelectedPack()
{
    for (size_t j = 0; j < viewports.size(); ++j)
        viewports[j]->setVisible ((int) j == selectedPack);

    for (size_t j = 0; j < packNames.size(); ++j)
    {
        packNames[j]->isSelected = (int) j == selectedPack;
        packNames[j]->repaint();
    }
}

void GraphPresetBrowserPopup::resized()
{
    const int top = juce::jmin (getHeight(), topStrip);
    const int column = juce::jmin (getWidth(), tabColumnWidth);

    int y = top;
    for (auto& tab : packNames)
    {
        tab->setBounds (0, y, column, juce::jmax (0, juce::jmin (getHeight() - y, tabHeight)));
        y += tabHeight;
    }

    // Hidden viewports are placed too, so switching folders needs no new layout.
    for (auto& viewport : viewports)
        viewport->setBounds (column, top, getWidth() - column, getHeight() - top);
}

void GraphPresetBrowserPopup::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (23, 23, 23));
}
