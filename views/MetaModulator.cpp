/*
 * Pairs each editor with a tab at the same index and lays both out from one selected index. A tab
 * click stores its index and runs resized, which sets visibility as well as bounds, so a change of
 * selection or of the tab column takes effect there.
 */
#include "views/MetaModulator.h"

#include "views/FormulaEditorWKnobs.h"

MetaModulator::MetaModulator (std::vector<FormulaEditorWKnobs*> editorList, ViewGlob&)
{
    for (auto* editor : editorList)
    {
        if (editor == nullptr)
            continue;

        // Counted in the kept editors, not in the list passed in: with { A, null, B }, B gets
        // index 1, and tabs and editors stay in step.
        const int index = (int) editors.size();
        editors.push_back (editor);
        addAndMakeVisible (*editor);

        auto tab = std::make_unique<ModulatorSourceTab> (editor->modulatorId, editor->name, editor->viewGlob);
        tab->onClick = [this, index]
        {
            selectedIndex = index;
            resized();
        };
        addAndMakeVisible (*tab);
        tabs.push_back (std::move (tab));
    }
}

MetaModulator::~MetaModulator()
{
    // The tabs leave their drop list first; the editors stay with their owner.
    while (! tabs.empty())
        tabs.pop_back();
    for (auto* editor : editors)
        removeChildComponent (editor);
}

void MetaModulator::setShowTabs (bool show)
{
    showTabs = show;
    resized();
}

void MetaModulator::resized()
{
    auto editorArea = getLocalBounds();

    if (showTabs)
    {
        auto column = editorArea.removeFromLeft (juce::jmin (editorArea.getWidth(), tabWidth));
        if (! tabs.empty())
        {
            // Rounded down: 3 tabs in a height of 1000 get 333 each, leaving 1 free at the bottom.
            const int tabHeight = (int) ((float) getHeight() / (float) tabs.size());
            for (auto& tab : tabs)
            {
                tab->setVisible (true);
                tab->setBounds (column.removeFromTop (juce::jmin (column.getHeight(), tabHeight)));
            }
        }
    }
    else
    {
        for (auto& tab : tabs)
            tab->setVisible (false);
    }

    for (size_t i = 0; i < editors.size(); ++i)
        editors[i]->setVisible ((int) i == selectedIndex);

    // Only the shown editor is given bounds; a hidden one gets its own when it is selected.
    if (selectedIndex >= 0 && selectedIndex < (int) editors.size())
        editors[(size_t) selectedIndex]->setBounds (editorArea);
}
