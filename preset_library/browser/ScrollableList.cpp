#include "preset_library/browser/ScrollableList.h"

#include "preset_library/browser/PresetCell.h"

namespace plain_preset_manager::gui::presets
{
void ScrollableList::Content::resized()
{
    if (owner != nullptr)
        owner->applyRowBounds();
}

ScrollableList::ScrollableList (int height, bool sticky)
    : juce::Viewport (juce::String()), rowHeight (height), stickyHeaders (sticky)
{
    setViewedComponent (&content, false);
    setScrollBarsShown (true, false, false, false);
    setScrollBarThickness (12);
    setLookAndFeel (&scrollLookAndFeel);
}

ScrollableList::~ScrollableList()
{
    setLookAndFeel (nullptr);
    content.owner = nullptr;
    stuckHeader = nullptr;
    while (! rows.empty())
        rows.pop_back();
    setViewedComponent (nullptr, false);
}

bool ScrollableList::isHeaderRow (const juce::Component* row)
{
    const auto* cell = dynamic_cast<const PresetCell*> (row);
    return cell != nullptr && cell->isPackHeader();
}

void ScrollableList::clearRows()
{
    stuckHeader = nullptr;
    while (! rows.empty())
        rows.pop_back();
    content.removeAllChildren();
}

void ScrollableList::sizeContentToRows()
{
    // Resized where it stands, then scrolled back: rebuilding the rows after a rescan must not
    // throw the list back to its top (the viewport keeps the position within the new height).
    const auto position = getViewPosition();
    const int w = getWidth() >= 19 ? getWidth() - 18 : 0;
    content.setSize (w, juce::jmax (getHeight(), (int) rows.size() * rowHeight));
    setViewPosition (position);
    applyRowBounds();
}

void ScrollableList::resized()
{
    juce::Viewport::resized();
    sizeContentToRows();
}

void ScrollableList::visibleAreaChanged (const juce::Rectangle<int>& area)
{
    juce::Viewport::visibleAreaChanged (area);
    applyRowBounds();
}

void ScrollableList::applyRowBounds()
{
    const int w = content.getWidth();
    if (w <= 0)
        return;

    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, (int) i * rowHeight, w, rowHeight);

    stuckHeader = nullptr;
    if (! stickyHeaders || rows.empty())
        return;

    const int v = getViewPositionY();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        auto* row = rows[i].get();
        if (! isHeaderRow (row))
            continue;
        const int y = (int) i * rowHeight;
        if (y <= v)
        {
            stuckHeader = row;
            continue;
        }
        if (stuckHeader != nullptr && y < v + rowHeight)
        {
            stuckHeader->toFront (false);
            stuckHeader->setBounds (0, y - rowHeight, w, rowHeight);
            return;
        }
        break;
    }

    if (stuckHeader != nullptr)
    {
        stuckHeader->toFront (false);
        stuckHeader->setBounds (0, v, w, rowHeight);
    }
}

void ScrollableList::scrollToPresetRow (int row)
{
    if (row < 0)
        return;

    const int h = rowHeight;
    const int y = getViewPositionY();
    const int top = row * h;
    const int visibleHeight = getMaximumVisibleHeight();
    if (top >= y + (stickyHeaders ? h : 0) && top + h <= y + visibleHeight)
        return;

    int target = top;
    if (stickyHeaders)
    {
        const bool exists = row < (int) rows.size();
        const auto* component = exists ? rows[(size_t) row].get() : nullptr;
        if (exists && (component == nullptr || ! isHeaderRow (component)))
            target = juce::jmax (0, top - h);
    }
    setViewPosition (getViewPositionX(), target);
    applyRowBounds();
}
}
