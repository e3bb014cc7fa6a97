#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ModeUtils.h"
#include "core/ScopedTimer.h"
#include "engine/Formula.h"
#include "toolkit/EduTooltipClient.h"
#include "toolkit/LockableComponent.h"
#include "toolkit/RepaintCondition.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

class ViewGlob;
class XYWaveformVisualizer;

// The panel on which the user draws a breakpoint curve. It only translates: mouse positions
// become curve coordinates handed to the Formula, which does every edit and tells the undo
// history where a gesture begins and ends. It draws the panel, a grid following the curve's
// quantisation that glows under a dragged point, optional dashed guide lines and, over the
// waveform displays placed behind it, a playhead, the skewed curve, the curve, a trail following
// playback and the handles. Message thread only; the points are read from the curve's published
// snapshot, so a host replacing the curve on its own thread never tears a paint.
//
// The view's clock repaints it only when something it draws changed: the curve, its skew or
// amount, the grid, the highlighted handle, the profile colour, the playhead, a trail still
// catching up with the playhead, or a grid glow still fading.
class FormulaEditor : public juce::Component, public LockableComponent, public EduTooltipClient, public RepaintCondition
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "Formula editor" };

public:
    FormulaEditor (ViewGlob& viewGlob, Formula& formula);
    ~FormulaEditor() override;

    // Puts a display behind the graph, over the graph area, below every display added before.
    void addBackgroundComponent (XYWaveformVisualizer* visualizer);

    // False draws the two dashed guide lines.
    bool hideGuideLines = true;
    // When set, a value of 0.5 or more turns step drawing on, as Shift does.
    juce::RangedAudioParameter* stepEditorParameter = nullptr;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    bool needsRepaint() override;
    // True when what changed since the last paint is the playhead and its trail alone.
    bool changeFollowsPlayback() override { return playbackOnlyChange; }

    // The part of the graph area its panel always covers with opaque paint (local
    // coordinates): whatever lies behind it there is never seen. Empty without a graph area.
    juce::Rectangle<int> getOpaqueArea() const noexcept;

    // A glow level below this draws as no glow: less than a tenth of a grey level.
    static constexpr float visibleGlow = 0.002f;

    void setLockState (bool locked) override;
    bool getLockState() override;

    juce::String getEduTooltipTitle() override;
    juce::String getEduTooltipDescription() override;
    juce::String getEduTooltipNote() override;

    // The graph area in local coordinates; empty (and then the editor takes no edits and draws
    // only its panel) when the component is no larger than its margins.
    juce::Rectangle<float> getGraphArea() const noexcept;
    bool hasUsableGraphArea() const noexcept;
    // Curve coordinates (x right, y up) to local coordinates, and back (not clamped).
    juce::Point<float> graphToLocal (double x, double y) const noexcept;
    juce::Point<float> localToGraph (juce::Point<float> local) const noexcept;

    // The grid's cell count for a quantisation parameter value: the value rounded, 16 for none,
    // 0 or anything that is not a usable count.
    static int gridCellCount (const MPF* quantisation);

    // The gradient the trail is stroked with for the oldest and newest playback positions of
    // the trail, over a component `width` wide: empty when there is nothing to draw on.
    static std::optional<juce::ColourGradient> makeTrailGradient (juce::Colour trailColour, float oldest,
                                                                  float newest, float width);

    // The trail keeps one playback position per sixtieth of a second, newest first, whatever
    // the pace of the paints.
    static constexpr int trailPositionsPerSecond = 60;
    const std::vector<float>& getPhaseTrail() const noexcept { return phaseTrail; }
    const std::vector<XYWaveformVisualizer*>& getBackgroundComponents() const noexcept { return backgroundComponents; }

    // The clock that fades the grid glow; tests step it.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    float margin = 50.0f;
    float cornerSize = 8.0f;

private:
    bool isStepMode (const juce::MouseEvent& e) const;
    void paintPanel (juce::Graphics& g, const juce::Rectangle<float>& area);
    void syncReadCounts();
    // Draws the panel picture, remade when what it shows changed, at `scale` pixels per unit,
    // then the displays over it; false when no picture can be made at that scale.
    bool paintPictures (juce::Graphics& g, float scale);
    void advanceTrail();
    void paintGrid (juce::Graphics& g, const juce::Rectangle<float>& area);
    void paintGuideLines (juce::Graphics& g);
    void paintHandle (juce::Graphics& g, const Point& p, bool primary, bool highlighted, juce::Colour glow);
    juce::Path pathThrough (const std::vector<Point>& samples) const;
    juce::Rectangle<int> backgroundArea() const noexcept;
    float playbackPhase() const noexcept;

    // Everything a paint shows besides the glow and the trail, compared with what the last
    // paint showed.
    struct Shown
    {
        // Held, so a new list can never take the address of the one last drawn.
        Formula::PointsSnapshot curve;
        float skew = 0.0f, amount = 0.0f, phase = 0.0f;
        int cells = 0, highlightIndex = -1;
        bool highlighted = false, tension = false;
        Mode mode = FLANGE_WARP;
        juce::Rectangle<int> size;

        bool operator== (const Shown&) const = default;
    };
    Shown currentlyShown() const;
    bool glowIsVisible() const noexcept;
    bool trailIsSettled() const noexcept;
    void wakeClock();

    bool isDragging = false;
    juce::Point<float> lastGraphPosition;
    std::vector<XYWaveformVisualizer*> backgroundComponents;
    ViewGlob& viewGlob;
    Formula& formula;
    std::vector<float> phaseTrail = std::vector<float> (12, 0.0f);
    std::optional<Shown> lastShown;
    bool playbackOnlyChange = false;
    double lastTrailTime = 0.0;
    double trailDue = 0.0;
    std::array<juce::Path, 2> dashedGuides;
    juce::Rectangle<int> dashedGuidesSize;

    // The panel, its outline, the grid and the guide lines, drawn once at the pixel size they
    // show at and copied to the screen, and the picture of the displays drawn over a copy of it:
    // one copy to the screen per paint instead of a gradient fill, the grid and a picture per
    // display. The panel is drawn again only when something on it changed.
    struct PanelKey
    {
        juce::Rectangle<int> pixels;
        float scale = 0.0f, margin = 0.0f, cornerSize = 0.0f;
        int cells = 0;
        bool guides = false;
        std::vector<float> columnGlow, rowGlow;

        bool operator== (const PanelKey&) const = default;
    };
    PanelKey panelKey;
    juce::Image panelPicture, displaysPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FormulaEditor)
};
