#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/OptionalFX.h"
#include "toolkit/BasicKnob.h"
#include "toolkit/DecentFontSizeLAF.h"

#include <atomic>
#include <memory>
#include <vector>

class MPF;
class ViewGlob;

// The panel of one optional per-grain effect: an "on?" switch for the effect, which grains
// started from then on follow, and a knob per parameter of the effect. Message thread only.
class OptionalFXView : public juce::Component
{
public:
    OptionalFXView (OptionalFX effect, ViewGlob& viewGlob);
    ~OptionalFXView() override;

    // Shows the effect's current on flag (a profile sets it) without writing it back.
    void refresh();
    void resized() override;

    static constexpr int switchWidth = 90;

private:
    DecentFontSizeLAF lookAndFeel;
    std::atomic<bool>* onFlag;
    std::vector<MPF*> mpfs;

public:
    juce::ToggleButton onOffToggle { "on?" };
    std::vector<std::unique_ptr<BasicKnob>> knobs;

private:
    JUCE_DECLARE_NON_COPYABLE (OptionalFXView)
};
