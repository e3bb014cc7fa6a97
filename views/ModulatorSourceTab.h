#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/ModUX_Listener.h"

#include <functional>

// A tab naming one modulation source. Pressing it shows the source's editor; dragging from it
// is how the source is routed onto a control (every drag step and the release go to the view's
// ModUX); and while any source is dragged over it, it shows its own editor, so a source can be
// dropped on another source's parameters. It is never a drop target itself.
class ModulatorSourceTab : public ModUX_Listener, public juce::Component
{
public:
    ModulatorSourceTab (int modulatorId, juce::String name, ViewGlob& viewGlob);
    ~ModulatorSourceTab() override = default;

    void dragging (int sourceId, juce::Point<int> screenPosition) override;
    void dropped (int, juce::Point<int>) override {}

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    std::function<void()> onClick;
    const juce::String name;
    const int modulatorId;

    static constexpr float fontHeight = 60.0f;

    JUCE_DECLARE_NON_COPYABLE (ModulatorSourceTab)
};
