#include "preset_library/browser/ScrollableList.h"

#include "preset_library/browser/PresetCell.h"

#include <algorithm>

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
    sources.clear();
    content.removeAllChildren();
}

void ScrollableList::releaseRows()
{
    stuckHeader = nullptr;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        it->reset();
}

int ScrollableList::getNumRowsAlive() const noexcept
{
    return (int) std::count_if (rows.begin(), rows.end(), [] (const auto& row) { return row != nullptr; });
}

void ScrollableList::sizeContentToRows()
{
    // Resized where it stands, then scrolled back: rebuilding the rows after a rescan must not
    // throw the list back to its top (the viewport keeps the position within the new height).
    const auto position = getViewPosition();
    const int w = getWidth() >= 19 ? getWidth() - 18 : 0;
    content.setSize (w, juce::jmax (getHeight(), getNumRows() * rowHeight));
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

bool ScrollableList::isShownOnScreen() const
{
    // Visible all the way up; a window need not exist (a list inside a hidden panel is not shown).
    for (const auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return true;
}

juce::Component* ScrollableList::rowAt (int row)
{
    auto& slot = rows[(size_t) row];
    if (slot == nullptr)
    {
        slot = sources[(size_t) row].build();
        ++rowsBuilt;
        content.addAndMakeVisible (*slot);
    }
    return slot.get();
}

void ScrollableList::applyRowBounds()
{
    // Building a row may resize and so lay out again; once is enough.
    if (laying)
        return;
    const juce::ScopedValueSetter<bool> once (laying, true);

    stuckHeader = nullptr;
    const int w = content.getWidth();
    const int n = getNumRows();
    if (w <= 0 || n == 0 || ! isShownOnScreen())
    {
        releaseRows();
        return;
    }

    // The rows of the view and of a page either side of it.
    const int v = getViewPositionY();
    const int page = juce::jmax (1, getMaximumVisibleHeight() / rowHeight + 1);
    const int first = juce::jmax (0, v / rowHeight - page);
    const int last = juce::jmin (n - 1, (v + getMaximumVisibleHeight()) / rowHeight + page);

    // The header of the pack scrolled through: the last header at or above the view's top.
    int pinned = -1;
    if (stickyHeaders)
        for (int i = juce::jmin (n - 1, v / rowHeight); i >= 0 && pinned < 0; --i)
            if (sources[(size_t) i].header)
                pinned = i;

    for (int i = n - 1; i >= 0; --i)
        if ((i < first || i > last) && i != pinned)
            rows[(size_t) i].reset();
    for (int i = first; i <= last; ++i)
        rowAt (i)->setBounds (0, i * rowHeight, w, rowHeight);

    if (pinned < 0)
        return;
    stuckHeader = rowAt (pinned);
    stuckHeader->toFront (false);

    // The next pack's header entering the top row pushes the pinned one up.
    const int next = v / rowHeight + 1;
    if (next < n && sources[(size_t) next].header && next * rowHeight < v + rowHeight)
        stuckHeader->setBounds (0, next * rowHeight - rowHeight, w, rowHeight);
    else
        stuckHeader->setBounds (0, v, w, rowHeight);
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
    if (stickyHeaders && row < getNumRows() && ! isHeaderAt (row))
        target = juce::jmax (0, top - h);
    setViewPosition (getViewPositionX(), target);
    applyRowBounds();
}
}
