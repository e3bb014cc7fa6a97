#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/InterLink.h"
#include "views/SimpleModComponentSlider.h"

class DecentFontSizeLAF;
class Parameters;
class ViewGlob;

// One row of the modulation matrix: the link's source and destination names, then its
// combination ("+" adds, "*" multiplies), amount (with a x0.1 fine scale for small amounts),
// polarity and a remove button whose action the matrix supplies.
//
// The row is built from a copy of the link and keeps only its id: it writes each user edit
// through Parameters, which finds the link under its lock and republishes it for the audio
// path. A row whose link has gone (a profile applied on a host's thread before the matrix
// rebuilt) writes nothing. Building the row writes nothing either: the controls are set
// silently, so opening a window never changes a link. Message thread only.
class SimpleModComponent : public juce::Component
{
public:
    SimpleModComponent (const InterLink& link, Parameters& parameters, ViewGlob& viewGlob, DecentFontSizeLAF& lookAndFeel);
    ~SimpleModComponent() override;

    void resized() override;

    // Below this size an amount is shown ten times larger with the fine scale on.
    static constexpr float fineThreshold = 0.05f;

    juce::Label sourceLabel;
    juce::Label targetLabel;
    SimpleModComponentSlider amountSlider;
    juce::ToggleButton bipolarToggle { "bi" };
    juce::ToggleButton fineToggle { "x.1" };
    juce::ComboBox combineBox;
    juce::TextButton removeButton { "remove" };

    int getLinkId() const noexcept { return linkId; }

private:
    void writeAmount();

    Parameters& parameters;
    const int linkId;

    JUCE_DECLARE_NON_COPYABLE (SimpleModComponent)
};
