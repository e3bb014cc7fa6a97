#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ModeUtils.h"
#include "core/ScopedTimer.h"
#include "engine/SignalWR_XY.h"
#include "toolkit/RepaintCondition.h"

#include <array>
#include <functional>
#include <map>
#include <vector>

class ViewGlob;

// A moving level picture of one audio feed against the time-warp position, drawn behind the
// time-warp graph. Every paint takes the pairs the audio thread wrote since the last one, stamps
// them into 600 columns by phase, ages and smooths the columns, and draws them as curves mirrored
// about the mid-line (or one half), filled with a gradient that fades with each column's age and
// outlined in the profile's colour. The view context's clock repaints it while new pairs wait in
// the feed or its last paint still changed what shows (a column fading, the outline settling).
class XYWaveformVisualizer : public juce::Component, public RepaintCondition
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

    static constexpr int numBins = 600;

    XYWaveformVisualizer (SignalWR_XY& signal, ViewGlob& viewGlob, int displayType);
    ~XYWaveformVisualizer() override;

    void paint (juce::Graphics& g) override;
    bool needsRepaint() override;
    // New samples, a column fading, the outline settling: all of it follows playback.
    bool changeFollowsPlayback() override { return true; }

    // For an owner that draws its displays into one picture of its own: the paint of this
    // component then draws nothing, and the owner calls paintInto in its place.
    void setDrawnByOwner (bool drawnByOwner) noexcept { ownerDraws = drawnByOwner; }
    // Does what a paint does (takes the feed's new pairs, ages and smooths the columns) and
    // draws the picture over what `target` holds, `target` covering this component at `scale`
    // pixels per unit.
    void paintInto (juce::Image& target, float scale);

    // Whether the last paint changed the picture by more than can be seen: a column's fill
    // still visible and fading, or the smoothing still moving the outline.
    bool isSettling() const noexcept { return settling; }

    // A colour drawn once that looks like the same colour drawn twice over itself: each of the
    // curves is one of a pair drawn over each other, so the pair is drawn once with its alpha
    // compounded (1 - (1 - a)^2).
    static juce::Colour compounded (juce::Colour c);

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

    // One smoothing step of the columns (two passes, 0.5 % from each neighbour); returns the
    // largest change it made to a column at least endColumns away from either end.
    static float smooth (std::vector<float>& columnLevels);
    // Paints take one smoothing step per sixtieth of a second gone by, so the outline settles at
    // the same speed whatever the pace of the paints; at most this many in one paint.
    static constexpr int smoothingStepsPerSecond = 60;
    static constexpr int maxSmoothingStepsPerPaint = 4;

    // Below these a paint changes nothing one can see: the slow decay at which a column's fill
    // colour has faded to less than half a level of alpha, and the outline's movement per paint
    // in pixels.
    static constexpr float visibleDecay = 0.003f;
    static constexpr float visibleStepPixels = 0.01f;
    static constexpr int endColumns = 10;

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
    // The halves filled and the halves outlined (true: the upper one), by display type.
    std::vector<bool> filledHalves, outlinedHalves;
    bool settling = false;
    bool ownerDraws = false;
    double smoothingDue = 0.0;

    // The picture is drawn column by column into this, at the physical pixel size, and copied
    // to the screen in one piece: the filled areas lie between a curve and the mid-line, so each
    // pixel column is one span, far cheaper than filling a 199-segment path with many crossings
    // on every line.
    juce::Image canvas;
    std::vector<float> fillLevels, outlineLevels, outlineSlopes;
    juce::HeapBlock<juce::PixelARGB> alongColours, acrossColours;

    void chooseHalves();
    // The time step, the smoothing, the ageing and the new pairs of one paint.
    void advance (float scale);
    void draw (juce::Image& target, float scale);
    void evaluateCurves (float w, float scale, int columns);
    void drawFills (juce::Image& target, const juce::ColourGradient& along, const juce::ColourGradient& across, float scale);
    void drawOutlines (juce::Image& target, juce::Colour colour, float width, float scale);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XYWaveformVisualizer)
};
