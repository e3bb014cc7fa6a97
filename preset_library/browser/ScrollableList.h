#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "preset_library/browser/ViewportLookAndFeel.h"

#include <memory>
#include <vector>

namespace plain_preset_manager::gui::presets
{
// A vertical list of fixed-height rows, each a live child component, in a viewport with a thin
// dark scroll bar. With sticky headers, the pack header row of the pack being scrolled through
// stays pinned to the top, pushed up by the next header as that one arrives.
class ScrollableList : public juce::Viewport
{
public:
    class Content : public juce::Component
    {
    public:
        explicit Content (ScrollableList* list) : owner (list) {}
        void resized() override;
        ScrollableList* owner = nullptr;
    };

    ScrollableList (int rowHeight, bool stickyHeaders);
    ~ScrollableList() override;

    // Adds a row; the caller sizes the content and lays the rows out once all rows are added.
    template <typename Row, typename... Args>
    Row& addRow (Args&&... args)
    {
        auto row = std::make_unique<Row> (std::forward<Args> (args)...);
        auto& added = *row;
        content.addAndMakeVisible (added);
        rows.push_back (std::move (row));
        return added;
    }

    // Deletes every row, last first, and forgets the pinned header.
    void clearRows();
    // Content as wide as the list less the scroll bar's room, as tall as the rows or the view;
    // the scroll position stays as far as the new height allows.
    void sizeContentToRows();
    void applyRowBounds();
    void scrollToPresetRow (int row);

    void resized() override;
    void visibleAreaChanged (const juce::Rectangle<int>& area) override;

    const std::vector<std::unique_ptr<juce::Component>>& getRows() const noexcept { return rows; }
    juce::Component* getStuckHeader() const noexcept { return stuckHeader; }
    Content& getContent() noexcept { return content; }

    // True for a pack header row of the preset list.
    static bool isHeaderRow (const juce::Component* row);

    Content content { this };
    const int rowHeight;
    const bool stickyHeaders;

private:
    juce::Component* stuckHeader = nullptr;
    std::vector<std::unique_ptr<juce::Component>> rows;
    ViewportLookAndFeel scrollLookAndFeel;
};
}
