#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/ui/harness/HarnessContext.h"
#include "tests/ui/harness/HarnessProbe.h"
#include "toolkit/MyImage.h"
#include "toolkit/ThemeSpecificImage.h"
#include "views/FormulaEditor.h"
#include "views/FormulaEditorWKnobs.h"
#include "views/XYWaveformVisualizer.h"

// The time-warp graph band of the basic view on the running processor: the framing art, the
// curve editor over the dry and wet displays, its strip for the graph toolbar and its four value
// fields, built and placed as the view builds them (the band is the view's 342..2746 strip).
// Probes: "count" (points on the curve), "point N" (curve coordinates "x y" of point N),
// "at N" (design position "x y" of point N in this panel), "curve" (the curve's state JSON),
// "playhead" (the phase the playhead shows), "field N" (value text of the N-th field).
class GraphPanel : public juce::Component, public HarnessProbe
{
public:
    static constexpr int designWidth = 3728;
    static constexpr int designHeight = 2404;
    static constexpr int toolbarHeight = 160;

    explicit GraphPanel (HarnessContext&);
    ~GraphPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    std::optional<juce::String> probe (const juce::String& key, const juce::String& arguments) override;

private:
    HarnessContext& context;
    FormulaEditor graphEditor;
    FormulaEditorWKnobs graphPanel;
    XYWaveformVisualizer dryDisplay;
    XYWaveformVisualizer wetDisplay;
    ThemeSpecificImage graphFramingImage;
    juce::Component toolbarStrip;

    JUCE_DECLARE_NON_COPYABLE (GraphPanel)
};
