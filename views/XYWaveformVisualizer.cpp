#include "views/XYWaveformVisualizer.h"

#include "toolkit/ViewGlob.h"

#include <cmath>

namespace
{
juce::Colour rgb (int r, int g, int b) { return juce::Colour ((juce::uint8) r, (juce::uint8) g, (juce::uint8) b); }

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

float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }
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

    overrideTheme.strokeColour = rgb (100, 100, 100).withAlpha (0.35f);
    overrideTheme.strokeWidth = 5.0f;
    overrideTheme.fillEdgeColour = juce::Colours::transparentBlack;
    overrideTheme.fillMiddleColour = juce::Colours::transparentBlack;
    overrideTheme.highlightColour = juce::Colours::transparentBlack;

    lastPaintTime = clock();
    levels.assign ((size_t) numBins, 0.0f);
    fastDecays.assign ((size_t) numBins, 0.0f);
    slowDecays.assign ((size_t) numBins, 0.0f);

    viewGlob.addRepaintingComponent (this);
    buildPaths();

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

void XYWaveformVisualizer::buildPaths()
{
    auto x = [this] (float u) { return (float) getWidth() * u; };
    auto upper = [this] (float v) { return (float) getHeight() * (0.5f - 0.5f * v); };
    auto lower = [this] (float v) { return (float) getHeight() * (0.5f + 0.5f * v); };

    auto add = [&] (std::vector<Path>& list, const std::function<float (float)>& yMap)
    {
        // Each entry stands for a pair of curves drawn over each other; the pair is drawn once
        // in compounded colours (see compounded).
        Path p;
        p.xMap = x;
        p.yMap = yMap;
        p.pending.reserve (3);
        list.push_back (std::move (p));
    };

    switch (displayType)
    {
        case bothHalvesFilled:
            add (fillPaths, upper);
            add (fillPaths, lower);
            add (strokePaths, upper);
            add (strokePaths, lower);
            break;
        case lowerHalf:
            add (fillPaths, lower);
            add (strokePaths, lower);
            break;
        case upperHalf:
            add (fillPaths, upper);
            add (strokePaths, upper);
            break;
        case bothHalvesOutlined:
            add (strokePaths, upper);
            add (strokePaths, lower);
            break;
        default:
            break;
    }
}

int XYWaveformVisualizer::getMinPendingReadSize() const noexcept
{
    return juce::jmin (signal.pendingAudioCount.load(), signal.pendingPhaseCount.load());
}

const XYWaveformVisualizer::Theme& XYWaveformVisualizer::getActiveTheme() const
{
    if (useOverrideTheme)
        return overrideTheme;

    const auto found = themeByMode.find (viewGlob.currentMode);
    return found != themeByMode.end() ? *found->second : themes[0];
}

juce::Colour XYWaveformVisualizer::colourFor (float a, float b, int k) const
{
    if (useOverrideTheme)
        return juce::Colour ((juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0);

    a = juce::jlimit (0.0f, 1.0f, finiteOrZero (a));
    b = juce::jlimit (0.0f, 1.0f, finiteOrZero (b));

    // A fixed pseudo-random grey per column gives the fill a fine grain.
    const double s = std::sin (127.1 * (double) k) * 43758.5453;
    const double f = s - std::floor (s);
    const auto g = (juce::uint8) (int) (((2.0 * f - 1.0) * 0.5 + 0.5) * 255.0);
    const juce::Colour grey (g, g, g);

    const auto& theme = getActiveTheme();
    const auto& c = theme.levelColours;
    juce::Colour base = grey;
    if (! c.empty())
    {
        const int m = (int) c.size();
        const float pos = (1.0f - a) * (float) (m - 1);
        const int i = juce::jlimit (0, m - 1, (int) std::floor (pos));
        const int j = juce::jmin (i + 1, m - 1);
        base = c[(size_t) i].interpolatedWith (c[(size_t) j], pos - (float) i);
    }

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

void XYWaveformVisualizer::startPath (Path& p, float u, float v)
{
    p.path.startNewSubPath (p.xMap (u), p.yMap (v));
}

void XYWaveformVisualizer::addPoint (Path& p, float u, float v)
{
    p.pending.emplace_back (p.xMap (u), p.yMap (v));
    if (p.pending.size() == 3)
    {
        p.path.cubicTo (p.pending[0], p.pending[1], p.pending[2]);
        p.pending.clear();
    }
}

bool XYWaveformVisualizer::needsRepaint()
{
    return settling || (! signal.frozen.load() && getMinPendingReadSize() > 0);
}

void XYWaveformVisualizer::paint (juce::Graphics& g)
{
    const double now = clock();
    // A clock that jumps back, or a first paint long after construction, must not turn ages
    // negative or freeze the decay.
    const double elapsed = juce::jlimit (0.0, 10000.0, std::isfinite (now - lastPaintTime) ? now - lastPaintTime : 0.0);
    lastPaintTime = now;
    const double t = elapsed / 1000.0;
    const auto kFast = (float) std::exp (-10.9 * t);
    const auto kSlow = (float) std::exp (-3.22 * t);

    auto& L = levels;
    auto& F = fastDecays;
    auto& S = slowDecays;
    const int n = numBins;

    const auto smoothingStep = smooth (L);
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
        const int k = juce::jlimit (0, n - 1, std::isfinite (x) ? (int) std::floor (juce::jlimit (-1.0, 2.0, x) * (double) n) : 0);
        const double age = (elapsed - (double) (j + 1) * elapsed / (double) m) / 1000.0;
        L[(size_t) k] = juce::jlimit (0.0f, 4.0f, finiteOrZero ((float) pairs[(size_t) j].second));
        F[(size_t) k] = (float) std::exp (-10.9 * age);
        S[(size_t) k] = (float) std::exp (-3.22 * age);
    }

    const float w = (float) getWidth();
    const float h = (float) getHeight();

    {
        // While the host is stopped every paint stamps an empty column 0 afresh: that column
        // draws nothing and does not count as fading.
        float fading = 0.0f;
        for (int k = frozen ? 1 : 0; k < n; ++k)
            fading = juce::jmax (fading, S[(size_t) k]);
        const auto pixelsPerLevel = 0.5f * juce::jmax (0.0f, h) * g.getInternalContext().getPhysicalPixelScaleFactor() * 1.22f;
        settling = fading > visibleDecay || smoothingStep * pixelsPerLevel > visibleStepPixels;
    }

    if (w <= 0.0f || h <= 0.0f)
        return;

    for (auto* list : { &fillPaths, &strokePaths })
        for (auto& p : *list)
        {
            p.path.clear();
            p.pending.clear();
        }

    for (auto& p : strokePaths)
        startPath (p, 0.0f, L[0] * (1.0f + 0.5f * F[0] + 0.05f * S[0]));
    for (auto& p : fillPaths)
        startPath (p, 0.0f, L[0] * (1.0f + 0.3f * F[0] + 0.05f * S[0]));

    for (int k = 1; k < n; ++k)
    {
        const float u = (float) k / (float) n;
        const float v = L[(size_t) k] * (1.0f + 0.22f * F[(size_t) k]);
        for (auto& p : strokePaths)
            addPoint (p, u, v);
        for (auto& p : fillPaths)
            addPoint (p, u, v);
    }

    const auto& theme = getActiveTheme();

    if (! fillPaths.empty())
    {
        juce::ColourGradient along (colourFor (S[0], F[0], 0), 0.0f, h / 2.0f,
                                    colourFor (S[(size_t) n - 1], F[(size_t) n - 1], n - 1), w, h / 2.0f, false);
        for (int k = 5; k < n - 5; k += 5)
            along.addColour ((double) k / (double) n, colourFor (S[(size_t) k], F[(size_t) k], k));

        juce::ColourGradient across (theme.fillEdgeColour, 0.0f, 0.0f, theme.fillEdgeColour, 0.0f, h, false);
        across.addColour (0.5, theme.fillMiddleColour);

        for (auto* gradient : { &along, &across })
            for (int i = 0; i < gradient->getNumColours(); ++i)
                gradient->setColour (i, compounded (gradient->getColour (i)));

        for (auto& p : fillPaths)
        {
            p.path.lineTo (w, h / 2.0f);
            p.path.lineTo (0.0f, h / 2.0f);
            p.path.closeSubPath();
        }

        g.setGradientFill (along);
        for (auto& p : fillPaths)
            g.fillPath (p.path);

        g.setGradientFill (across);
        for (auto& p : fillPaths)
            g.fillPath (p.path);
    }

    g.setColour (compounded (theme.strokeColour));
    const juce::PathStrokeType stroke (theme.strokeWidth, juce::PathStrokeType::curved);
    for (auto& p : strokePaths)
        g.strokePath (p.path, stroke);
}
