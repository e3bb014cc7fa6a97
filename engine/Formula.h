#pragma once

#include <juce_core/juce_core.h>

#include "core/PublishedSnapshot.h"
#include "engine/FormulaInteractionListener.h"
#include "engine/Point.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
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

    // x wrapped into the unit range as the curve reads it: 1 stays 1, anything not finite is 0,
    // and the rest is fmod (fmod (x, 1) + 1, 1) taken in double and rounded to float.
    static float wrapUnit (float x) noexcept;

    // How many times the points have been published. A reader that loads it first and then
    // evaluates the curve has evaluated a list published at least that often, so equal counts
    // mean an unchanged curve. Any thread.
    std::uint64_t getPublicationCount() const noexcept { return publications.load (std::memory_order_acquire); }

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
    void removeListener (FormulaInteractionListener* listener);

    bool hasSkewControl() const noexcept { return skewMPF != nullptr; }
    // The points as last published, shared with the audio thread's copy: a reader on any thread
    // but the audio thread may keep it as long as it likes (a paint, a drag); the list is freed
    // only when the audio thread has moved past it and the last holder has let go. Cheap (no
    // copy of the points); takes the model's state lock for a moment.
    using PointsSnapshot = std::shared_ptr<const std::vector<Point>>;
    PointsSnapshot getPointsSnapshot() const;
    // A copy of the editing list, under the state lock.
    std::vector<Point> getPrimaryPoints() const;
    std::vector<Point> getTensionPoints() const;
    // Polyline for drawing; with applySkew the samples are mapped into the skewed view.
    std::vector<Point> smartSampleFormula (int density, bool applySkew) const;

    // The same two, over a list the caller holds (a snapshot), taking no lock: a paint on the
    // message thread draws one consistent curve while a host restores its state elsewhere.
    static std::vector<Point> tensionPointsOf (const std::vector<Point>& curve);
    std::vector<Point> smartSampleFormula (const std::vector<Point>& curve, int density, bool applySkew) const;

    // Editing gestures of the graph editor, message thread only. Positions are in the curve's
    // own units (x 0..1 left to right, y 0..1 bottom to top); step is true while step drawing
    // is on. Every press tells the listeners gestureStart and every release gestureEnd, so a
    // whole press-drag-release becomes one undo step; a double click that changes the curve
    // adds one more gestureEnd.
    void click (float x, float y, bool step);
    void drag (float x, float y, bool step);
    void unclicked (float x, float y);
    void doubleClick (float x, float y, bool step);
    // Hover: highlights the point or tension handle under the pointer.
    void focusAreaMoved (float x, float y);
    void clearFocus() noexcept { highlighted = false; }
    void getHighlightedPointInfo (bool& isHighlighted, int& index, bool& isTension) const noexcept;
    // The nearest point, or tension handle when strictly nearer (index of the point ending its
    // segment); ties go to the earlier candidate. A hit is a distance of at most pickRadius.
    void getClosestPoint (float x, float y, int& index, float& distance, bool& isTension) const;
    // Sets the curve to a flat level over every grid cell swept since the previous call of the
    // same press, with vertical edges.
    void stepEditHelper (float x, float y);
    // Fades the grid glow (halving in about 99 ms) and lights the lines under a dragged point.
    void updateTimeDecays (double nowMs);

    float pickRadius = 0.02f;
    static constexpr int glowCellCount = 64;
    // Glow of each grid line, by line index, for the view to read; only the first
    // glowCellCount rows are ever lit.
    std::vector<float> rowGlow = std::vector<float> (2 * glowCellCount, 0.0f);
    std::vector<float> columnGlow = std::vector<float> (glowCellCount, 0.0f);

    // Where replaced point lists go until the audio thread has moved past them.
    void setRetiredSnapshots (RetiredSnapshots* retired) { publishedPoints.setRetiredSnapshots (retired); }
    // The model's state lock (Parameters::getStateLock), which every edit and every read of the
    // point list takes; a curve on its own uses a lock of its own.
    void setStateLock (const juce::CriticalSection* lock) noexcept { stateLock = lock; }

    // Curves with more points than this come from no editor: a state or file holding one is
    // refused by setState, since the interface draws every segment on every paint.
    static constexpr size_t maxPoints = 1024;

    // The raw segment shape from p to q at w (no skew, no amount).
    static float segmentValue (const Point& p, const Point& q, double w) noexcept;

    // The point list a state from outside stands for, repaired as setState repairs it; nullopt
    // for one setState refuses. Whoever shows a stored curve reads it through this, so a file
    // shows the curve that loading it gives.
    static std::optional<std::vector<Point>> repairedPoints (const juce::var& state);
    // The polyline drawn for a point list, without skew: each segment cut into about density x
    // its width steps (at least 5), a vertical step kept as its end point.
    static std::vector<Point> samplePolyline (const std::vector<Point>& curve, int density);

    // Set by the owner right after construction, read-only afterwards.
    MPF* gridMPF = nullptr;
    MPF* skewMPF = nullptr;
    MPF* amountMPF = nullptr;
    float skewScale = 0.25f;

    // Excludes the curve from randomise-all; the curve itself never consults it.
    bool isLocked = false;

private:
    // What the audio thread reads: immutable, and shared with the readers of getPointsSnapshot.
    struct PublishedPoints
    {
        PointsSnapshot list;
    };

    std::vector<Point> points;
    PublishedSnapshot<PublishedPoints> publishedPoints;
    std::atomic<std::uint64_t> publications { 0 };
    PointsSnapshot lastPublished;
    const juce::CriticalSection* stateLock = nullptr;
    juce::CriticalSection unsharedLock;
    const juce::CriticalSection& lock() const noexcept { return stateLock != nullptr ? *stateLock : unsharedLock; }
    std::vector<FormulaInteractionListener*> interactionListeners;

    // The grid as a whole cell count, 0 without a grid parameter (no snapping).
    int gridCount() const;
    void notifyGestureStart();
    void notifyGestureEnd();
    // The flat run at v holding the points at index first and first + 1 keeps only its ends.
    void mergeLevelRun (size_t first, double v);

    // Editing state of the current gesture.
    float pressY = 0.0f;
    float stepLastX = -1.0f;
    float tensionAtPress = 0.0f;
    bool dragging = false;
    bool draggingTension = false;
    int draggedIndex = 0;
    bool highlighted = false;
    bool highlightIsTension = false;
    int highlightIndex = 0;
    double lastGlowTimeMs = juce::Time::getMillisecondCounterHiRes();

    JUCE_DECLARE_NON_COPYABLE (Formula)
};
