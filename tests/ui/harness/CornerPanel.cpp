/*
 * Simulates resizing an editor window with a child component, a constrainer and a corner handle.
 * When the child moves or changes size, the listener callback puts the handle back on its
 * bottom-right corner. The constrainer's start and end callbacks feed two counters, which probe()
 * reports along with the window's bounds.
 */
#include "tests/ui/harness/CornerPanel.h"

CornerPanel::CornerPanel (HarnessContext& c) : corner (&window, &constrainer, c.viewGlob)
{
    setOpaque (true);
    constrainer.setFixedAspectRatio (aspectRatio);
    // The limits follow the fixed ratio of about 0.737: 184 / 250 is 0.736 and 737 / 1000 is
    // 0.737, so the two rules do not pull against each other.
    constrainer.setSizeLimits (184, 250, 737, 1000);
    constrainer.onResizeStart = [this] { ++resizesStarted; };
    constrainer.onResizeEnd = [this] { ++resizesEnded; };

    addAndMakeVisible (window);
    addAndMakeVisible (corner);
    window.addComponentListener (this);
    window.setBounds (startBounds);
    componentMovedOrResized (window, false, true);
}

CornerPanel::~CornerPanel()
{
    window.removeComponentListener (this);
}

// At the start bounds the window ends at 389, 520, so the 40-unit corner is placed at 349, 480.
void CornerPanel::componentMovedOrResized (juce::Component&, bool, bool)
{
    // Where the editor keeps its corner.
    corner.setBounds (window.getRight() - cornerSize, window.getBottom() - cornerSize, cornerSize, cornerSize);
    corner.toFront (false);
}

void CornerPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (24, 26, 31));
}

void CornerPanel::Window::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (52, 55, 64));
    g.setColour (juce::Colour (255, 126, 178));
    g.drawRect (getLocalBounds(), 3);
    g.drawLine (0.0f, 0.0f, (float) getWidth(), (float) getHeight(), 2.0f);
}

std::optional<juce::String> CornerPanel::probe (const juce::String& key, const juce::String&)
{
    if (key == "window")
        return juce::String (window.getX()) + " " + juce::String (window.getY()) + " " + juce::String (window.getWidth()) + " "
             + juce::String (window.getHeight());
    if (key == "resizes")
        return juce::String (resizesStarted) + " " + juce::String (resizesEnded);
    return std::nullopt;
}
