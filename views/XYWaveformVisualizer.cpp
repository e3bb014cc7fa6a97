/*
 * Draws a fading waveform mirrored about a mid-line, writing pixels directly into an image. Each
 * paint first calls advance, which ages and smooths the stored columns and then stamps new signal
 * pairs into them, and then draw, which turns the columns into curves and blends fills and
 * outlines. levels, fastDecays and slowDecays share one column index: the height, a short-lived
 * freshness and a longer one that governs visibility. evaluateCurves has to run before drawFills
 * and drawOutlines, because they read the sample buffers it fills. needsRepaint relies on the
 * settling flag left by the last advance.
 */
#include "views/XYWaveformVisualizer.h"

#include "toolkit/ViewGlob.h"

#include <cmath>
#include <limits>

namespace
{
juce::Colour rgb (int r, int g, int b) { return juce::Colour ((juce::uint8) r, (juce::uint8) g, (juce::uint8) b); }

// The alphas of the colours passed in are replaced: 0.35 for the stroke, 0.2 at the fill's outer
// edges and 0 in the middle, so the tint fades out towards the mid-line.
XYWaveformVisualizer::Theme makeTheme (juce::Colour stroke, juce::Colour edge, juce::Colour middle,
                                       std::vector<juce::Colour> levelColours)
{
    XYWaveformVisualizer::Theme t;
    t.strokeColour = stroke.withAlpha (0.35f);
    t.strokeWidth = 5.0f;
    t.fillEdgeColour = edge.withAlpha (0.2f);
    t.fillMiddleColour = middle.withAlpha (0.0f);
    t.levelColours = std::move (levelColours);
    t.highlightColour = rgb (255, 255, 255);
    return t;
}

// Needed before jlimit, which lets NaN through because both of its comparisons are false for it.
float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }

// Each pixel column is sampled at this many evenly spaced points across its width; the cover of
// a pixel is the mean of the samples' cover, which smooths the edges as a path fill does.
constexpr int samplesPerPixel = 4;

// A cubic Bezier in one dimension: it equals v0 at t = 0 and v3 at t = 1, while v1 and v2 only
// pull it. For example 0, 0, 1, 1 at t = 0.5 gives 0.375 + 0.125 = 0.5.
float cubic (float v0, float v1, float v2, float v3, float t) noexcept
{
    const float s = 1.0f - t;
    return s * s * s * v0 + 3.0f * s * s * t * v1 + 3.0f * s * t * t * v2 + t * t * t * v3;
}

// Derivative of cubic with respect to t, not to x; evaluateCurves divides by the segment width to
// convert it. Evenly spaced values 0, 1, 2, 3 give 3 at every t.
float cubicSlope (float v0, float v1, float v2, float v3, float t) noexcept
{
    const float s = 1.0f - t;
    return 3.0f * (s * s * (v1 - v0) + 2.0f * s * t * (v2 - v1) + t * t * (v3 - v2));
}

// The cover of the rows of one pixel column by the vertical spans [top, bottom] of its samples
// (a span with bottom <= top is empty): paintRow (row, cover 1..255) for every row covered.
template <typename PaintRow>
void coverColumn (const float* top, const float* bottom, int rows, PaintRow&& paintRow)
{
    // lo and hi bound the rows that some sample touches; fullLo and fullHi bound those that all
    // samples cover completely.
    float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
    float fullLo = std::numeric_limits<float>::lowest(), fullHi = std::numeric_limits<float>::max();
    bool allPresent = true;

    for (int i = 0; i < samplesPerPixel; ++i)
    {
        // Written as a negation so that a NaN end also counts as an empty span.
        if (! (bottom[i] > top[i]))
        {
            allPresent = false;
            continue;
        }
        lo = juce::jmin (lo, top[i]);
        hi = juce::jmax (hi, bottom[i]);
        fullLo = juce::jmax (fullLo, top[i]);
        fullHi = juce::jmin (fullHi, bottom[i]);
    }
    if (! (lo < hi))
        return;

    // Clips to the image, since the callbacks write pixels at the row they are given and a tall
    // level can reach past the edge.
    const int first = juce::jmax (0, (int) std::floor (lo));
    const int end = juce::jmin (rows, (int) std::ceil (hi));
    for (int r = first; r < end; ++r)
    {
        const auto row = (float) r;
        int cover = 255;
        // Rows wholly inside every span skip the sum. With four spans from 2.25 to 5, row 2 gets 3
        // * 255 / 4 = 191, and rows 3 and 4 take this shortcut to 255.
        if (! (allPresent && row >= fullLo && row + 1.0f <= fullHi))
        {
            float sum = 0.0f;
            for (int i = 0; i < samplesPerPixel; ++i)
                sum += juce::jmax (0.0f, juce::jmin (bottom[i], row + 1.0f) - juce::jmax (top[i], row));
            cover = juce::jlimit (0, 255, juce::roundToInt (sum * 255.0f / (float) samplesPerPixel));
        }
        if (cover > 0)
            paintRow (r, cover);
    }
}
} // namespace

XYWaveformVisualizer::XYWaveformVisualizer (SignalWR_XY& s, ViewGlob& glob, int type)
    : signal (s), displayType (type), viewGlob (glob)
{
    themes[0] = makeTheme (rgb (253, 111, 201), rgb (231, 72, 189), rgb (196, 120, 211),
                           { rgb (231, 72, 189), rgb (196, 65, 154), rgb (145, 49, 129), rgb (101, 37, 74) });
    themes[1] = makeTheme (rgb (255, 253, 134), rgb (239, 220, 98), rgb (225, 173, 134),
                           { rgb (239, 220, 98), rgb (214, 203, 84), rgb (191, 158, 51), rgb (148, 150, 44) });
    themes[2] = makeTheme (rgb (110, 110, 110), rgb (233, 241, 255), rgb (255, 255, 255),
                           { rgb (94, 203, 240), rgb (110, 113, 209) });
    themes[3] = makeTheme (rgb (143, 251, 137), rgb (124, 235, 101), rgb (187, 220, 137),
                           { rgb (124, 235, 101), rgb (101, 209, 87), rgb (92, 187, 58), rgb (49, 146, 47) });
    themes[4] = makeTheme (rgb (255, 187, 135), rgb (243, 150, 96), rgb (233, 136, 128),
                           { rgb (243, 150, 96), rgb (225, 135, 76), rgb (205, 89, 39), rgb (165, 92, 33) });
    themes[5] = makeTheme (rgb (219, 112, 255), rgb (173, 72, 232), rgb (139, 121, 212),
                           { rgb (173, 72, 232), rgb (155, 65, 196), rgb (101, 49, 145), rgb (88, 38, 102) });
    themes[6] = makeTheme (rgb (255, 112, 253), rgb (232, 72, 211), rgb (210, 121, 212),
                           { rgb (246, 140, 251), rgb (196, 65, 196), rgb (145, 49, 115), rgb (102, 38, 83) });

    // The tints are transparent here because colourFor supplies the whole fill while the override
    // is on.
    overrideTheme.strokeColour = rgb (100, 100, 100).withAlpha (0.35f);
    overrideTheme.strokeWidth = 5.0f;
    overrideTheme.fillEdgeColour = juce::Colours::transparentBlack;
    overrideTheme.fillMiddleColour = juce::Colours::transparentBlack;
    overrideTheme.highlightColour = juce::Colours::transparentBlack;

    lastPaintTime = clock();
    // With zero decays the columns are fully transparent, so no fill shows until a signal pair
    // stamps them.
    levels.assign ((size_t) numBins, 0.0f);
    fastDecays.assign ((size_t) numBins, 0.0f);
    slowDecays.assign ((size_t) numBins, 0.0f);

    viewGlob.addRepaintingComponent (this);
    chooseHalves();

    // The map stores addresses into themes, so those elements must stay where they are. The
    // indexes do not follow the order of these lines: LO_FIZZLY takes theme 4 and HARMO_NICER
    // theme 3.
    themeByMode[FLANGE_WARP] = &themes[0];
    themeByMode[CLEAN_WARP] = &themes[1];
    themeByMode[DEGRADE_WARP] = &themes[2];
    themeByMode[LO_FIZZLY] = &themes[4];
    themeByMode[HARMO_NICER] = &themes[3];
    themeByMode[FILTER_SPAM] = &themes[5];
    themeByMode[FAUXCODER] = &themes[6];

    setInterceptsMouseClicks (false, false);
}

XYWaveformVisualizer::~XYWaveformVisualizer()
{
    viewGlob.removeRepaintingComponent (this);
}

// In both lists true means the upper half; the drawing code uses it to choose the direction in
// which a level moves away from the mid-line.
void XYWaveformVisualizer::chooseHalves()
{
    // Each half stands for a pair of curves drawn over each other; the pair is drawn once in
    // compounded colours (see compounded).
    switch (displayType)
    {
        case bothHalvesFilled:
            filledHalves = { true, false };
            outlinedHalves = { true, false };
            break;
        case lowerHalf:
            filledHalves = { false };
            outlinedHalves = { false };
            break;
        case upperHalf:
            filledHalves = { true };
            outlinedHalves = { true };
            break;
        case bothHalvesOutlined:
            outlinedHalves = { true, false };
            break;
        default:
            break;
    }
}

// The smaller count, so needsRepaint sees pending input only when both sides have some.
int XYWaveformVisualizer::getMinPendingReadSize() const noexcept
{
    return juce::jmin (signal.pendingAudioCount.load(), signal.pendingPhaseCount.load());
}

const XYWaveformVisualizer::Theme& XYWaveformVisualizer::getActiveTheme() const
{
    if (useOverrideTheme)
        return overrideTheme;

    // A mode without an entry falls back to theme 0.
    const auto found = themeByMode.find (viewGlob.currentMode);
    return found != themeByMode.end() ? *found->second : themes[0];
}

juce::Colour XYWaveformVisualizer::colourFor (float a, float b, int k) const
{
    // The three-part constructor makes this opaque, so an overridden fill is solid black however
    // old its columns are.
    if (useOverrideTheme)
        return juce::Colour ((juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0);

    a = juce::jlimit (0.0f, 1.0f, finiteOrZero (a));
    b = juce::jlimit (0.0f, 1.0f, finiteOrZero (b));

    // A fixed pseudo-random grey per column gives the fill a fine grain.
    const double s = std::sin (127.1 * (double) k) * 43758.5453;
    const double f = s - std::floor (s);
    // The arithmetic reduces to f * 255, a grey between black and white that is the same for a
    // column on every paint.
    const auto g = (juce::uint8) (int) (((2.0 * f - 1.0) * 0.5 + 0.5) * 255.0);
    const juce::Colour grey (g, g, g);

    const auto& theme = getActiveTheme();
    const auto& c = theme.levelColours;
    juce::Colour base = grey;
    if (! c.empty())
    {
        const int m = (int) c.size();
        // a is the slow decay, so a fresh column takes the first theme colour and a spent one the
        // last. With four colours and a = 0.5, pos is 1.5, halfway between colours 1 and 2. At a =
        // 0, i and j both land on colour 3.
        const float pos = (1.0f - a) * (float) (m - 1);
        const int i = juce::jlimit (0, m - 1, (int) std::floor (pos));
        const int j = juce::jmin (i + 1, m - 1);
        base = c[(size_t) i].interpolatedWith (c[(size_t) j], pos - (float) i);
    }

    // The order matters. The highlight is mixed in after the cut to 0.65, so at a = b = 1 it lifts
    // the alpha to about 0.79. Multiplying by a comes last, so a spent column vanishes whatever
    // its highlight. The hue drifts slowly along the width: column 300 is turned by 0.05 of the
    // circle.
    return base.interpolatedWith (grey, 0.05f * a)
        .withRotatedHue ((float) std::fmod ((double) k / 6000.0, 1.0))
        .withMultipliedAlpha (0.65f)
        .interpolatedWith (theme.highlightColour, 0.4f * b)
        .withMultipliedAlpha (a);
}

juce::Colour XYWaveformVisualizer::compounded (juce::Colour c)
{
    const auto remaining = 1.0f - c.getFloatAlpha();
    return c.withAlpha (1.0f - remaining * remaining);
}

// Blurs in place, first rightwards and then leftwards, so the spread is not all to one side. Each
// column moves half a percent towards a neighbour that the same pass has already updated. Column 0
// keeps its value throughout. The return value bounds the movement of the counted columns, which
// advance uses to decide whether another paint is worthwhile.
float XYWaveformVisualizer::smooth (std::vector<float>& l)
{
    constexpr float c = 0.005f;
    const int n = (int) l.size();
    float forward = 0.0f, backward = 0.0f;
    // Column 0 is never smoothed, so where the outline meets it the smoothing creeps on for
    // minutes over a few pixels at the edge; that creep is not counted as movement.
    const auto counted = [n] (int i) { return i >= endColumns && i < n - endColumns; };

    for (int i = 1; i < n; ++i)
    {
        const auto before = l[(size_t) i];
        l[(size_t) i] = (1.0f - c) * before + c * l[(size_t) i - 1];
        if (counted (i))
            forward = juce::jmax (forward, std::abs (l[(size_t) i] - before));
    }
    for (int i = n - 2; i >= 1; --i)
    {
        const auto before = l[(size_t) i];
        l[(size_t) i] = (1.0f - c) * before + c * l[(size_t) i + 1];
        if (counted (i))
            backward = juce::jmax (backward, std::abs (l[(size_t) i] - before));
    }

    // No column moved more than both passes' largest moves together.
    return forward + backward;
}

bool XYWaveformVisualizer::needsRepaint()
{
    // Pending input does not matter while frozen, but a picture still fading or smoothing goes on
    // being painted.
    return settling || (! signal.frozen.load() && getMinPendingReadSize() > 0);
}

void XYWaveformVisualizer::advance (float scale)
{
    const double now = clock();
    // A clock that jumps back, or a first paint long after construction, must not turn ages
    // negative or freeze the decay.
    const double elapsed = juce::jlimit (0.0, 10000.0, std::isfinite (now - lastPaintTime) ? now - lastPaintTime : 0.0);
    lastPaintTime = now;
    const double t = elapsed / 1000.0;
    // Decay factors for the time since the last paint. After 0.1 s the fast one is about 0.34 and
    // the slow one about 0.72. As exponentials they multiply up to the same result however the
    // time is split between paints.
    const auto kFast = (float) std::exp (-10.9 * t);
    const auto kSlow = (float) std::exp (-3.22 * t);

    auto& L = levels;
    auto& F = fastDecays;
    auto& S = slowDecays;
    const int n = numBins;

    // Ties smoothing to time, not to the number of paints, by carrying the unfinished fraction
    // over. At 60 steps a second a gap of 25 ms is worth 1.5: one step now and 0.5 kept. The cap
    // drops the backlog after a long pause.
    smoothingDue = juce::jmin (smoothingDue + t * (double) smoothingStepsPerSecond, (double) maxSmoothingStepsPerPaint);
    // A paint a sixtieth of a second after the last must count as one step, not 0.9999.
    const auto steps = (int) (smoothingDue + 1.0e-6);
    smoothingDue = juce::jmax (0.0, smoothingDue - (double) steps);
    float smoothingStep = 0.0f;
    for (int i = 0; i < steps; ++i)
        smoothingStep += smooth (L);

    // Old stamps are aged before new ones are written below; the other way round, fresh stamps
    // would be aged twice.
    for (int k = 0; k < n; ++k)
    {
        F[(size_t) k] *= kFast;
        S[(size_t) k] *= kSlow;
    }

    const bool frozen = signal.frozen.load();
    const auto& pairs = signal.read (juce::jmax (0, readCount));
    const int m = (int) pairs.size();
    for (int j = 0; j < m; ++j)
    {
        const double x = pairs[(size_t) j].first;
        // Position 0 to 1 maps to a column. Limiting x before the multiplication keeps the
        // conversion to int in range, and a NaN or infinite x goes to column 0. An x of exactly 1
        // gives n and is pulled back to the last column.
        const int k = juce::jlimit (0, n - 1, std::isfinite (x) ? (int) std::floor (juce::jlimit (-1.0, 2.0, x) * (double) n) : 0);
        // Spreads the pairs evenly over the elapsed time with the last one newest: four pairs in
        // 20 ms get ages of 15, 10, 5 and 0 ms. If several hit one column, the latest stays.
        const double age = (elapsed - (double) (j + 1) * elapsed / (double) m) / 1000.0;
        L[(size_t) k] = juce::jlimit (0.0f, 4.0f, finiteOrZero ((float) pairs[(size_t) j].second));
        F[(size_t) k] = (float) std::exp (-10.9 * age);
        S[(size_t) k] = (float) std::exp (-3.22 * age);
    }

    // While the host is stopped every paint stamps an empty column 0 afresh: that column
    // draws nothing and does not count as fading.
    float fading = 0.0f;
    for (int k = frozen ? 1 : 0; k < n; ++k)
        fading = juce::jmax (fading, S[(size_t) k]);
    // Converts a change in level to physical pixels. 1.22 is the largest boost evaluateCurves
    // gives an ordinary column, so a height of 200 at scale 2 makes one unit of level 244 pixels.
    const auto pixelsPerLevel = 0.5f * juce::jmax (0.0f, (float) getHeight()) * scale * 1.22f;
    settling = fading > visibleDecay || smoothingStep * pixelsPerLevel > visibleStepPixels;
}

void XYWaveformVisualizer::paint (juce::Graphics& g)
{
    // Returns before advance, so that a component drawn through paintInto does not also age its
    // columns and read the signal here.
    if (ownerDraws)
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Runs before the size checks, so time and input keep moving even when there is nothing to
    // draw on.
    advance (scale);

    const float w = (float) getWidth();
    const float h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    if (! std::isfinite (scale) || scale <= 0.0f)
        return;
    // The canvas is sized in physical pixels: 200 x 100 at scale 1.5 becomes 300 x 150. The upper
    // limit bounds its memory.
    const int columns = juce::roundToInt (w * scale), rows = juce::roundToInt (h * scale);
    if (columns <= 0 || rows <= 0 || columns > 16384 || rows > 16384)
        return;

    if (canvas.getWidth() != columns || canvas.getHeight() != rows)
        canvas = juce::Image (juce::Image::ARGB, columns, rows, true, juce::SoftwareImageType());
    else
        canvas.clear (canvas.getBounds());

    draw (canvas, scale);

    // Combined with the context's own scale this maps the canvas pixel for pixel.
    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (canvas, juce::AffineTransform::scale (1.0f / scale));
}

// Draws over what the target already holds, starting at its top left corner. The target must be
// ARGB, because its pixels are blended through PixelARGB pointers.
void XYWaveformVisualizer::paintInto (juce::Image& target, float scale)
{
    advance (scale);

    if (getWidth() > 0 && getHeight() > 0 && std::isfinite (scale) && scale > 0.0f && target.isValid())
        draw (target, scale);
}

void XYWaveformVisualizer::draw (juce::Image& target, float scale)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const int n = numBins;
    const auto& F = fastDecays;
    const auto& S = slowDecays;

    evaluateCurves (w, scale, target.getWidth());

    const auto& theme = getActiveTheme();

    if (! filledHalves.empty())
    {
        // One colour stop for every fifth column, with the two end columns supplied by the
        // constructor. This gradient carries age and theme along the width, and the next one adds
        // the edge tint over the height.
        juce::ColourGradient along (colourFor (S[0], F[0], 0), 0.0f, h / 2.0f,
                                    colourFor (S[(size_t) n - 1], F[(size_t) n - 1], n - 1), w, h / 2.0f, false);
        for (int k = 5; k < n - 5; k += 5)
            along.addColour ((double) k / (double) n, colourFor (S[(size_t) k], F[(size_t) k], k));

        juce::ColourGradient across (theme.fillEdgeColour, 0.0f, 0.0f, theme.fillEdgeColour, 0.0f, h, false);
        across.addColour (0.5, theme.fillMiddleColour);

        for (auto* gradient : { &along, &across })
            for (int i = 0; i < gradient->getNumColours(); ++i)
                gradient->setColour (i, compounded (gradient->getColour (i)));

        drawFills (target, along, across, scale);
    }

    // Drawn after the fill so that the line lies on top of it.
    drawOutlines (target, compounded (theme.strokeColour), theme.strokeWidth, scale);
}

void XYWaveformVisualizer::evaluateCurves (float w, float scale, int columns)
{
    // The curve of a half: from the first column's point, cubic segments through the columns'
    // points in threes (each third point on the curve, the two between pulling it), 199 of them,
    // so it ends at column 597. A filled half goes on in a straight line to the mid-line at the
    // right edge. The outline's first point rises higher with a fresh column than the fill's.
    const auto& L = levels;
    const auto& F = fastDecays;
    const auto& S = slowDecays;
    // A fresh column stands up to 22 percent higher than its stored level and sinks back as its
    // fast decay runs out. Column 0 uses the stronger starts below: 1.55 times its level for the
    // outline and 1.35 for the fill.
    const auto level = [&] (int k) { return L[(size_t) k] * (1.0f + 0.22f * F[(size_t) k]); };
    const float outlineStart = L[0] * (1.0f + 0.5f * F[0] + 0.05f * S[0]);
    const float fillStart = L[0] * (1.0f + 0.3f * F[0] + 0.05f * S[0]);

    constexpr int segments = (numBins - 1) / 3;
    const float segmentWidth = 3.0f * w / (float) numBins;
    const float curveEnd = (float) segments * segmentWidth;
    const float endLevel = level (3 * segments);

    const auto count = (size_t) columns * (size_t) samplesPerPixel;
    fillLevels.resize (count);
    outlineLevels.resize (count);
    outlineSlopes.resize (count);

    for (size_t i = 0; i < count; ++i)
    {
        // The middle of the sample in component units, not physical pixels: at scale 2 the first
        // is at 0.5 / 8 = 0.0625.
        const float x = ((float) i + 0.5f) / ((float) samplesPerPixel * scale);
        if (x > curveEnd)
        {
            fillLevels[i] = x < w && w > curveEnd ? endLevel * (w - x) / (w - curveEnd) : 0.0f;
            // NaN marks a sample without an outline, and drawOutlines gives it an empty span; the
            // fill does continue here, falling to 0 at the right edge.
            outlineLevels[i] = std::numeric_limits<float>::quiet_NaN();
            outlineSlopes[i] = 0.0f;
            continue;
        }

        // At x = curveEnd the division can give the segment count itself; the limit keeps the last
        // segment, with t = 1.
        const int s = juce::jlimit (0, segments - 1, (int) (x / segmentWidth));
        const float t = juce::jlimit (0.0f, 1.0f, (x - (float) s * segmentWidth) / segmentWidth);
        const float v1 = level (3 * s + 1), v2 = level (3 * s + 2), v3 = level (3 * s + 3);
        const float outlineV0 = s == 0 ? outlineStart : level (3 * s);
        const float fillV0 = s == 0 ? fillStart : level (3 * s);

        outlineLevels[i] = cubic (outlineV0, v1, v2, v3, t);
        outlineSlopes[i] = cubicSlope (outlineV0, v1, v2, v3, t) / segmentWidth;
        fillLevels[i] = cubic (fillV0, v1, v2, v3, t);
    }
}

void XYWaveformVisualizer::drawFills (juce::Image& target, const juce::ColourGradient& along,
                                      const juce::ColourGradient& across, float scale)
{
    const int columns = target.getWidth(), rows = target.getHeight();
    alongColours.malloc ((size_t) columns);
    acrossColours.malloc ((size_t) rows);
    // Makes one colour per pixel column and, below, one per row. The tables use only the stops'
    // proportions, so the gradients' end points in component units need no scaling.
    along.createLookupTable (alongColours, columns);
    across.createLookupTable (acrossColours, rows);

    const float mid = (float) getHeight() * scale * 0.5f;
    juce::Image::BitmapData pixels (target, juce::Image::BitmapData::readWrite);
    float top[samplesPerPixel], bottom[samplesPerPixel];

    for (const bool upper : filledHalves)
        for (int x = 0; x < columns; ++x)
        {
            for (int i = 0; i < samplesPerPixel; ++i)
            {
                const float v = fillLevels[(size_t) (x * samplesPerPixel + i)];
                // Level 1 reaches the edge. With mid = 100 and v = 0.25 the upper half spans 75 to
                // 100 and the lower 100 to 125; the jmin and jmax put either into top and bottom
                // order.
                const float y = upper ? mid - mid * v : mid + mid * v;
                top[i] = juce::jmin (y, mid);
                bottom[i] = juce::jmax (y, mid);
            }

            // The vertical gradient drawn over the horizontal one, as two fills of the area.
            coverColumn (top, bottom, rows, [&] (int r, int cover)
            {
                auto colour = alongColours[x];
                colour.blend (acrossColours[r]);
                reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, r))->blend (colour, (juce::uint32) cover);
            });
        }
}

void XYWaveformVisualizer::drawOutlines (juce::Image& target, juce::Colour colour, float width, float scale)
{
    const int columns = target.getWidth(), rows = target.getHeight();
    const auto pixel = colour.getPixelARGB();
    const float mid = (float) getHeight() * scale * 0.5f;
    const float halfWidth = 0.5f * juce::jmax (0.0f, finiteOrZero (width)) * scale;
    juce::Image::BitmapData pixels (target, juce::Image::BitmapData::readWrite);
    float top[samplesPerPixel], bottom[samplesPerPixel];

    // Samples as far apart as half the line's width bound how far it reaches up or down: at a
    // turn the slopes on either side are steep, but the line goes no further than the turn.
    const auto count = (int) outlineLevels.size();
    // The window in samples: a half width of 2.5 pixels looks 10 samples to either side.
    const int near = juce::jmax (1, (int) std::ceil (halfWidth * (float) samplesPerPixel));
    const auto levelAt = [&] (int index) { return outlineLevels[(size_t) juce::jlimit (0, count - 1, index)]; };

    for (const bool upper : outlinedHalves)
        for (int x = 0; x < columns; ++x)
        {
            for (int i = 0; i < samplesPerPixel; ++i)
            {
                const int index = x * samplesPerPixel + i;
                const float v = outlineLevels[(size_t) index];
                if (! std::isfinite (v))
                {
                    top[i] = bottom[i] = 0.0f;
                    continue;
                }
                float lowest = v, highest = v;
                for (int k = index - near; k <= index + near; ++k)
                {
                    const float other = levelAt (k);
                    if (std::isfinite (other))
                    {
                        lowest = juce::jmin (lowest, other);
                        highest = juce::jmax (highest, other);
                    }
                }
                // A line of slope s crosses a vertical over sqrt (1 + s^2) times its width.
                const float slope = mid * outlineSlopes[(size_t) index] / scale;
                const float reach = halfWidth * std::sqrt (1.0f + slope * slope);
                const float y = upper ? mid - mid * v : mid + mid * v;
                // Room for the line above and below this point. Higher levels lie upwards in the
                // upper half and downwards in the lower one, so the two distances swap.
                const float spreadUp = mid * (upper ? highest - v : v - lowest);
                const float spreadDown = mid * (upper ? v - lowest : highest - v);
                // At a peak of the upper half spreadUp is 0, so the line rises only half its width
                // above the curve, even beside steep flanks. On a flat stretch reach equals
                // halfWidth and is the limit on both sides.
                top[i] = y - juce::jmin (reach, spreadUp + halfWidth);
                bottom[i] = y + juce::jmin (reach, spreadDown + halfWidth);
            }

            coverColumn (top, bottom, rows, [&] (int r, int cover)
            {
                reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, r))->blend (pixel, (juce::uint32) cover);
            });
        }
}
