#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "preset_library/PresetTypes.h"
#include "preset_library/browser/ViewportLookAndFeel.h"

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <vector>

namespace plain_preset_manager::gui::presets
{
class PresetCell;

// A vertical list of fixed-height rows in a viewport with a thin dark scroll bar. With sticky
// headers, the pack header row of the pack being scrolled through stays pinned to the top,
// pushed up by the next header as that one arrives.
// A row is a live child component only while the list is shown and the row is within a page of
// the view (the pinned header too): a library of any size costs a few pages of rows, and a
// hidden list none at all. The others are kept as the recipe that builds them.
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

    // Adds a row, built from the arguments when it comes near the view; they must outlive the
    // row (the library's entries live until the rebuild that follows every rescan). The caller
    // sizes the content and lays the rows out once all rows are added.
    template <typename Row, typename... Args>
    void addRow (Args&... args)
    {
        constexpr bool header = std::is_same_v<Row, PresetCell>
                                && (std::is_same_v<std::remove_cv_t<Args>, plain_preset_manager::presets::PackInfo> || ...);
        sources.push_back ({ [arguments = std::tuple<Args&...> (args...)]
                             {
                                 return std::apply ([] (Args&... a) -> std::unique_ptr<juce::Component> { return std::make_unique<Row> (a...); },
                                                    arguments);
                             },
                             header });
        rows.emplace_back();
    }

    // Deletes every row, last first, and forgets the pinned header.
    void clearRows();
    // Deletes the rows built so far; they are built again when the list is shown.
    void releaseRows();
    // Content as wide as the list less the scroll bar's room, as tall as the rows or the view;
    // the scroll position stays as far as the new height allows.
    void sizeContentToRows();
    void applyRowBounds();
    void scrollToPresetRow (int row);

    void resized() override;
    void visibleAreaChanged (const juce::Rectangle<int>& area) override;

    // One slot per row, in order; null for a row that is not built now.
    const std::vector<std::unique_ptr<juce::Component>>& getRows() const noexcept { return rows; }
    int getNumRows() const noexcept { return (int) sources.size(); }
    bool isHeaderAt (int row) const noexcept { return row >= 0 && row < getNumRows() && sources[(size_t) row].header; }
    // How many rows were built since the list was made: the work a library's size may cost.
    int getNumRowsBuilt() const noexcept { return rowsBuilt; }
    int getNumRowsAlive() const noexcept;
    juce::Component* getStuckHeader() const noexcept { return stuckHeader; }
    Content& getContent() noexcept { return content; }

    // True for a pack header row of the preset list.
    static bool isHeaderRow (const juce::Component* row);

    Content content { this };
    const int rowHeight;
    const bool stickyHeaders;

private:
    struct Source
    {
        std::function<std::unique_ptr<juce::Component>()> build;
        bool header = false;
    };

    juce::Component* stuckHeader = nullptr;
    std::vector<Source> sources;
    std::vector<std::unique_ptr<juce::Component>> rows;
    int rowsBuilt = 0;
    bool laying = false;
    ViewportLookAndFeel scrollLookAndFeel;

    bool isShownOnScreen() const;
    juce::Component* rowAt (int row);
};
}
