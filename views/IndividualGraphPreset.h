#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/Preset.h"
#include "engine/Point.h"

#include <functional>
#include <vector>

class ViewGlob;

// One row of the shape popup: a small picture of a stored curve beside its name. The curve is
// read and resampled once, when the row is built, so painting only strokes the stored samples.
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
    const std::vector<Point>& getPoints() const noexcept { return points; }
    const std::vector<Point>& getSampledPoints() const noexcept { return sampledPoints; }
    bool isHighlighted() const noexcept { return isHovered; }

    // Where the parts of a row go, in the row's coordinates.
    static juce::Rectangle<int> pictureBox (int width, int height);
    static juce::Rectangle<int> nameBox (int width, int height);
    static juce::Rectangle<int> hoverBox (int width, int height);

private:
    ViewGlob& viewGlob;
    juce::String name;
    std::vector<Point> points;
    std::vector<Point> sampledPoints;
    bool isHovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IndividualGraphPreset)
};
