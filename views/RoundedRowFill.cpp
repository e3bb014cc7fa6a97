/*
 * Fills a row with the colour already set on g, as a plain rectangle or as a path with two rounded
 * corners. isFirst is tested before isLast, so a row that is both gets the first row's shape.
 */
#include "views/RoundedRowFill.h"

void RoundedRowFill::fill (juce::Graphics& g, juce::Rectangle<int> bounds, bool isFirst, bool isLast)
{
    const auto x = (float) bounds.getX(), y = (float) bounds.getY();
    const auto w = (float) bounds.getWidth(), h = (float) bounds.getHeight();

    if (isFirst)
    {
        // One unit beyond every edge, so no background seam shows at the scaled edges.
        const float left = x - 1.0f, top = y - 1.0f;
        const float right = left + juce::jmax (0.0f, w + 2.0f), bottom = top + juce::jmax (0.0f, h + 2.0f);
        juce::Path p;
        // Starts and ends at the bottom corners: only the joints inside the open path are rounded,
        // so closing it before the rounding would round the bottom too.
        p.startNewSubPath (left, bottom);
        p.lineTo (left, top);
        p.lineTo (right, top);
        p.lineTo (right, bottom);
        auto rounded = p.createPathWithRoundedCorners (cornerSize);
        rounded.closeSubPath();
        g.fillPath (rounded);
    }
    else if (isLast)
    {
        juce::Path p;
        // Here the open side is the top, which keeps both upper corners square.
        p.startNewSubPath (x + w, y);
        p.lineTo (x + w, y + h);
        p.lineTo (x, y + h);
        p.lineTo (x, y);
        auto rounded = p.createPathWithRoundedCorners (cornerSize);
        rounded.closeSubPath();
        g.fillPath (rounded);
    }
    else
    {
        g.fillRect (bounds);
    }
}
