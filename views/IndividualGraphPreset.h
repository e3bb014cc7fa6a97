#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/Preset.h"
#include "engine/Point.h"

#include <functional>
#include <vector>

class ViewGlob;

// One row of the shape popup: a small picture of a stored curve beside its name. The name is
// the file's; the curve is read and resampled once, when the row is first drawn or asked for its
// points, so building a popup over many large shapes reads none of them, and painting after
// the first time only strokes the stored samples.
class IndividualGraphPreset : public juce::Component
{
public:
    IndividualGraphPreset (const Preset& entry, ViewGlob& viewGlob);
    ~IndividualGraphPreset() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

    // Reads a curve state ({"points": [...]}) exactly as the time-warp curve would load it: a
    // state the curve refuses leaves no points, so the row shows no curve rather than one that
    // loading it would not give. A value without a points list changes nothing.
    void setState (const juce::var& state);
    // The polyline drawn for the points (the graph's own sampling, without skew); empty with
    // fewer than two points.
    std::vector<Point> smartSampleFormula (int density) const;

    std::function<void()> onClick;

    const juce::String& getShapeName() const noexcept { return name; }
    const std::vector<Point>& getPoints() const { readCurve(); return points; }
    const std::vector<Point>& getSampledPoints() const { readCurve(); return sampledPoints; }
    bool hasReadCurve() const noexcept { return curveRead; }
    bool isHighlighted() const noexcept { return isHovered; }

    // Where the parts of a row go, in the row's coordinates.
    static juce::Rectangle<int> pictureBox (int width, int height);
    static juce::Rectangle<int> nameBox (int width, int height);
    static juce::Rectangle<int> hoverBox (int width, int height);

private:
    ViewGlob& viewGlob;
    juce::String name;
    Preset entry;
    mutable std::vector<Point> points;
    mutable std::vector<Point> sampledPoints;
    mutable bool curveRead = false;
    bool isHovered = false;

    void readCurve() const;
    static std::vector<Point> pointsFrom (const juce::var& state);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IndividualGraphPreset)
};
