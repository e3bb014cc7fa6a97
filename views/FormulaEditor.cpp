#include "views/FormulaEditor.h"

#include "core/MPF.h"
#include "core/ModeUtils.h"
#include "toolkit/MyAssets.h"
#include "toolkit/ViewGlob.h"
#include "views/XYWaveformVisualizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const juce::Colour panelTop (52, 54, 59);
const juce::Colour panelBottom (20, 20, 20);
const juce::Colour panelOutline (81, 81, 81);
const juce::Colour playheadColour (89, 89, 89);
const juce::Colour handleOutline (40, 40, 40);

// Beyond this a grid is no longer a grid but a grey wash, and its paint would cost more than
// a frame; no quantisation the interface offers comes near it.
constexpr int maxGridCells = 1024;

float unitOrZero (float v) noexcept
{
    return std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.0f;
}

float glowAt (const std::vector<float>& levels, int index) noexcept
{
    if (levels.empty())
        return 0.0f;
    const auto level = levels[(size_t) juce::jlimit (0, (int) levels.size() - 1, index)];
    return std::isfinite (level) ? juce::jlimit (0.0f, 1.0f, level) : 0.0f;
}
} // namespace

FormulaEditor::FormulaEditor (ViewGlob& glob, Formula& f)
    : LockableComponent (glob), viewGlob (glob), formula (f)
{
    eduTooltipHidden = false;
    eduTooltipAbove = true;

    viewGlob.addRepaintingComponent (this);
    lockToggle.setState (getLockState());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    constructionTimer.reset();
}

FormulaEditor::~FormulaEditor()
{
    // A press still held (the window closed under the pointer) would leave the undo history's
    // gesture open for ever: end it as a release where the pointer was last.
    if (isDragging)
    {
        isDragging = false;
        formula.unclicked (lastGraphPosition.x, lastGraphPosition.y);
    }

    viewGlob.removeRepaintingComponent (this);
}

juce::Rectangle<float> FormulaEditor::getGraphArea() const noexcept
{
    const auto w = (float) getWidth() - 2.0f * margin;
    const auto h = (float) getHeight() - 2.0f * margin;
    if (! (w > 0.0f && h > 0.0f))
        return {};
    return { margin, margin, w, h };
}

bool FormulaEditor::hasUsableGraphArea() const noexcept
{
    return ! getGraphArea().isEmpty();
}

juce::Point<float> FormulaEditor::graphToLocal (double x, double y) const noexcept
{
    const auto w = (double) getWidth() - 2.0 * (double) margin;
    const auto h = (double) getHeight() - 2.0 * (double) margin;
    return { (float) ((double) margin + x * w), (float) ((double) margin + (1.0 - y) * h) };
}

juce::Point<float> FormulaEditor::localToGraph (juce::Point<float> local) const noexcept
{
    const auto w = (float) getWidth() - 2.0f * margin;
    const auto h = (float) getHeight() - 2.0f * margin;
    return { (local.x - margin) / w, 1.0f - (local.y - margin) / h };
}

juce::Rectangle<int> FormulaEditor::backgroundArea() const noexcept
{
    const auto m = (int) margin;
    return { m, m, juce::jmax (0, getWidth() - 2 * m), juce::jmax (0, getHeight() - 2 * m) };
}

void FormulaEditor::addBackgroundComponent (XYWaveformVisualizer* visualizer)
{
    if (visualizer == nullptr)
        return;

    backgroundComponents.push_back (visualizer);
    addAndMakeVisible (visualizer);
    visualizer->setBounds (backgroundArea());
    visualizer->toBack();
    visualizer->setInterceptsMouseClicks (false, false);
    visualizer->setDrawnByOwner (true);
}

void FormulaEditor::resized()
{
    for (auto* visualizer : backgroundComponents)
        visualizer->setBounds (backgroundArea());
}

bool FormulaEditor::isStepMode (const juce::MouseEvent& e) const
{
    return e.mods.isShiftDown() || (stepEditorParameter != nullptr && stepEditorParameter->getValue() >= 0.5f);
}

void FormulaEditor::mouseDown (const juce::MouseEvent& e)
{
    if (! hasUsableGraphArea())
        return;

    lastGraphPosition = localToGraph (e.mouseDownPosition);
    isDragging = true;
    formula.click (lastGraphPosition.x, lastGraphPosition.y, isStepMode (e));
    repaint();
    wakeClock();
}

void FormulaEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! isDragging || ! hasUsableGraphArea())
        return;

    lastGraphPosition = localToGraph (e.position);
    formula.drag (lastGraphPosition.x, lastGraphPosition.y, isStepMode (e));
    repaint();
}

void FormulaEditor::mouseUp (const juce::MouseEvent& e)
{
    if (! isDragging)
        return;

    isDragging = false;
    // The component may have shrunk to nothing since the press: the gesture still ends.
    if (hasUsableGraphArea())
        lastGraphPosition = localToGraph (e.position);
    formula.unclicked (lastGraphPosition.x, lastGraphPosition.y);
}

void FormulaEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! hasUsableGraphArea())
        return;

    const auto p = localToGraph (e.mouseDownPosition);
    formula.doubleClick (p.x, p.y, isStepMode (e));
    repaint();
}

void FormulaEditor::mouseMove (const juce::MouseEvent& e)
{
    if (! hasUsableGraphArea())
        return;

    const auto p = localToGraph (e.position);
    formula.focusAreaMoved (p.x, p.y);
    // The highlight follows at the next tick, which must not wait for the idle pace.
    wakeClock();
}

void FormulaEditor::mouseExit (const juce::MouseEvent&)
{
    if (! isDragging)
        formula.clearFocus();
    wakeClock();
}

void FormulaEditor::wakeClock()
{
    viewGlob.wakeClock();
}

FormulaEditor::Shown FormulaEditor::currentlyShown() const
{
    Shown shown;
    shown.curve = formula.getPointsSnapshot();
    if (formula.skewMPF != nullptr)
        shown.skew = formula.skewMPF->getStaticValueScaled();
    if (formula.amountMPF != nullptr)
        shown.amount = formula.amountMPF->getStaticValueScaled();
    shown.phase = playbackPhase();
    shown.cells = gridCellCount (formula.gridMPF);
    formula.getHighlightedPointInfo (shown.highlighted, shown.highlightIndex, shown.tension);
    shown.mode = viewGlob.currentMode;
    shown.size = getLocalBounds();
    return shown;
}

bool FormulaEditor::glowIsVisible() const noexcept
{
    for (const auto* levels : { &formula.columnGlow, &formula.rowGlow })
        for (auto level : *levels)
            if (level > visibleGlow)
                return true;
    return false;
}

bool FormulaEditor::trailIsSettled() const noexcept
{
    if (backgroundComponents.empty())
        return true;
    const auto phase = playbackPhase();
    return std::all_of (phaseTrail.begin(), phaseTrail.end(), [phase] (float p) { return p == phase; });
}

bool FormulaEditor::needsRepaint()
{
    // The glow fades by the time between paints, so skipped paints change nothing but how often
    // its fading is drawn.
    if (! lastShown.has_value() || glowIsVisible())
    {
        playbackOnlyChange = false;
        return true;
    }

    const auto shown = currentlyShown();
    auto samePlace = *lastShown;
    samePlace.phase = shown.phase;
    playbackOnlyChange = samePlace == shown;
    return ! trailIsSettled() || *lastShown != shown;
}

void FormulaEditor::setLockState (bool locked)
{
    formula.isLocked = locked;
}

bool FormulaEditor::getLockState()
{
    return formula.isLocked;
}

juce::String FormulaEditor::getEduTooltipTitle()
{
    return "Time Warp Graph";
}

juce::String FormulaEditor::getEduTooltipDescription()
{
    return "Sequence manipulations of time by creating shapes on the graph input panel. Double click to create a new "
           "breakpoint and drag to reposition it. Click and drag the midpoint to create curves or hold shift to enter "
           "successive steps.";
}

juce::String FormulaEditor::getEduTooltipNote()
{
    return {};
}

int FormulaEditor::gridCellCount (const MPF* quantisation)
{
    if (quantisation == nullptr)
        return 16;

    const auto value = quantisation->getStaticValueScaled();
    if (! std::isfinite (value))
        return 16;

    // std::round: halves away from zero.
    const auto rounded = std::round ((double) value);
    if (rounded <= 0.0)
        return 16;
    return (int) std::min (rounded, (double) maxGridCells);
}

float FormulaEditor::playbackPhase() const noexcept
{
    if (backgroundComponents.empty())
        return 0.0f;
    return unitOrZero (backgroundComponents.front()->signal.lastPhase.load());
}

juce::Rectangle<int> FormulaEditor::getOpaqueArea() const noexcept
{
    // Inside the rounded corners, and a unit more for the edge's antialiasing.
    const auto inner = getGraphArea().reduced (juce::jmax (0.0f, cornerSize) + 1.0f);
    if (inner.isEmpty())
        return {};

    return juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (inner.getX()), (int) std::ceil (inner.getY()),
                                                     (int) std::floor (inner.getRight()), (int) std::floor (inner.getBottom()));
}

void FormulaEditor::paint (juce::Graphics& g)
{
    const auto area = getGraphArea();
    if (area.isEmpty())
        return;

    // The glow fades with the time between paints, whether or not the panel is drawn again.
    formula.updateTimeDecays (clock());
    syncReadCounts();

    if (paintPictures (g, g.getInternalContext().getPhysicalPixelScaleFactor()))
        return;

    // No picture can be made at this scale: the panel is drawn straight, and the displays only
    // take their samples, as a display too large to draw does.
    paintPanel (g, area);
    juce::Image none;
    for (auto* visualizer : backgroundComponents)
        if (visualizer->isVisible())
            visualizer->paintInto (none, 0.0f);
}

void FormulaEditor::syncReadCounts()
{
    // The displays behind one graph take the same number of values on every frame, so the dry
    // and wet pictures stay in step.
    if (backgroundComponents.empty())
        return;

    int count = backgroundComponents.front()->getMinPendingReadSize();
    for (auto* visualizer : backgroundComponents)
        count = juce::jmin (count, visualizer->getMinPendingReadSize());
    for (auto* visualizer : backgroundComponents)
        visualizer->readCount = count;
}

void FormulaEditor::paintPanel (juce::Graphics& g, const juce::Rectangle<float>& area)
{
    juce::Path panel;
    panel.addRoundedRectangle (area, cornerSize);

    g.setGradientFill (juce::ColourGradient (panelTop, 0.0f, 0.0f, panelBottom, 0.0f, (float) getHeight(), false));
    g.fillPath (panel);
    g.setColour (panelOutline);
    g.strokePath (panel, juce::PathStrokeType (3.0f));

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (panel);
    paintGrid (g, area);
    if (! hideGuideLines)
        paintGuideLines (g);
}

bool FormulaEditor::paintPictures (juce::Graphics& g, float scale)
{
    if (! std::isfinite (scale) || scale <= 0.0f)
        return false;

    const juce::Rectangle<int> pixels (juce::roundToInt ((float) getWidth() * scale), juce::roundToInt ((float) getHeight() * scale));
    if (pixels.isEmpty() || pixels.getWidth() > 16384 || pixels.getHeight() > 16384)
        return false;

    PanelKey key { pixels, scale, margin, cornerSize, gridCellCount (formula.gridMPF), ! hideGuideLines,
                   formula.columnGlow, formula.rowGlow };
    if (! (key == panelKey) || ! panelPicture.isValid())
    {
        if (panelPicture.getBounds() != pixels)
            panelPicture = juce::Image (juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true, juce::SoftwareImageType());
        else
            panelPicture.clear (pixels);

        juce::Graphics panel (panelPicture);
        panel.addTransform (juce::AffineTransform::scale (scale));
        paintPanel (panel, getGraphArea());
        panelKey = std::move (key);
    }

    const juce::Image* picture = &panelPicture;

    // Back to front, as the displays lie; a repaint that does not reach them leaves them be.
    std::vector<XYWaveformVisualizer*> shown;
    juce::Rectangle<int> reach;
    for (auto* child : getChildren())
        for (auto* visualizer : backgroundComponents)
            if (child == visualizer && visualizer->isVisible())
            {
                shown.push_back (visualizer);
                reach = reach.getUnion (visualizer->getBounds());
            }

    if (! shown.empty() && g.getClipBounds().intersects (reach))
    {
        if (displaysPicture.getBounds() != pixels)
            displaysPicture = juce::Image (juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), false, juce::SoftwareImageType());

        {
            const juce::Image::BitmapData from (panelPicture, juce::Image::BitmapData::readOnly);
            juce::Image::BitmapData to (displaysPicture, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < pixels.getHeight(); ++y)
                std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) (pixels.getWidth() * from.pixelStride));
        }

        for (auto* visualizer : shown)
        {
            const auto b = visualizer->getBounds().toFloat() * scale;
            const auto target = juce::Rectangle<int> (juce::roundToInt (b.getX()), juce::roundToInt (b.getY()),
                                                      juce::roundToInt (b.getWidth()), juce::roundToInt (b.getHeight()))
                                    .getIntersection (pixels);
            auto area = target.isEmpty() ? juce::Image() : displaysPicture.getClippedImage (target);
            visualizer->paintInto (area, scale);
        }
        picture = &displaysPicture;
    }

    // Combined with the context's own scale this is a whole-pixel move: the picture is blitted.
    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (*picture, juce::AffineTransform::scale (1.0f / scale));
    return true;
}

void FormulaEditor::paintGrid (juce::Graphics& g, const juce::Rectangle<float>& area)
{
    const int n = gridCellCount (formula.gridMPF);
    const bool triplet = n % 3 == 0;
    const int levels = triplet ? (int) (std::log2 ((double) (n / 3)) + 1.0) : (int) std::log2 ((double) n);

    const auto grey = juce::Colours::grey;
    constexpr float lineWidth = 10.0f;

    for (int p = 0; p < levels; ++p)
    {
        const bool lastTripletLevel = triplet && p == levels - 1;
        const int cells = lastTripletLevel ? (int) (std::pow (2.0, p + 1) * 1.5) : (1 << (p + 1));
        const double base = std::pow (2.0, -(p + 1));

        for (int i = 1; i < cells; ++i)
        {
            // Each line once, at the coarsest level it belongs to.
            const bool drawn = p == 0 || (lastTripletLevel ? i % 3 != 0 : i % 2 == 1);
            if (! drawn)
                continue;

            const double t = (double) i / (double) cells;
            const int k = (int) std::round (t * (double) n);

            const auto columnAlpha = (float) std::pow (base, 1.0 - 0.33 * (double) glowAt (formula.columnGlow, k));
            const auto rowAlpha = (float) std::pow (base, 1.0 - 0.33 * (double) glowAt (formula.rowGlow, k));

            const auto at = graphToLocal (t, t);
            g.setColour (grey.withAlpha (columnAlpha));
            g.fillRect (juce::Rectangle<float> (at.x - lineWidth * 0.5f, area.getY(), lineWidth, area.getHeight()));
            g.setColour (grey.withAlpha (rowAlpha));
            g.fillRect (juce::Rectangle<float> (area.getX(), at.y - lineWidth * 0.5f, area.getWidth(), lineWidth));
        }
    }
}

void FormulaEditor::paintGuideLines (juce::Graphics& g)
{
    // The dashes depend on the size only: made once per size rather than on every paint. Each
    // line is dashed on its own: JUCE's dashing carries a dash that is "on" across the start of a
    // new sub-path as a line back to it, which would retrace the first line solid.
    if (dashedGuidesSize != getLocalBounds())
    {
        const float dashes[] = { 50.0f, 50.0f };
        const juce::PathStrokeType stroke (10.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded);
        const juce::Point<double> ends[] = { { 1.0, 0.0 }, { 1.0, 0.5 } };

        for (size_t i = 0; i < dashedGuides.size(); ++i)
        {
            juce::Path line;
            line.startNewSubPath (graphToLocal (0.0, 1.0));
            line.lineTo (graphToLocal (ends[i].x, ends[i].y));
            dashedGuides[i].clear();
            stroke.createDashedStroke (dashedGuides[i], line, dashes, 2);
        }
        dashedGuidesSize = getLocalBounds();
    }

    g.setColour (juce::Colours::grey.withAlpha (0.3f));
    for (const auto& dashed : dashedGuides)
        g.fillPath (dashed);
}

juce::Path FormulaEditor::pathThrough (const std::vector<Point>& samples) const
{
    juce::Path path;
    bool started = false;
    for (const auto& s : samples)
    {
        if (! std::isfinite (s.x) || ! std::isfinite (s.y))
            continue;
        const auto at = graphToLocal (s.x, s.y);
        if (! started)
            path.startNewSubPath (at);
        else
            path.lineTo (at);
        started = true;
    }
    return path;
}

void FormulaEditor::advanceTrail()
{
    // One position per sixtieth of a second gone by: the trail spans the same stretch of
    // playback at any pace of paints. A paint sooner than that moves its newest position only.
    const double now = clock();
    const double elapsed = juce::jlimit (0.0, 1000.0, std::isfinite (now - lastTrailTime) ? now - lastTrailTime : 0.0);
    lastTrailTime = now;
    trailDue = juce::jmin (trailDue + elapsed * (double) trailPositionsPerSecond / 1000.0, (double) phaseTrail.size());
    // A paint a sixtieth of a second after the last must count as one step, not 0.9999.
    const auto steps = (int) (trailDue + 1.0e-6);
    trailDue = juce::jmax (0.0, trailDue - (double) steps);

    // The positions between the last paint's and this one's are where playback went meanwhile,
    // on across the end of the pattern; a jump further than half the pattern is not filled in.
    const auto phase = playbackPhase();
    const auto previous = phaseTrail.front();
    auto moved = phase - previous;
    if (moved < 0.0f)
        moved += 1.0f;
    const bool continuous = moved <= 0.5f;

    for (int i = 1; i <= steps; ++i)
    {
        auto position = continuous ? previous + moved * (float) i / (float) steps : phase;
        if (position >= 1.0f)
            position -= 1.0f;
        phaseTrail.pop_back();
        phaseTrail.insert (phaseTrail.begin(), position);
    }
    phaseTrail.front() = phase;
}

std::optional<juce::ColourGradient> FormulaEditor::makeTrailGradient (juce::Colour trail, float oldest, float newest, float width)
{
    if (! (width > 0.0f) || ! std::isfinite (width))
        return std::nullopt;

    oldest = unitOrZero (oldest);
    newest = unitOrZero (newest);

    const auto clear = trail.withAlpha (0.0f);
    const auto full = trail.withAlpha (1.0f);
    auto ends = clear;

    // Past the right edge the trail goes on from the left: both ends take the colour the trail
    // has where it crosses, so it runs on without a seam. An oldest of exactly 1 with a newest of
    // exactly 0 spans nothing (0 / 0) and is drawn as a trail that does not wrap.
    const auto span = newest + 1.0f - oldest;
    if (oldest > newest && span > 0.0f)
        ends = clear.interpolatedWith (full, juce::jlimit (0.0f, 1.0f, (1.0f - oldest) / span));

    juce::ColourGradient gradient (ends, 0.0f, 0.0f, ends, width, 0.0f, false);
    gradient.addColour (oldest, clear);
    gradient.addColour (newest, full);
    gradient.addColour (newest, clear);
    return gradient;
}

void FormulaEditor::paintHandle (juce::Graphics& g, const Point& p, bool primary, bool highlighted, juce::Colour glow)
{
    if (! std::isfinite (p.x) || ! std::isfinite (p.y))
        return;

    const auto centre = graphToLocal (p.x, p.y);

    if (highlighted)
    {
        for (int ring = 0; ring < 5; ++ring)
        {
            const auto radius = 30.0f * std::pow (3.0f, (float) ring / 5.0f);
            g.setColour (glow.withAlpha (0.2f * std::exp (-(float) ring / 2.0f)));
            g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
        }
    }

    const auto curve = MyAssets::graphStroke();
    if (primary)
    {
        const auto circle = juce::Rectangle<float> (38.0f, 38.0f).withCentre (centre);
        g.setColour (curve);
        g.fillEllipse (circle);
        g.setColour (handleOutline);
        g.drawEllipse (circle, 3.0f);
    }
    else
    {
        g.setColour (curve);
        g.drawEllipse (juce::Rectangle<float> (28.0f, 28.0f).withCentre (centre), 5.0f);
    }
}

void FormulaEditor::paintOverChildren (juce::Graphics& g)
{
    if (! hasUsableGraphArea())
        return;

    const auto width = (float) getWidth();
    const auto graphWidth = width - 2.0f * margin;
    const bool withDisplays = ! backgroundComponents.empty();

    if (withDisplays && getHeight() > 200)
    {
        g.setColour (playheadColour.withAlpha (0.25f));
        g.fillRoundedRectangle (margin + playbackPhase() * graphWidth, 100.0f, 10.0f, (float) getHeight() - 200.0f, 20.0f);
    }

    // Only a paint of the whole editor leaves all of it showing the same thing. One of a part
    // of it (a help box or a popup closing over the graph) leaves the rest as it was: it must
    // not mark what it drew as shown, or the clock would never repaint the rest.
    if (g.getClipBounds().contains (getLocalBounds()))
        lastShown = currentlyShown();

    // One snapshot for the whole paint: samples and handles describe the same curve.
    const auto snapshot = formula.getPointsSnapshot();
    static const std::vector<Point> none;
    const auto& points = snapshot != nullptr ? *snapshot : none;

    const juce::PathStrokeType curveStroke (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

    juce::Path skewed;
    if (formula.hasSkewControl())
    {
        skewed = pathThrough (formula.smartSampleFormula (points, 400, true));
        g.setColour (juce::Colours::grey.withAlpha (0.5f));
        g.strokePath (skewed, curveStroke);
    }

    g.setColour (MyAssets::graphStroke());
    g.strokePath (pathThrough (formula.smartSampleFormula (points, 400, false)), curveStroke);

    const auto glow = ModeUtils::colourOf (viewGlob.currentMode);

    if (withDisplays)
    {
        advanceTrail();

        const auto trail = glow.withMultipliedSaturation (0.7f).withMultipliedBrightness (0.75f).withMultipliedLightness (0.8f);
        if (auto gradient = makeTrailGradient (trail, phaseTrail.back(), phaseTrail.front(), width); gradient && ! skewed.isEmpty())
        {
            g.setGradientFill (*gradient);
            g.strokePath (skewed, juce::PathStrokeType (15.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
    }

    bool highlighted = false;
    int index = 0;
    bool isTension = false;
    formula.getHighlightedPointInfo (highlighted, index, isTension);
    if (! highlighted)
        index = -1;

    for (size_t j = 0; j < points.size(); ++j)
        paintHandle (g, points[j], true, (int) j == index && ! isTension, glow);

    const auto handles = Formula::tensionPointsOf (points);
    for (size_t k = 0; k < handles.size(); ++k)
        paintHandle (g, handles[k], false, isTension && (int) k + 1 == index, glow);
}
