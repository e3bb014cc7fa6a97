/*
 * Assembles the time-warp curve editor, its value fields and the two waveform displays over the
 * running processor. The displays are handed to the editor as background components and read the
 * processor's dry and wet feeds. probe() reads the curve from the processor's formula, not from
 * the drawing, and uses the editor just to turn curve coordinates into panel positions.
 */
#include "tests/ui/harness/GraphPanel.h"

#include <stdexcept>

namespace
{
// Keep this order in step with the labels "amount", "length", "quantize" and "skew" that the
// constructor passes beside it.
std::vector<MPF*> graphParameters (Parameters& p)
{
    return { p.positionDelayBeatsAmount, p.positionDelayBeatsRange, p.timeWarpQuantization, p.timeWarpSkewBiNorm };
}
} // namespace

// graphPanel takes graphEditor by reference, so the editor has to be declared, and thereby built,
// before it.
GraphPanel::GraphPanel (HarnessContext& c)
    : context (c),
      graphEditor (c.viewGlob, c.processor.parameters.timeWarp.formula),
      graphPanel (c.processor.parameters.timeWarp.id, "time warp", c.viewGlob, graphEditor,
                  graphParameters (c.processor.parameters), { "amount", "length", "quantize", "skew" }),
      dryDisplay (c.processor.dryFeed.signal, c.viewGlob, XYWaveformVisualizer::bothHalvesOutlined),
      wetDisplay (c.processor.wetFeed.signal, c.viewGlob, XYWaveformVisualizer::bothHalvesFilled),
      graphFramingImage (c.viewGlob.assets.graphFramingBackground(), c.viewGlob.assets.graphFramingBackground_Light(), c.viewGlob)
{
    graphEditor.hideGuideLines = false;
    graphEditor.eduTooltipAbove = false;
    addAndMakeVisible (graphPanel);
    addAndMakeVisible (graphFramingImage);
    graphEditor.addBackgroundComponent (&wetDisplay);
    graphEditor.addBackgroundComponent (&dryDisplay);
    wetDisplay.useOverrideTheme = false;

    // Neither the strip nor its children take the mouse, so clicks there go to whatever lies
    // beneath.
    toolbarStrip.setInterceptsMouseClicks (false, false);
    graphPanel.addExtraPayload (&toolbarStrip, toolbarHeight);
    graphPanel.setSlidersToFancyMode();
    graphEditor.stepEditorParameter = c.processor.parameters.stepEditorToggle;

    context.viewGlob.setCurrentMode (context.processor.getCurrentMode());
    context.viewGlob.addThemeChangeRepaintingComponent (&graphFramingImage);
    context.viewGlob.addThemeChangeRepaintingComponent (this);
    setOpaque (true);
}

GraphPanel::~GraphPanel()
{
    context.viewGlob.removeThemeChangeRepaintingComponent (this);
    context.viewGlob.removeThemeChangeRepaintingComponent (&graphFramingImage);
}

void GraphPanel::paint (juce::Graphics& g)
{
    g.fillAll (context.viewGlob.assets.pluginBackgroundColor());
}

void GraphPanel::resized()
{
    graphPanel.setBounds (getLocalBounds());
    // The framing art stops above the row of value fields. It was added after graphPanel and would
    // cover it, hence the move to the back.
    graphFramingImage.setBounds (getLocalBounds().withTrimmedBottom (FormulaEditorWKnobs::sliderRowHeight));
    graphFramingImage.toBack();
}

std::optional<juce::String> GraphPanel::probe (const juce::String& key, const juce::String& arguments)
{
    // One snapshot serves the whole call, so the index is checked against the same set of points
    // that it is then read from.
    const auto snapshot = context.processor.parameters.timeWarp.formula.getPointsSnapshot();
    // Runs just for the keys that need a point. Text that is not a number parses as 0 and so picks
    // the first point; a negative or too large index, or a missing snapshot, throws.
    const auto pointAt = [&] () -> const Point&
    {
        const auto index = arguments.trim().getIntValue();
        if (snapshot == nullptr || ! juce::isPositiveAndBelow (index, (int) snapshot->size()))
            throw std::invalid_argument ("no point " + arguments.toStdString());
        return (*snapshot)[(size_t) index];
    };

    if (key == "count")
        return juce::String (snapshot != nullptr ? (int) snapshot->size() : 0);

    if (key == "point")
    {
        const auto& p = pointAt();
        return juce::String (p.x, 6) + " " + juce::String (p.y, 6);
    }

    if (key == "at")
    {
        const auto& p = pointAt();
        // Two steps: from curve coordinates to the editor's own space, then from there to this
        // panel's, where a test can aim the mouse.
        const auto local = graphEditor.graphToLocal (p.x, p.y);
        const auto inPanel = getLocalPoint (&graphEditor, local);
        return juce::String (inPanel.x, 2) + " " + juce::String (inPanel.y, 2);
    }

    if (key == "curve")
        return juce::JSON::toString (context.processor.parameters.timeWarp.formula.getState(), true, 6);

    if (key == "playhead")
        return juce::String (context.processor.wetFeed.signal.lastPhase.load(), 6);

    if (key == "field")
    {
        const auto index = arguments.trim().getIntValue();
        // Fields count from 0, so "field 3" is the last when there are four.
        const auto& fields = graphPanel.getSliders();
        if (! juce::isPositiveAndBelow (index, (int) fields.size()))
            throw std::invalid_argument ("no field " + arguments.toStdString());
        return fields[(size_t) index]->getValueText();
    }

    return std::nullopt;
}
