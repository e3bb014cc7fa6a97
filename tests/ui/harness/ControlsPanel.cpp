#include "tests/ui/harness/ControlsPanel.h"

#include "core/VeskUtils.h"

#include <stdexcept>

ControlsPanel::ControlsPanel (HarnessContext& c) : context (c)
{
    auto& p = context.processor.parameters;
    const auto frames = VeskUtils::miscRootFolder().getChildFile ("knobFrames");

    const std::pair<MPF*, const char*> knobsToShow[] = {
        { p.rateHz, "rateHz" }, { p.pitch, "pitch" }, { p.positionRandomMs, "scatter" }, { p.feedback, "feedback" }
    };
    for (auto [parameter, folder] : knobsToShow)
    {
        knobs.push_back (std::make_unique<AnimatedKnobWName> (*parameter, frames.getChildFile (folder), context.viewGlob));
        knobParameters.push_back (parameter);
        addAndMakeVisible (*knobs.back());
    }

    fields.push_back (std::make_unique<BasicSlider> (*p.lfo1Rate, context.viewGlob, "Rate"));
    fields.push_back (std::make_unique<BasicSlider> (*p.sizeFactor, context.viewGlob, "Size"));
    fields.back()->setToFancyMode();
    for (auto& field : fields)
        addAndMakeVisible (*field);

    context.viewGlob.setCurrentMode (context.processor.getCurrentMode());
    context.viewGlob.addThemeChangeRepaintingComponent (this);
    setOpaque (true);
}

ControlsPanel::~ControlsPanel()
{
    context.viewGlob.removeThemeChangeRepaintingComponent (this);
}

void ControlsPanel::paint (juce::Graphics& g)
{
    g.fillAll (context.viewGlob.assets.pluginBackgroundColor());
}

void ControlsPanel::resized()
{
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i]->setBounds (knobAreas[i]);
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i]->setBounds (fieldAreas[i]);
}

std::optional<juce::String> ControlsPanel::probe (const juce::String& key, const juce::String& arguments)
{
    if (key == "label")
    {
        const auto* parameter = context.processor.parameters.getMPFByName (arguments.trim());
        for (size_t i = 0; i < knobs.size(); ++i)
            if (knobParameters[i] == parameter)
                return knobs[i]->label.getText();
        throw std::invalid_argument ("no knob over " + arguments.toStdString());
    }

    if (key == "field")
    {
        const auto index = arguments.trim().getIntValue();
        if (! juce::isPositiveAndBelow (index, (int) fields.size()))
            throw std::invalid_argument ("no field " + arguments.toStdString());
        return fields[(size_t) index]->getValueText();
    }

    return std::nullopt;
}
