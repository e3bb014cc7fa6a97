/*
 * Builds a set of parameter controls on the running processor, places them from fixed rectangles
 * and reports their shown texts to probes. The controls sit in vectors whose order matters: the
 * same index selects a control, its rectangle and, for the numbered probes, the one that is asked.
 * Sliders and their name columns are joined by callbacks that swap the column's text during a
 * gesture.
 */
#include "tests/ui/harness/KnobsPanel.h"

#include "core/VeskUtils.h"

#include <stdexcept>
#include <tuple>

KnobsPanel::KnobsPanel (HarnessContext& c)
    : context (c),
      mix (*c.processor.parameters.wetMix, c.viewGlob),
      band (*c.processor.parameters.bandsplitLowCutoff, *c.processor.parameters.bandsplitHighCutoff, c.viewGlob),
      out (*c.processor.parameters.outGainDb, c.viewGlob),
      basicKnob (*c.processor.parameters.lfo1Rate, c.viewGlob, nullptr)
{
    auto& p = context.processor.parameters;
    const auto frames = VeskUtils::miscRootFolder().getChildFile ("knobFrames");

    const std::pair<MPF*, const char*> knobsToShow[] = {
        { p.rateHz, "rateHz" }, { p.pitch, "pitch" }, { p.positionRandomMs, "scatter" }, { p.feedback, "feedback" }
    };
    for (auto [parameter, folder] : knobsToShow)
    {
        knobs.push_back (std::make_unique<AnimatedKnobWName> (*parameter, frames.getChildFile (folder), context.viewGlob));
        // Filled in step with `knobs`, so that the "label" probe can find a knob by the parameter
        // at the same index.
        knobParameters.push_back (parameter);
        addAndMakeVisible (*knobs.back());
    }

    // As the basic view wires them: the name column shows the value text while a slider is held.
    const std::tuple<juce::Component*, const char*, bool, int> sliders[] = {
        { &mix, "Mix", true, 180 }, { &band, "Band", true, 310 }, { &out, "Out", false, 210 }
    };
    // The table's order fixes the indices in `named` that the wiring below, resized() and the
    // "name" probe use.
    for (auto [slider, name, left, width] : sliders)
    {
        named.push_back (std::make_unique<SimpleHorizontalSliderWName> (slider, context.viewGlob, name));
        named.back()->nameOnLeft = left;
        named.back()->nameWidth = width;
        addAndMakeVisible (*named.back());
    }
    auto showText = [] (SimpleHorizontalSliderWName& w)
    {
        // The reference stays good when the vector grows, because the vector holds pointers and
        // the objects do not move.
        return [&w] (juce::String text) { w.displayText = std::move (text); w.repaint(); };
    };
    auto showName = [] (SimpleHorizontalSliderWName& w)
    {
        // Puts the name back, in capitals, when the gesture ends and the value text is no longer
        // wanted.
        return [&w] { w.displayText = w.name.toUpperCase(); w.repaint(); };
    };
    mix.onValueText = showText (*named[0]);
    mix.onGestureEnd = showName (*named[0]);
    band.onValueText = showText (*named[1]);
    band.onGestureEnd = showName (*named[1]);
    out.onValueText = showText (*named[2]);
    out.onGestureEnd = showName (*named[2]);
    out.lockOverlayExcluded = true;
    addAndMakeVisible (basicKnob);

    fields.push_back (std::make_unique<BasicSlider> (*p.lfo1Phase, context.viewGlob, "Phase"));
    fields.push_back (std::make_unique<BasicSlider> (*p.sizeFactor, context.viewGlob, "Size"));
    // Applies to the "Size" field alone, the last one added so far.
    fields.back()->setToFancyMode();
    for (auto& field : fields)
        addAndMakeVisible (*field);

    context.viewGlob.setCurrentMode (context.processor.getCurrentMode());
    context.viewGlob.addThemeChangeRepaintingComponent (this);
    // An opaque component must cover its whole area in paint(), so the fillAll there has to stay.
    setOpaque (true);
}

KnobsPanel::~KnobsPanel()
{
    // The view context was given a bare pointer to this panel, which must be withdrawn before the
    // panel is gone.
    context.viewGlob.removeThemeChangeRepaintingComponent (this);
}

void KnobsPanel::paint (juce::Graphics& g)
{
    g.fillAll (context.viewGlob.assets.pluginBackgroundColor());
    g.setColour (juce::Colour (190, 190, 190));
    // Children paint after their parent, so the plate lies behind the compact knob and shows as a
    // 50-unit margin around it.
    g.fillRoundedRectangle (plateArea.toFloat(), 40.0f);
}

void KnobsPanel::resized()
{
    // The loops run to the number of controls, so a control added in the constructor needs a
    // rectangle added to the matching array.
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i]->setBounds (knobAreas[i]);
    for (size_t i = 0; i < named.size(); ++i)
        named[i]->setBounds (sliderAreas[i]);
    basicKnob.setBounds (basicKnobArea);
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i]->setBounds (fieldAreas[i]);
}

// A key that is not known here gives nullopt, whereas a known key with an argument that fits no
// control throws invalid_argument.
std::optional<juce::String> KnobsPanel::probe (const juce::String& key, const juce::String& arguments)
{
    if (key == "label")
    {
        // The knob is found by comparing parameter addresses, so a parameter without a knob here
        // ends in the throw below.
        const auto* parameter = context.processor.parameters.getMPFByName (arguments.trim());
        for (size_t i = 0; i < knobs.size(); ++i)
            if (knobParameters[i] == parameter)
                return knobs[i]->label.getText();
        throw std::invalid_argument ("no knob over " + arguments.toStdString());
    }

    if (key == "name")
    {
        // Text that holds no number reads as 0, so a bare "name" answers for Mix, while "name 1"
        // answers for Band and "name 3" throws.
        const auto index = arguments.trim().getIntValue();
        if (! juce::isPositiveAndBelow (index, (int) named.size()))
            throw std::invalid_argument ("no slider " + arguments.toStdString());
        return named[(size_t) index]->displayText;
    }

    // Read from the slider and not from the two parameters, so the answer is what the control
    // holds.
    if (key == "band")
        return juce::String (band.getLowValue(), 6) + " " + juce::String (band.getHighValue(), 6);

    if (key == "field")
    {
        const auto index = arguments.trim().getIntValue();
        if (! juce::isPositiveAndBelow (index, (int) fields.size()))
            throw std::invalid_argument ("no field " + arguments.toStdString());
        return fields[(size_t) index]->getValueText();
    }

    return std::nullopt;
}
