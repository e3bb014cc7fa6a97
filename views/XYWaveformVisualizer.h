#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ModeUtils.h"
#include "core/ScopedTimer.h"
#include "engine/SignalWR_XY.h"

#include <array>
#include <functional>
#include <map>
#include <vector>

class ViewGlob;

// A moving level picture of one audio feed against the time-warp position, drawn behind the
// time-warp graph. Every paint takes the pairs the audio thread wrote since the last one, stamps
// them into 600 columns by phase, ages and smooths the columns, and draws them as curves mirrored
// about the mid-line (or one half), filled with a gradient that fades with each column's age and
// outlined in the profile's colour. The view context's 60 Hz timer repaints it.
class XYWaveformVisualizer : public juce::Component
{
public:
    enum DisplayType : int
    {
        bothHalvesFilled = 0,
        bothHalvesOutlined = 1,
        lowerHalf = 2,
        upperHalf = 3
    };

    struct Theme
    {
        juce::Colour strokeColour;
        float strokeWidth = 5.0f;
        juce::Colour fillEdgeColour;
        juce::Colour fillMiddleColour;
        std::vector<juce::Colour> levelColours;
        juce::Colour highlightColour;
    };

    struct Path
    {
        juce::Path path;
        std::vector<juce::Point<float>> pending;
        std::function<float (float)> xMap;
        std::function<float (float)> yMap;
    };

    static constexpr int numBins = 600;

    XYWaveformVisualizer (SignalWR_XY& signal, ViewGlob& viewGlob, int displayType);
    ~XYWaveformVisualizer() override;

    void paint (juce::Graphics& g) override;

    // The most pairs both of the feed's streams hold now; the graph editor hands the smallest of
    // its displays' figures to all of them, so they advance together.
    int getMinPendingReadSize() const noexcept;

    const Theme& getActiveTheme() const;

    // The colour of column k from its slow decay a and fast decay b.
    juce::Colour colourFor (float a, float b, int k) const;

    // Column state, exposed for tests of the smoothing and ageing.
    const std::vector<float>& getLevels() const noexcept { return levels; }
    const std::vector<float>& getFastDecays() const noexcept { return fastDecays; }
    const std::vector<float>& getSlowDecays() const noexcept { return slowDecays; }

    // Replaces the clock of the next paint, so tests can step time exactly.
    void setLastPaintTimeForTesting (double milliseconds) noexcept { lastPaintTime = milliseconds; }
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    // One smoothing step of the columns (two passes, 0.5 % from each neighbour).
    static void smooth (std::vector<float>& columnLevels);

    SignalWR_XY& signal;
    int readCount = 0;
    bool useOverrideTheme = true;

private:
    ScopedTimer timer { "XYWaveformVisualizer" };
    const int displayType;
    std::array<Theme, 7> themes;
    std::map<Mode, const Theme*> themeByMode;
    Theme overrideTheme;
    double lastPaintTime = 0.0;
    ViewGlob& viewGlob;
    std::vector<float> levels, fastDecays, slowDecays;
    std::vector<Path> fillPaths, strokePaths;

    void buildPaths();
    void addPoint (Path& p, float u, float v);
    void startPath (Path& p, float u, float v);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XYWaveformVisualizer)
};
