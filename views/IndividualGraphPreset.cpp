/*
 * Turns a stored shape into a row with a small curve picture and a title-cased name. The first
 * paint or request for points parses the entry's text, repairs the points and resamples them; both
 * lists are kept for later use. Three static box functions split up the row, so its layout follows
 * from width and height alone.
 */
#include "views/IndividualGraphPreset.h"

#include "core/VeskUtils.h"
#include "engine/Formula.h"
#include "toolkit/ViewGlob.h"

namespace
{
constexpr int pictureTop = 36;
constexpr float cornerSize = 16.0f;
constexpr int sampleDensity = 50;
}

IndividualGraphPreset::IndividualGraphPreset (const Preset& shape, ViewGlob& context)
    : viewGlob (context), name (shape.name), entry (shape)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

IndividualGraphPreset::~IndividualGraphPreset() = default;

void IndividualGraphPreset::readCurve() const
{
    if (curveRead)
        return;
    // Set before the read, so an entry that yields nothing is not read again at every paint.
    curveRead = true;
    // A file gone or grown beyond its cap since the listing draws as an empty graph.
    points = pointsFrom (VeskUtils::parseJson (entry.text().value_or (juce::String())));
    sampledPoints = smartSampleFormula (sampleDensity);
}

std::vector<Point> IndividualGraphPreset::pointsFrom (const juce::var& state)
{
    if (! state.getProperty ("points", juce::var()).isArray())
        return {};
    return Formula::repairedPoints (state).value_or (std::vector<Point>());
}

void IndividualGraphPreset::setState (const juce::var& state)
{
    // The entry counts as read from here on; otherwise the first paint would read it later and
    // overwrite the state given here.
    readCurve();
    if (! state.getProperty ("points", juce::var()).isArray())
        return;
    points = pointsFrom (state);
    sampledPoints = smartSampleFormula (sampleDensity);
}

std::vector<Point> IndividualGraphPreset::smartSampleFormula (int density) const
{
    if (points.size() < 2)
        return {};
    return Formula::samplePolyline (points, density);
}

void IndividualGraphPreset::mouseEnter (const juce::MouseEvent&)
{
    isHovered = true;
    repaint();
}

void IndividualGraphPreset::mouseExit (const juce::MouseEvent&)
{
    isHovered = false;
    repaint();
}

void IndividualGraphPreset::mouseDown (const juce::MouseEvent&)
{
    if (onClick != nullptr)
        onClick();
}

// A row of 1246 by 204 gives a picture of 284 by 132 at (116, 36); rows under 400 wide shrink it,
// to no width at 116.
juce::Rectangle<int> IndividualGraphPreset::pictureBox (int width, int height)
{
    width = juce::jmax (0, width);
    const int x = juce::jmin (width, 116);
    return { x, pictureTop, juce::jmin (width - x, 284), juce::jmax (0, height - 2 * pictureTop) };
}

// In a row 1246 wide the picture ends at 400 and the name gets 766 from x = 480. When space is
// short the name shrinks to nothing first, then the gap: at 450 the gap is 50 and the name has no
// width.
juce::Rectangle<int> IndividualGraphPreset::nameBox (int width, int height)
{
    width = juce::jmax (0, width);
    const auto box = pictureBox (width, height);
    const int gap = juce::jmin (width - box.getRight(), 80);
    return { box.getRight() + gap, pictureTop, width - box.getRight() - gap, box.getHeight() };
}

juce::Rectangle<int> IndividualGraphPreset::hoverBox (int width, int height)
{
    return { 96, 9, juce::jmax (0, width - 192), juce::jmax (0, height - 18) };
}

void IndividualGraphPreset::paint (juce::Graphics& g)
{
    readCurve();
    const auto box = pictureBox (getWidth(), getHeight());
    g.setColour (juce::Colour (44, 44, 44));
    g.fillRoundedRectangle (box.toFloat(), cornerSize);

    if (! sampledPoints.empty())
    {
        juce::Path curve;
        // Point y grows upwards and screen y downwards, so y = 1 lands on the top edge of the box.
        curve.startNewSubPath ((float) sampledPoints.front().x, (float) (1.0 - sampledPoints.front().y));
        for (size_t i = 1; i < sampledPoints.size(); ++i)
            curve.lineTo ((float) sampledPoints[i].x, (float) (1.0 - sampledPoints[i].y));

        // The path is scaled before it is stroked, so the line stays 8 thick in both directions
        // instead of being stretched with the box.
        curve.applyTransform (juce::AffineTransform::scale ((float) box.getWidth(), (float) box.getHeight())
                                  .translated ((float) box.getX(), (float) box.getY()));
        g.setColour (juce::Colour (MyAssets::iconColour).withAlpha (0.8f));
        g.strokePath (curve, juce::PathStrokeType (8.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    g.setFont (ViewGlob::getFont (70.0f, ViewGlob::FontStyle::Medium));
    g.setColour (MyAssets::label1());
    g.drawText (VeskUtils::titleCase (name), nameBox (getWidth(), getHeight()), juce::Justification::centredLeft, true);

    // Drawn last, as a faint tint over the picture and the name.
    if (isHovered)
    {
        g.setColour (juce::Colour (MyAssets::iconColour).withAlpha (0.1f));
        g.fillRoundedRectangle (hoverBox (getWidth(), getHeight()).toFloat(), cornerSize);
    }
}
