/*
 * Works out window sizes in two stages: forDisplay and forSpace set the largest width and height,
 * then initialSize and fit bring a wanted size inside them. openingRatio gives a ratio of the kind
 * initialSize takes for a side that has no stored value.
 */
#include "views/EditorSizing.h"

#include <cmath>

EditorSizing EditorSizing::forDisplay (std::optional<int> userAreaHeight)
{
    return forSpace (userAreaHeight.has_value() ? std::optional<int> (*userAreaHeight - 20) : std::nullopt);
}

EditorSizing EditorSizing::forSpace (std::optional<int> height, std::optional<int> width)
{
    EditorSizing sizing;
    if (height.has_value())
        sizing.maxHeight = juce::jlimit (minHeight, designHeight, *height);
    sizing.maxWidth = juce::jlimit (minWidth, designWidth, (int) std::floor (sizing.maxHeight * aspect));
    // A narrow space lowers maxWidth only; maxHeight stays, and fit derives the height from the
    // width.
    if (width.has_value())
        sizing.maxWidth = juce::jlimit (minWidth, sizing.maxWidth, *width);
    return sizing;
}

float EditorSizing::safeRatio (float storedRatio)
{
    return PersistentState::safeResizeRatio ((double) storedRatio);
}

float EditorSizing::openingRatio (float storedRatio, std::optional<int> userAreaHeight)
{
    float r = safeRatio (storedRatio);
    // A user area of 1020 leaves 1000, so the ratio stands for a height of 800.
    if (userAreaHeight.has_value() && (float) (*userAreaHeight - 20) < r * (float) designHeight)
        r = (float) (*userAreaHeight - 20) / (float) designHeight * 0.8f;
    // The clamp comes last because a user area under 20 makes the ratio negative; it then ends at
    // minRatio.
    return juce::jlimit (minRatio, maxRatio, r);
}

std::pair<int, int> EditorSizing::initialSize (float ratio, std::pair<int, int> stored) const
{
    const float r = safeRatio (ratio);
    const int width = stored.first > 0 ? stored.first : (int) ((float) designWidth * r);
    const int height = stored.second > 0 ? stored.second : (int) ((float) designHeight * r);
    return fit (width, height);
}

std::pair<int, int> EditorSizing::fit (int width, int height) const
{
    const bool inside = width >= minWidth && width <= maxWidth && height >= minHeight && height <= maxHeight;
    // Testing inside first keeps a height of 0 out of the division.
    if (inside && std::abs ((double) width / (double) height - aspect) <= 0.02 * aspect)
        return { width, height };

    width = juce::jlimit (minWidth, maxWidth, width);
    height = (int) std::lround (width / aspect);
    if (height > maxHeight || height < minHeight)
    {
        // Here the height leads instead: it is clamped and the width is worked out again from it.
        height = juce::jlimit (minHeight, maxHeight, height);
        width = juce::jlimit (minWidth, maxWidth, (int) std::lround (height * aspect));
    }
    return { width, height };
}
