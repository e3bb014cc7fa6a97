#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/ui/harness/HarnessContext.h"
#include "tests/ui/harness/HarnessProbe.h"
#include "toolkit/AnimatedKnobWName.h"
#include "toolkit/BasicKnob.h"
#include "toolkit/BasicSlider.h"
#include "toolkit/BiParameterHorizontalSlider.h"
#include "toolkit/SimpleHorizontalSlider.h"
#include "toolkit/SimpleHorizontalSliderWName.h"

#include <memory>
#include <vector>

// The parameter controls on the running processor, laid out as the basic view places them:
// four frame knobs in a row with their name strips, the "Mix", "Band" and "Out" sliders with
// their name columns, a compact knob on a plate and two value fields. Probes: "label NAME" (the
// strip text of the knob over the parameter with that display name), "name N" (the text of the
// N-th slider's name column: 0 Mix, 1 Band, 2 Out), "band" (the shown low and high ends) and
// "field N" (the value text of the N-th value field, from 0).
class KnobsPanel : public juce::Component, public HarnessProbe
{
public:
    static constexpr int designWidth = 3728;
    static constexpr int designHeight = 2600;

    // Knob boxes (606 x 727: knob and name strip), left to right.
    static inline const juce::Rectangle<int> knobAreas[] = {
        { 202, 150, 606, 727 }, { 1055, 150, 606, 727 }, { 2065, 150, 606, 727 }, { 2920, 150, 606, 727 }
    };
    // Mix, Band, Out.
    static inline const juce::Rectangle<int> sliderAreas[] = { { 202, 1050, 1600, 200 }, { 202, 1300, 1600, 200 }, { 202, 1550, 1600, 200 } };
    static inline const juce::Rectangle<int> plateArea { 2026, 1050, 1500, 700 };
    static inline const juce::Rectangle<int> basicKnobArea { 2076, 1100, 1400, 600 };
    static inline const juce::Rectangle<int> fieldAreas[] = { { 202, 2000, 1500, 224 }, { 2026, 2000, 1500, 224 } };

    explicit KnobsPanel (HarnessContext&);
    ~KnobsPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    std::optional<juce::String> probe (const juce::String& key, const juce::String& arguments) override;

private:
    HarnessContext& context;
    std::vector<std::unique_ptr<AnimatedKnobWName>> knobs;
    std::vector<const MPF*> knobParameters;
    SimpleHorizontalSlider mix;
    BiParameterHorizontalSlider band;
    SimpleHorizontalSlider out;
    std::vector<std::unique_ptr<SimpleHorizontalSliderWName>> named;
    BasicKnob basicKnob;
    std::vector<std::unique_ptr<BasicSlider>> fields;

    JUCE_DECLARE_NON_COPYABLE (KnobsPanel)
};
