#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/DesignSize.h"
#include "core/ScopedTimer.h"
#include "toolkit/BasicKnob.h"
#include "toolkit/DecentFontSizeLAF.h"
#include "toolkit/ModDrop.h"
#include "toolkit/ViewGlob.h"
#include "views/FormulaEditor.h"
#include "views/FormulaEditorWKnobs.h"
#include "views/MetaModulator.h"
#include "views/OptionalFXView.h"
#include "views/SimpleModMatrix.h"

#include <memory>
#include <optional>
#include <vector>

class GranularEffectAudioProcessor;

// The modulation view, on the same design box as the basic view: every modulation
// source with its curve and parameters behind a column of tabs that are also the sources'
// drag handles, a save button for the current profile, plain knobs for 21 engine parameters,
// the per-grain effect panels and the list of every link. It has a view context of its own,
// so a drag started on its tabs only drops on its own controls. Message thread only.
class AdvancedView : public juce::Component
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "ADVANCED VIEW" };

public:
    static constexpr int designWidth = DesignSize::width;
    static constexpr int designHeight = DesignSize::height;

    explicit AdvancedView (GranularEffectAudioProcessor& processor);
    ~AdvancedView() override;

    void resized() override;
    // Follows a profile change: the effect switches show their new flags; the rest follows by
    // itself (link rows through the model's callbacks, curves at their next repaint).
    void modeChanged();

    ViewGlob& getViewGlob() noexcept { return viewGlob; }

    // What one modulator editor is made of: the tab name, the modulator's id, and its
    // parameters by id with their field names.
    struct EditorRecipe
    {
        const char* name;
        int modulatorId;
        std::vector<std::pair<const char*, int>> sliders;
    };
    static const std::vector<EditorRecipe>& editorRecipes();
    // The ids of the parameters that get a plain knob, in grid order.
    static const std::vector<int>& knobParameterIds();

private:
    GranularEffectAudioProcessor& processor;

public:
    ViewGlob viewGlob;

private:
    DecentFontSizeLAF lookAndFeel;

public:
    FormulaEditor timeWarpGraph;
    // In recipe order: each editor's graph (a curve editor, or a blank stand-in for a source
    // without a curve), then the editors.
    std::vector<std::unique_ptr<juce::Component>> graphs;
    std::vector<std::unique_ptr<FormulaEditorWKnobs>> editors;
    std::unique_ptr<MetaModulator> metaModulator;
    std::vector<std::unique_ptr<BasicKnob>> knobs;
    std::vector<std::unique_ptr<OptionalFXView>> optionalFXViews;
    SimpleModMatrix modMatrix;
    ModDrop modDrop;
    juce::TextButton saveModeButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdvancedView)
};
