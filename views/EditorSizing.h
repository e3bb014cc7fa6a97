#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/PersistentState.h"

#include <optional>
#include <utility>

// The window's size rules. Sizes reach the window from the host's saved state, the stored
// resize ratio and the display's height, none of which can be trusted: every size the window
// takes passes through here and comes out inside the limits and at the design's aspect ratio,
// so the view's scale is never 0 or less and never giant.
struct EditorSizing
{
    static constexpr int designWidth = DesignSize::width;
    static constexpr int designHeight = DesignSize::height;
    static constexpr double aspect = (double) designWidth / (double) designHeight;
    // One twelfth of the design, truncated.
    static constexpr int minWidth = designWidth / 12;
    static constexpr int minHeight = designHeight / 12;
    // The settings file keeps the same range.
    static constexpr float minRatio = PersistentState::minResizeRatio;
    static constexpr float maxRatio = PersistentState::maxResizeRatio;
    static_assert (minRatio == (float) minWidth / (float) designWidth);

    int maxWidth = designWidth;
    int maxHeight = designHeight;

    // The limits for a display whose user area is `userAreaHeight` high (none: no display found),
    // leaving 20 for a frame round the window.
    static EditorSizing forDisplay (std::optional<int> userAreaHeight);

    // The limits for a window that may be at most this high and wide (none: no limit beyond the
    // design's size); never below the smallest window.
    static EditorSizing forSpace (std::optional<int> height, std::optional<int> width = std::nullopt);

    // The stored resize ratio made safe: not a number, 0 or less gives the default, anything
    // else is held within [minRatio, maxRatio].
    static float safeRatio (float storedRatio);

    // The ratio a new window opens with: the stored one, unless the display is too short for
    // it, then 80 % of what fits (for this opening only).
    static float openingRatio (float storedRatio, std::optional<int> userAreaHeight);

    // The first size of a window: each side the stored one when it is above 0, otherwise the
    // design's side times the ratio (truncated); then fitted.
    std::pair<int, int> initialSize (float ratio, std::pair<int, int> stored) const;

    // A size inside the limits: a pair within 2 % of the design's aspect ratio and the limits
    // is kept as it is (saved sizes come back exactly), anything else keeps its width as far as
    // the limits allow and takes the height of the design's aspect.
    std::pair<int, int> fit (int width, int height) const;
};
