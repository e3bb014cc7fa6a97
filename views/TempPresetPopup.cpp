/*
 * Builds an accordion from the catalogue's folders. Headers, viewports and lists are parallel
 * vectors in which one index means one folder, so they must be filled and cleared together.
 * refresh rebuilds all three, wires the presses and ends in resized, which alone decides
 * positions, visibility and rounded corners from selectedSection.
 */
#include "views/TempPresetPopup.h"

#include "core/TempPresetBrowserModel.h"

TempPresetPopup::TempPresetPopup (TempPresetBrowserModel& presetsToShow, ViewGlob& viewGlobToUse)
    : presets (presetsToShow), viewGlob (viewGlobToUse), lookAndFeel (viewGlobToUse)
{
    refresh();
    // The first refresh runs directly above; the hook serves later ones. It is registered under
    // this, the key the destructor clears it by.
    presets.setRefreshHook (this, [this] { messageThread.run ([this] { refresh(); }); });
    constructionTimer.reset();
}

TempPresetPopup::~TempPresetPopup()
{
    // Members are destroyed in reverse order, so lookAndFeel goes before the viewports that use
    // it; they must drop it first.
    for (auto& viewport : viewports)
        viewport->setLookAndFeel (nullptr);

    presets.clearRefreshHook (this);
}

void TempPresetPopup::refresh()
{
    // The viewports let go of their lists before the lists go.
    for (auto& viewport : viewports)
        viewport->setViewedComponent (nullptr, false);
    lists.clear();
    viewports.clear();
    headers.clear();

    const auto& folders = presets.folders;
    for (size_t i = 0; i < folders.size(); ++i)
    {
        const auto& folder = folders[i];
        // Colours repeat by index: with four fill colours the fifth folder, i = 4, gets the first
        // again.
        auto header = std::make_unique<TempPresetSectionHeader> (folder.name, sectionColours[i % sectionColours.size()],
                                                                  sectionTextColours[i % sectionTextColours.size()], viewGlob);
        header->onClick = [this, i]
        {
            selectedSection = (int) i;
            resized();
        };
        addAndMakeVisible (*header);
        headers.push_back (std::move (header));

        auto viewport = std::make_unique<juce::Viewport> (juce::String());
        viewport->setScrollBarsShown (true, false, false, false);
        viewport->setLookAndFeel (&lookAndFeel);
        addChildComponent (*viewport);

        std::vector<juce::String> names;
        for (const auto& entry : folder.presets)
            names.push_back (entry.name);
        auto list = std::make_unique<PresetListComponent> (std::move (names), viewGlob);
        // The false leaves ownership of the list with the lists vector, which is why refresh must
        // detach it before clearing.
        viewport->setViewedComponent (list.get(), false);

        viewports.push_back (std::move (viewport));
        lists.push_back (std::move (list));
    }

    // Both names are copied into the handler, so a press does not index into the catalogue's
    // folders again.
    for (size_t i = 0; i < lists.size(); ++i)
        for (auto& row : lists[i]->rows)
            row->onClick = [this, folderName = folders[i].name, entryName = row->name]
            { presets.findAndLoad (folderName, entryName, false); };

    resized();
}

void TempPresetPopup::resized()
{
    const int n = (int) headers.size();
    if (n == 0)
        return;

    const auto bounds = getLocalBounds();
    // Space left once every header has its 112: with four folders in a height of 1000 it is 552.
    // If section 1 is selected, its viewport starts at 224 and the last two headers at 776 and
    // 888.
    const int listHeight = bounds.getHeight() - n * headerHeight;
    int y = bounds.getY();
    int remaining = bounds.getHeight();

    for (int i = 0; i < n; ++i)
    {
        // In a popup too short for its headers the later ones shrink: at height 300 four headers
        // get 112, 112, 76 and 0.
        const int h = juce::jmin (headerHeight, juce::jmax (0, remaining));
        headers[(size_t) i]->setBounds (bounds.getX(), y, bounds.getWidth(), h);
        y += h;
        remaining -= h;

        auto& viewport = *viewports[(size_t) i];
        auto& list = *lists[(size_t) i];

        if (i == selectedSection)
        {
            const int viewHeight = juce::jmax (0, juce::jmin (remaining, listHeight));
            viewport.setBounds (bounds.getX(), y, bounds.getWidth(), viewHeight);
            viewport.setVisible (true);
            list.setVisible (true);
            list.setSize (bounds.getWidth(), juce::jmax (0, listHeight));
            y += viewHeight;
            remaining -= viewHeight;
        }
        else
        {
            viewport.setVisible (false);
            list.setVisible (false);
        }
    }

    // Whichever piece ends the popup gets the bottom flag: the last list when its section is open,
    // otherwise the last header. Both flags are rewritten on each layout because the selection may
    // have moved.
    headers.front()->isFirst = true;
    const bool lastSelected = selectedSection == n - 1;
    lists.back()->roundBottom = lastSelected;
    headers.back()->isLast = ! lastSelected;

    for (auto& header : headers)
        header->repaint();
    for (auto& list : lists)
        list->repaint();
}
