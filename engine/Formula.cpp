#include "engine/Formula.h"
#include "core/MPF.h"
#include "core/ModulatorsState.h"
#include "core/ScopedTimer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float inverseE = 0.36787945f;
constexpr float shapeThreshold = 0.00001f;

// The normalised exponential (e^(k u) - 1) / (e^k - 1), written so that it matches the curves
// users have drawn and saved.
float bend (float u, float k) noexcept
{
    return (std::exp (u * k - 1.0f) - inverseE) / (std::exp (k - 1.0f) - inverseE);
}

float wrapUnit (float x) noexcept
{
    if (! std::isfinite (x))
        return 0.0f;
    if (x == 1.0f)
        return 1.0f;
    const auto wrapped = (float) std::fmod (std::fmod ((double) x, 1.0) + 1.0, 1.0);
    // A tiny negative x wraps to just below 1 in double and may round up to 1 in float.
    return wrapped < 1.0f ? wrapped : 0.0f;
}

double readNumber (const juce::var& object, const juce::Identifier& key)
{
    // Single precision, as the curves have always been stored and compared.
    const auto* dynamicObject = object.getDynamicObject();
    if (dynamicObject == nullptr || ! dynamicObject->hasProperty (key))
        return 0.0;
    return (double) (float) (double) dynamicObject->getProperty (key);
}

// Ends at 0 and 1, sorted, clamped; nullopt when fewer than two finite points remain.
std::optional<std::vector<Point>> repairedPoints (const juce::var& state)
{
    const auto* list = state.getProperty ("points", juce::var()).getArray();
    if (list == nullptr)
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
} // namespace

Formula::Formula()
    : points { { 0.0, 1.0, 0.0 }, { 0.5, 0.8, 1.0 }, { 1.0, 1.0, -0.3 } }
{
    publish();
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

    const auto* list = publishedPoints.load();
    if (list == nullptr || list->empty())
        return 1.0f - amount;

    const auto& pts = *list;
    const auto count = pts.size();

    // First point at or after w; before the first point or past the last, the end value holds.
    size_t e = 0;
    while (e < count && pts[e].x < (double) w)
        ++e;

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

    points = std::move (newPoints);
    publish();
    return true;
}

bool Formula::setPointsNotifyingUndoManager (std::vector<Point> newPoints)
{
    if (newPoints.size() < 2)
        return false;

    for (auto* listener : interactionListeners)
        listener->gestureStart();

    setPoints (std::move (newPoints));

    for (auto* listener : interactionListeners)
        listener->gestureEnd();

    return true;
}

void Formula::resetPoints()
{
    points = { { 0.0, 0.0, 0.0 }, { 1.0, 1.0, 0.0 } };
    publish();
}

void Formula::publish()
{
    publishedPoints.publish (std::make_unique<const PointList> (points));
}

juce::var Formula::getState() const
{
    juce::Array<juce::var> list;

    for (const auto& p : points)
    {
        auto* point = new juce::DynamicObject();
        point->setProperty ("x", p.x);
        point->setProperty ("y", p.y);
        point->setProperty ("t", p.t);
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

    points = std::move (*repaired);
    publish();
    return true;
}

std::vector<Point> Formula::getTensionPoints() const
{
    std::vector<Point> handles;

    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto& p = points[i - 1];
        const auto& q = points[i];
        const auto x = (float) (p.x + (q.x - p.x) * 0.5);
        handles.push_back ({ x, p.x == q.x ? p.y : (double) segmentValue (p, q, x), 0.0 });
    }

    return handles;
}

std::vector<Point> Formula::smartSampleFormula (int density, bool applySkew) const
{
    const auto curve = points;
    std::vector<Point> polyline;
    if (curve.empty())
        return polyline;

    polyline.push_back (curve.front());

    double k = 0.0;
    float amount = 1.0f;

    if (applySkew && skewMPF != nullptr)
    {
        const double k0 = (double) (skewMPF->getStaticValueScaled() * skewScale);
        if (k0 != 0.0 && std::abs (k0) >= (double) shapeThreshold)
            k = 20.0 * k0;
        amount = amountMPF != nullptr ? amountMPF->getStaticValueScaled() : 1.0f;
    }

    const auto append = [&] (Point p)
    {
        if (applySkew && skewMPF != nullptr)
        {
            if (k != 0.0)
            {
                constexpr double e1 = 0.36787944117144233;
                p.x = (std::log ((float) ((std::exp (k - 1.0) - e1) * p.x + e1)) + 1.0f) / k;
            }
            p.y = 1.0 - (1.0 - p.y) * amount;
        }
        polyline.push_back (p);
    };

    for (size_t i = 1; i < curve.size(); ++i)
    {
        const auto& p = curve[i - 1];
        const auto& q = curve[i];
        const auto d = (float) (q.x - p.x);

        if (d == 0.0f)
        {
            append (q);
            continue;
        }

        auto n = (int) std::ceil ((float) density * d);
        if (n < 6)
            n = 5;

        const float step = d / (float) n;
        auto s = (float) (p.x + (double) step);

        for (int j = 0; j < n; ++j)
        {
            append ({ s, (double) segmentValue (p, q, s), 0.0 });
            s += step;
        }
    }

    return polyline;
}
