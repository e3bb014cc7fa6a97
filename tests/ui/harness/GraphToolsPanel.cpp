/*
 * Joins the graph toolbar and its shape popup to the processor and draws the resulting curve
 * beside them. A timer polls the formula 30 times a second and stores a changed snapshot in
 * shownCurve, the one source paint() draws from. The picture can therefore trail the "curve"
 * probe, which asks the processor directly, by about a tick.
 */
#include "tests/ui/harness/GraphToolsPanel.h"

GraphToolsPanel::GraphToolsPanel (HarnessContext& c)
    : context (c),
      toolbar (c.processor.shapeBrowserModel, c.processor, c.viewGlob, [&c] { c.processor.openGraphFileSaver(); }),
      popup (c.processor.shapeBrowserModel, c.viewGlob)
{
    addAndMakeVisible (toolbar);
    addChildComponent (popup);
    toolbar.setPopupComponent (&popup);
    startTimerHz (30);
}

GraphToolsPanel::~GraphToolsPanel() = default;

void GraphToolsPanel::resized()
{
    toolbar.setBounds (toolbarArea);
    popup.setBounds (popupArea);
    popup.toFront (false);
}

void GraphToolsPanel::timerCallback()
{
    auto curve = context.processor.parameters.timeWarp.formula.getPointsSnapshot();
    if (curve != shownCurve)
    {
        shownCurve = std::move (curve);
        // The 12-wide stroke reaches 6 beyond the box when the curve runs along its edge; the
        // margin of 20 covers that.
        repaint (curveArea.expanded (20));
    }
}

void GraphToolsPanel::paint (juce::Graphics& g)
{
    g.fillAll (context.isLightTheme() ? juce::Colour (82, 82, 82) : juce::Colour (12, 12, 12));

    const auto box = curveArea.toFloat();
    g.setColour (juce::Colour (30, 30, 30));
    g.fillRoundedRectangle (box, 24.0f);

    if (shownCurve == nullptr)
        return;
    const auto samples = Formula::samplePolyline (*shownCurve, 200);
    if (samples.size() < 2)
        return;

    juce::Path path;
    // Curve y grows upwards and screen y downwards, hence 1 - y. The point (0.5, 0.25) becomes
    // (0.5, 0.75) and lands at 2800, 1470 after scaling and moving.
    path.startNewSubPath ((float) samples.front().x, (float) (1.0 - samples.front().y));
    for (size_t i = 1; i < samples.size(); ++i)
        path.lineTo ((float) samples[i].x, (float) (1.0 - samples[i].y));
    path.applyTransform (juce::AffineTransform::scale (box.getWidth(), box.getHeight()).translated (box.getX(), box.getY()));
    g.setColour (ModeUtils::colourOf (context.viewGlob.currentMode));
    g.strokePath (path, juce::PathStrokeType (12.0f));
}

std::optional<juce::String> GraphToolsPanel::probe (const juce::String& key, const juce::String&)
{
    if (key == "curve")
        return juce::JSON::toString (context.processor.parameters.timeWarp.getState(), true);
    // Closing is tested first, so it is reported whatever isPopupOpen() says at that moment.
    if (key == "popup")
        return juce::String (toolbar.isPopupClosing() ? "closing" : toolbar.isPopupOpen() ? "open" : "closed");
    return std::nullopt;
}
