#pragma once

#include <juce_core/juce_core.h>

#include "core/PublishedSnapshot.h"
#include "engine/FormulaInteractionListener.h"
#include "engine/Point.h"

#include <vector>

class MPF;
struct ModulatorsState;

// The editable breakpoint curve: maps x in 0..1 to y in 0..1 through points joined by segments
// bent by a per-segment tension. Edited on the message thread; evaluated on the audio thread
// from an immutable copy of the points that every change publishes.
class Formula
{
public:
    Formula();

    // The curve at x, x wrapped into the unit range (1 itself is the end of the curve). With a
    // state and a skew parameter, x is first warped by the modulated skew and the result is
    // pulled towards 1 by the modulated amount. Audio thread safe.
    float calculatePoint (float x, ModulatorsState* state) const;
    // Forward difference over 0.0001, never reaching past the end of the curve.
    float calculateDerivativePoint (float x, ModulatorsState* state) const;

    // Replace the list and publish it. A list of fewer than two points is refused (false).
    bool setPoints (std::vector<Point> newPoints);
    // The same, as one undo step: every listener hears gestureStart before and gestureEnd after.
    bool setPointsNotifyingUndoManager (std::vector<Point> newPoints);
    // The straight rising line (0, 0) to (1, 1).
    void resetPoints();
    void publish();

    // {"points": [{"x", "y", "t"}, ...]}.
    juce::var getState() const;
    // States come from files: the list is repaired (non-finite points dropped, x and y clamped
    // to 0..1, tension to -1..1, sorted by x, ends moved to 0 and 1). One that cannot be
    // repaired (fewer than two usable points) is refused and the current curve kept.
    bool setState (const juce::var& state);

    void addListener (FormulaInteractionListener* listener) { interactionListeners.push_back (listener); }

    bool hasSkewControl() const noexcept { return skewMPF != nullptr; }
    std::vector<Point> getPrimaryPoints() const { return points; }
    std::vector<Point> getTensionPoints() const;
    // Polyline for drawing; with applySkew the samples are mapped into the skewed view.
    std::vector<Point> smartSampleFormula (int density, bool applySkew) const;

    // Where replaced point lists go until the audio thread has moved past them.
    void setRetiredSnapshots (RetiredSnapshots* retired) { publishedPoints.setRetiredSnapshots (retired); }

    // The raw segment shape from p to q at w (no skew, no amount).
    static float segmentValue (const Point& p, const Point& q, double w) noexcept;

    // Set by the owner right after construction, read-only afterwards.
    MPF* gridMPF = nullptr;
    MPF* skewMPF = nullptr;
    MPF* amountMPF = nullptr;
    float skewScale = 0.25f;

    // Excludes the curve from randomise-all; the curve itself never consults it.
    bool isLocked = false;

private:
    using PointList = std::vector<Point>;

    std::vector<Point> points;
    PublishedSnapshot<PointList> publishedPoints;
    std::vector<FormulaInteractionListener*> interactionListeners;

    JUCE_DECLARE_NON_COPYABLE (Formula)
};
