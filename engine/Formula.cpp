#include "engine/Formula.h"
#include "guarded_io/JsonReader.h"
#include "core/MPF.h"
#include "core/ModulatorsState.h"
#include "core/ScopedTimer.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <cmath>

namespace
{
constexpr float inverseE = 0.36787945f;
constexpr size_t noIndex = static_cast<size_t> (-1);
constexpr float shapeThreshold = 0.00001f;

// The normalised exponential (e^(k u) - 1) / (e^k - 1), written so that it matches the curves
// users have drawn and saved.
float bend (float u, float k) noexcept
{
    return (std::exp (u * k - 1.0f) - inverseE) / (std::exp (k - 1.0f) - inverseE);
}

// A missing coordinate is 0; one that is present but no finite number makes the point unusable.
double readNumber (const juce::var& object, const juce::Identifier& key)
{
    const auto& value = object[key];
    if (value.isVoid())
        return 0.0;
    // Single precision, as the curves have always been stored and compared.
    const auto number = JsonReader::finiteNumber (value);
    return number ? (double) (float) *number : std::numeric_limits<double>::quiet_NaN();
}

// The value a state holds for a coordinate: the shortest decimal of its single-precision
// value. States are read back in single precision, so writing more digits than that would make
// every save after a reload differ from the one before it (0.8 comes back as 0.800000011920929).
double savedValue (double v)
{
    const auto single = (float) v;
    char text[48];
    const auto written = std::to_chars (text, text + sizeof (text), single);
    double shortest = 0.0;
    if (written.ec != std::errc() || std::from_chars (text, written.ptr, shortest).ec != std::errc())
        return (double) single;
    return shortest;
}

// c = round(g c) / g: the product in float, the division in double. No snapping without a grid.
float snapToGrid (float c, int g) noexcept
{
    if (g <= 0)
        return c;
    return (float) ((double) std::round ((float) g * c) / (double) g);
}

float clampTo (float v, float lo, float hi) noexcept
{
    return std::max (lo, std::min (v, hi));
}

bool finite (float x, float y) noexcept
{
    return std::isfinite (x) && std::isfinite (y);
}
} // namespace

Formula::Formula()
    : points { { 0.0, 1.0, 0.0 }, { 0.5, 0.8, 1.0 }, { 1.0, 1.0, -0.3 } }
{
    publish();
}

std::optional<std::vector<Point>> Formula::repairedPoints (const juce::var& state)
{
    const auto* list = state.getProperty ("points", juce::var()).getArray();
    if (list == nullptr || (size_t) list->size() > maxPoints)
        return std::nullopt;

    std::vector<Point> repaired;
    repaired.reserve ((size_t) list->size());

    for (const auto& element : *list)
    {
        const Point p { readNumber (element, "x"), readNumber (element, "y"), readNumber (element, "t") };
        if (! std::isfinite (p.x) || ! std::isfinite (p.y) || ! std::isfinite (p.t))
            continue;

        repaired.push_back ({ std::clamp (p.x, 0.0, 1.0), std::clamp (p.y, 0.0, 1.0), std::clamp (p.t, -1.0, 1.0) });
    }

    if (repaired.size() < 2)
        return std::nullopt;

    std::stable_sort (repaired.begin(), repaired.end(), [] (const Point& a, const Point& b) { return a.x < b.x; });
    repaired.front().x = 0.0;
    repaired.back().x = 1.0;
    return repaired;
}

float Formula::segmentValue (const Point& p, const Point& q, double w) noexcept
{
    if (p.x == q.x)
        return (float) p.y;

    auto u = (float) ((w - p.x) / (q.x - p.x));
    const auto tension = (float) q.t;

    if (tension != 0.0f && std::abs (tension) >= shapeThreshold)
        u = bend (u, 20.0f * tension);

    return (float) (p.y + (q.y - p.y) * (double) u);
}

float Formula::wrapUnit (float x) noexcept
{
    // From 2^-29 up, x + 1 is exact in double, and so is the fmod of a value in [1, 2): the
    // wrap gives x back, so the two library calls are skipped where curves are read most.
    if (x >= 0x1p-29f && x < 1.0f)
        return x;
    if (! std::isfinite (x))
        return 0.0f;
    if (x == 1.0f)
        return 1.0f;
    const auto wrapped = (float) std::fmod (std::fmod ((double) x, 1.0) + 1.0, 1.0);
    // A tiny negative x wraps to just below 1 in double and may round up to 1 in float.
    return wrapped < 1.0f ? wrapped : 0.0f;
}

float Formula::calculatePoint (float x, ModulatorsState* state) const
{
    float w = wrapUnit (x);
    float amount = 1.0f;

    if (state != nullptr && skewMPF != nullptr)
    {
        const float skew = skewMPF->getInterModulatedValueScaled (*state);
        amount = amountMPF != nullptr ? amountMPF->getInterModulatedValueScaled (*state) : 1.0f;

        const float k0 = skew * skewScale;
        if (k0 != 0.0f && std::abs (k0) >= shapeThreshold)
        {
            const float warped = bend (w, 20.0f * k0);
            w = std::isfinite (warped) ? std::clamp (warped, 0.0f, 1.0f) : w;
        }
    }

    const auto* published = publishedPoints.load();
    if (published == nullptr || published->list == nullptr || published->list->empty())
        return 1.0f - amount;

    const auto& pts = *published->list;
    const auto count = pts.size();

    // First point at or after w; before the first point or past the last, the end value holds.
    // The list is sorted by x, so a binary search finds the same point as a scan from the start
    // and a curve of many points (a file, a fine step drawing) cannot stall the audio thread.
    const auto found = std::lower_bound (pts.begin(), pts.end(), (double) w,
                                         [] (const Point& p, double target) { return p.x < target; });
    const auto e = (size_t) (found - pts.begin());

    float m;
    if (e == 0)
        m = (float) pts.front().y;
    else if (e == count)
        m = (float) pts.back().y;
    else
        m = segmentValue (pts[e - 1], pts[e], (double) w);

    // The amount applies at the pattern start too, so grains starting exactly there do not
    // jump back to the raw curve.
    return 1.0f - (1.0f - m) * amount;
}

float Formula::calculateDerivativePoint (float x, ModulatorsState* state) const
{
    constexpr float h = 0.0001f;

    if (! std::isfinite (x))
        x = 0.0f;
    if (x + h > 1.0f)
        x -= (x + h - 1.0f);

    return (calculatePoint (x + h, state) - calculatePoint (x, state)) / h;
}

bool Formula::setPoints (std::vector<Point> newPoints)
{
    if (newPoints.size() < 2)
        return false;

    const juce::ScopedLock locked (lock());
    points = std::move (newPoints);
    publish();
    return true;
}

bool Formula::setPointsNotifyingUndoManager (std::vector<Point> newPoints)
{
    if (newPoints.size() < 2)
        return false;

    const juce::ScopedLock locked (lock());
    notifyGestureStart();
    setPoints (std::move (newPoints));
    notifyGestureEnd();

    return true;
}

void Formula::resetPoints()
{
    const juce::ScopedLock locked (lock());    points = { { 0.0, 0.0, 0.0 }, { 1.0, 1.0, 0.0 } };
    publish();
}

void Formula::publish()
{
    const juce::ScopedLock locked (lock());
    lastPublished = std::make_shared<const std::vector<Point>> (points);
    publishedPoints.publish (std::make_unique<const PublishedPoints> (PublishedPoints { lastPublished }));
    publications.fetch_add (1, std::memory_order_release);
    // Sources reading this curve may have given a batch what the old points gave.
    ModulatorsState::inputsChanged();
}

Formula::PointsSnapshot Formula::getPointsSnapshot() const
{
    const juce::ScopedLock locked (lock());
    return lastPublished;
}

std::vector<Point> Formula::getPrimaryPoints() const
{
    const juce::ScopedLock locked (lock());
    return points;
}

juce::var Formula::getState() const
{
    const juce::ScopedLock locked (lock());
    juce::Array<juce::var> list;

    for (const auto& p : points)
    {
        auto* point = new juce::DynamicObject();
        point->setProperty ("x", savedValue (p.x));
        point->setProperty ("y", savedValue (p.y));
        point->setProperty ("t", savedValue (p.t));
        list.add (juce::var (point));
    }

    auto* state = new juce::DynamicObject();
    state->setProperty ("points", list);
    return juce::var (state);
}

bool Formula::setState (const juce::var& state)
{
    ScopedTimer timer ("Formula::setState");

    auto repaired = repairedPoints (state);
    if (! repaired)
        return false;

    const juce::ScopedLock locked (lock());
    points = std::move (*repaired);
    publish();
    return true;
}

std::vector<Point> Formula::getTensionPoints() const
{
    const juce::ScopedLock locked (lock());
    return tensionPointsOf (points);
}

std::vector<Point> Formula::tensionPointsOf (const std::vector<Point>& curve)
{
    std::vector<Point> handles;

    for (size_t i = 1; i < curve.size(); ++i)
    {
        const auto& p = curve[i - 1];
        const auto& q = curve[i];
        const auto x = (float) (p.x + (q.x - p.x) * 0.5);
        handles.push_back ({ x, p.x == q.x ? p.y : (double) segmentValue (p, q, x), 0.0 });
    }

    return handles;
}

std::vector<Point> Formula::samplePolyline (const std::vector<Point>& curve, int density)
{
    std::vector<Point> polyline;
    if (curve.empty())
        return polyline;

    polyline.push_back (curve.front());

    for (size_t i = 1; i < curve.size(); ++i)
    {
        const auto& p = curve[i - 1];
        const auto& q = curve[i];
        const auto d = (float) (q.x - p.x);

        if (d == 0.0f)
        {
            polyline.push_back (q);
            continue;
        }

        auto n = (int) std::ceil ((float) density * d);
        if (n < 6)
            n = 5;

        const float step = d / (float) n;
        auto s = (float) (p.x + (double) step);

        for (int j = 0; j < n; ++j)
        {
            polyline.push_back ({ s, (double) segmentValue (p, q, s), 0.0 });
            s += step;
        }
    }

    return polyline;
}

std::vector<Point> Formula::smartSampleFormula (int density, bool applySkew) const
{
    return smartSampleFormula (getPrimaryPoints(), density, applySkew);
}

std::vector<Point> Formula::smartSampleFormula (const std::vector<Point>& curve, int density, bool applySkew) const
{
    auto polyline = samplePolyline (curve, density);
    if (! applySkew || skewMPF == nullptr)
        return polyline;

    double k = 0.0;
    const double k0 = (double) (skewMPF->getStaticValueScaled() * skewScale);
    if (k0 != 0.0 && std::abs (k0) >= (double) shapeThreshold)
        k = 20.0 * k0;
    const float amount = amountMPF != nullptr ? amountMPF->getStaticValueScaled() : 1.0f;

    // The first point stays where it is: the view's left edge.
    for (size_t i = 1; i < polyline.size(); ++i)
    {
        auto& p = polyline[i];
        if (k != 0.0)
        {
            constexpr double e1 = 0.36787944117144233;
            p.x = (std::log ((float) ((std::exp (k - 1.0) - e1) * p.x + e1)) + 1.0f) / k;
        }
        p.y = 1.0 - (1.0 - p.y) * amount;
    }

    return polyline;
}

int Formula::gridCount() const
{
    if (gridMPF == nullptr)
        return 0;
    return std::max (0, (int) std::round (gridMPF->getStaticValueScaled()));
}

void Formula::removeListener (FormulaInteractionListener* listener)
{
    interactionListeners.erase (std::remove (interactionListeners.begin(), interactionListeners.end(), listener),
                                interactionListeners.end());
}

void Formula::notifyGestureStart()
{
    for (size_t i = 0; i < interactionListeners.size(); ++i)
        interactionListeners[i]->gestureStart();
}

void Formula::notifyGestureEnd()
{
    for (size_t i = 0; i < interactionListeners.size(); ++i)
        interactionListeners[i]->gestureEnd();
}

void Formula::getClosestPoint (float x, float y, int& index, float& distance, bool& isTension) const
{
    const juce::ScopedLock locked (lock());
    distance = 1000.0f;
    index = 0;
    isTension = false;

    const auto distanceTo = [x, y] (const Point& p)
    {
        const double dx = (double) x - p.x, dy = (double) y - p.y;
        return (float) std::sqrt (dx * dx + dy * dy);
    };

    // Strictly nearer only: ties go to the earlier candidate, and points come before handles.
    for (size_t i = 0; i < points.size(); ++i)
    {
        const float d = distanceTo (points[i]);
        if (d < distance)
        {
            distance = d;
            index = (int) i;
        }
    }

    const auto handles = getTensionPoints();
    for (size_t k = 0; k < handles.size(); ++k)
    {
        const float d = distanceTo (handles[k]);
        if (d < distance)
        {
            distance = d;
            index = (int) k + 1;
            isTension = true;
        }
    }
}

void Formula::click (float x, float y, bool step)
{
    const juce::ScopedLock locked (lock());
    notifyGestureStart();

    if (step)
    {
        stepEditHelper (x, y);
        return;
    }

    int index;
    float distance;
    bool isTension;
    getClosestPoint (x, y, index, distance, isTension);

    // A position that is not a number measures no distance and hits nothing.
    dragging = distance <= pickRadius;
    if (! dragging)
        return;

    pressY = y;
    draggingTension = isTension;
    draggedIndex = index;
    tensionAtPress = (float) points[(size_t) index].t;
}

void Formula::drag (float x, float y, bool step)
{
    const juce::ScopedLock locked (lock());
    if (step)
    {
        stepEditHelper (x, y);
        return;
    }

    // The list may have been replaced since the press (a state load, an undo): a stale index
    // must not reach into it.
    if (! dragging || ! finite (x, y) || draggedIndex < 0 || (size_t) draggedIndex >= points.size())
        return;

    const auto i = (size_t) draggedIndex;

    if (draggingTension)
    {
        if (i == 0)
            return;

        // Measured from the press, so that dragging up bends the segment's middle upwards.
        const float sign = points[i].y > points[i - 1].y ? -1.0f : 1.0f;
        points[i].t = (double) clampTo (sign * (y - pressY) * 1.3f + tensionAtPress, -1.0f, 1.0f);
    }
    else
    {
        x = snapToGrid (x, gridCount());
        y = snapToGrid (y, gridCount());

        // The ends stay at 0 and 1; inner points never pass their neighbours (compared at the
        // neighbours' own precision, so a generated position is not overshot by rounding).
        if (i > 0 && i + 1 < points.size())
            points[i].x = std::max (points[i - 1].x, std::min ((double) x, points[i + 1].x));

        points[i].y = (double) clampTo (y, 0.0f, 1.0f);
    }

    publish();
}

void Formula::unclicked (float x, float y)
{
    const juce::ScopedLock locked (lock());
    stepLastX = -1.0f;

    if (dragging)
    {
        dragging = false;
        focusAreaMoved (x, y);
    }

    notifyGestureEnd();
}

void Formula::doubleClick (float x, float y, bool step)
{
    const juce::ScopedLock locked (lock());
    if (step)
        return;

    int index;
    float distance;
    bool isTension;
    getClosestPoint (x, y, index, distance, isTension);

    if (distance > pickRadius)
    {
        if (finite (x, y))
        {
            x = snapToGrid (x, gridCount());
            // Kept within the graph: a level outside 0..1 would not survive a save and reload.
            y = clampTo (snapToGrid (y, gridCount()), 0.0f, 1.0f);

            for (size_t i = 1; i < points.size(); ++i)
            {
                if (points[i - 1].x < (double) x && (double) x <= points[i].x)
                {
                    points.insert (points.begin() + (std::ptrdiff_t) i, Point { (double) x, (double) y, 0.0 });
                    publish();
                    break;
                }
            }
        }
    }
    else if (isTension)
    {
        points[(size_t) index].t = 0.0;
        publish();
    }
    else
    {
        // The ends hold the curve's range; double clicking them does nothing at all.
        if (index == 0 || (size_t) index + 1 == points.size())
            return;

        points.erase (points.begin() + index);
        publish();
    }

    notifyGestureEnd();
}

void Formula::focusAreaMoved (float x, float y)
{
    const juce::ScopedLock locked (lock());
    int index;
    float distance;
    bool isTension;
    getClosestPoint (x, y, index, distance, isTension);

    highlighted = distance <= pickRadius;
    if (highlighted)
    {
        highlightIsTension = isTension;
        highlightIndex = index;
    }
}

void Formula::getHighlightedPointInfo (bool& isHighlighted, int& index, bool& isTension) const noexcept
{
    isHighlighted = highlighted;
    index = highlightIndex;
    isTension = highlightIsTension;
}

void Formula::stepEditHelper (float x, float y)
{
    const juce::ScopedLock locked (lock());
    ScopedTimer timer ("step edit helper");

    if (! finite (x, y) || points.size() < 2)
        return;

    const float previousX = stepLastX == -1.0f ? x : stepLastX;
    stepLastX = x;

    const float v = snapToGrid (clampTo (y, 0.0f, 1.0f), gridCount());

    // At least 16 cells, also when snapping is off.
    const float cells = gridMPF != nullptr ? std::max (gridMPF->getStaticValueScaled(), 16.0f) : 16.0f;

    const float lo = clampTo (std::min (previousX, x), 0.0f, 0.9999f);
    const float hi = clampTo (std::max (previousX, x), 0.0f, 0.9999f);
    const float firstCell = std::floor (lo * cells);
    const float start = firstCell / cells;
    float end = std::ceil (hi * cells) / cells;
    // On a cell edge: the cell to its right.
    if (end == start)
        end = std::min (1.0f, (firstCell + 1.0f) / cells);

    // Positions compare in single precision, the precision they were drawn and saved in.
    const auto xAt = [this] (size_t i) { return (float) points[i].x; };

    // The points at edge among the leading points up to it: with none, a point carrying the
    // curve's value there goes in; of several, one stays (the first or the last).
    const auto settleEdge = [&] (float edge, bool keepLast)
    {
        std::vector<size_t> atEdge;
        size_t after = 0;
        while (after < points.size() && xAt (after) <= edge)
        {
            if (xAt (after) == edge)
                atEdge.push_back (after);
            ++after;
        }

        if (atEdge.empty())
        {
            // The curve as published before this call, without skew or amount.
            const Point inserted { (double) edge, (double) calculatePoint (edge, nullptr), 0.0 };
            points.insert (points.begin() + (std::ptrdiff_t) after, inserted);
            return;
        }

        const size_t kept = keepLast ? atEdge.back() : atEdge.front();
        for (auto it = atEdge.rbegin(); it != atEdge.rend(); ++it)
            if (*it != kept)
                points.erase (points.begin() + (std::ptrdiff_t) *it);
    };

    settleEdge (start, false);
    settleEdge (end, true);

    points.erase (std::remove_if (points.begin(), points.end(), [start, end] (const Point& p)
                                  {
                                      const auto px = (float) p.x;
                                      return px > start && px < end;
                                  }),
                  points.end());

    size_t startIndex = 0;
    while (startIndex < points.size() && xAt (startIndex) != start)
        ++startIndex;
    if (startIndex + 1 >= points.size())
        return; // unreachable while the edges above hold

    // The new level takes the edges' exact positions, so x never decreases.
    const Point levelStart { points[startIndex].x, (double) v, 0.0 };
    const Point levelEnd { points[startIndex + 1].x, (double) v, 0.0 };
    points.insert (points.begin() + (std::ptrdiff_t) startIndex + 1, { levelStart, levelEnd });
    size_t levelIndex = startIndex + 1;

    // The old value at an end of the curve gives way to the new level.
    if (start == 0.0f)
    {
        points.erase (points.begin());
        --levelIndex;
    }
    else if (end == 1.0f)
    {
        points.pop_back();
    }

    mergeLevelRun (levelIndex, (double) v);
    publish();
}

void Formula::mergeLevelRun (size_t first, double v)
{
    size_t runStart = first, runEnd = first + 1;
    while (runStart > 0 && points[runStart - 1].y == v)
        --runStart;
    while (runEnd + 1 < points.size() && points[runEnd + 1].y == v)
        ++runEnd;

    if (runEnd - runStart >= 2)
        points.erase (points.begin() + (std::ptrdiff_t) runStart + 1, points.begin() + (std::ptrdiff_t) runEnd);
}

void Formula::updateTimeDecays (double nowMs)
{
    if (! std::isfinite (nowMs))
        return;

    // A host may replace the points on its own thread while the interface fades the glow.
    const juce::ScopedLock locked (lock());

    // A clock that steps back must not make the glow grow.
    const double factor = std::exp (std::max (0.0, nowMs - lastGlowTimeMs) * -0.007);
    lastGlowTimeMs = nowMs;

    for (auto* glow : { &columnGlow, &rowGlow })
        for (auto& level : *glow)
            level = (float) ((double) level * factor);

    if (! dragging || draggingTension || gridMPF == nullptr || draggedIndex < 0 || (size_t) draggedIndex >= points.size())
        return;

    const auto g = (double) (int) gridMPF->getStaticValueScaled();
    const auto& p = points[(size_t) draggedIndex];
    const auto line = [g] (double position) { return juce::jlimit (0, glowCellCount - 1, (int) std::round (g * position)); };

    columnGlow[(size_t) line (p.x)] = 1.0f;
    rowGlow[(size_t) line (p.y)] = 1.0f;
}
