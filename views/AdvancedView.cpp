/*
 * Builds an editing panel over modulators and parameters found by numeric id. Two static tables
 * drive the constructor: each recipe becomes a graph with named sliders, grouped under
 * metaModulator, and each listed id becomes a knob; parameter ids that are not found are skipped.
 * resized() cuts strips from the top and bottom and gives the rest to the knob grid. It uses
 * metaModulator unchecked, so the view must not be sized before that is made.
 */
#include "views/AdvancedView.h"

#include "core/PluginProcessor.h"
#include "engine/CurveModulator.h"

#include <cmath>

const std::vector<AdvancedView::EditorRecipe>& AdvancedView::editorRecipes()
{
    // Each row holds a name, a modulator id and pairs of slider label and parameter id; row order
    // is the order of the editors. Parameter 6 stands in three unison rows and in the knob list,
    // so it can have several controls at once.
    static const std::vector<EditorRecipe> recipes {
        { "time warp", 0, { { "amount", 9 }, { "length", 8 }, { "quantization", 11 }, { "skew", 30 } } },
        { "time warp deriv", 21, { { "amount", 78 } } },
        { "lfo1", 2, { { "amount", 15 }, { "rate", 16 }, { "phase", 26 } } },
        { "lfo2", 16, { { "amount", 50 }, { "rate", 51 }, { "phase", 52 } } },
        { "lfo3", 17, { { "amount", 53 }, { "rate", 54 }, { "phase", 55 } } },
        { "oct n 1", 25, { { "amount", 82 } } },
        { "Dlfo1", 18, { { "rate", 56 }, { "amt", 57 }, { "phase", 58 }, { "quantization", 59 } } },
        { "unison 1", 1, { { "amount", 14 }, { "voices", 6 } } },
        { "unison 2", 7, { { "amount", 28 }, { "voices", 6 } } },
        { "unison 3", 8, { { "amount", 29 }, { "voices", 6 } } },
        { "uni list 1", 9, {} },
        { "rand1", 3, { { "amt", 19 }, { "quantization", 24 } } },
        { "rand2", 6, { { "amt", 23 } } },
        { "rand3 (c)", 10, { { "amt", 33 }, { "quantization", 34 } } },
        { "rand4", 11, { { "amt", 35 } } },
        { "grain seq", 15, { { "amt", 47 }, { "length", 48 }, { "quantization", 49 } } },
        { "grain seq2", 20, { { "amt", 72 }, { "length", 73 }, { "quantization", 74 } } },
        { "randBias1", 14, { { "amt", 46 }, { "bias", 45 } } },
        { "arp", 19, { { "note phasor", 60 }, { "scale", 61 }, { "oct range", 62 } } },
        { "macro1", 4, { { "macro val", 21 } } },
        { "macro2", 5, { { "macro val", 22 } } },
        { "macro3", 12, { { "macro val", 43 } } },
        { "macro4", 13, { { "macro val", 44 } } },
        { "i macro1", 22, { { "macro val", 79 } } },
        { "i macro2", 23, { { "macro val", 80 } } },
        { "i macro3", 24, { { "macro val", 81 } } },
    };
    return recipes;
}

const std::vector<int>& AdvancedView::knobParameterIds()
{
    // The order here fills the knob grid row by row.
    static const std::vector<int> ids { 1, 2, 3, 5, 7, 12, 6, 10, 13, 25, 27, 31, 32, 39, 40, 41, 75, 76, 77, 83, 84 };
    return ids;
}

AdvancedView::AdvancedView (GranularEffectAudioProcessor& p)
    : processor (p),
      viewGlob (p.parameters),
      lookAndFeel (viewGlob),
      timeWarpGraph (viewGlob, p.parameters.timeWarp.formula),
      modMatrix (p.parameters, viewGlob)
{
    auto& parameters = processor.parameters;

    std::vector<FormulaEditorWKnobs*> editorPointers;
    for (const auto& recipe : editorRecipes())
    {
        // Each branch below sets this, so the dereference further down is sound: the time warp
        // uses the member graph, a curve modulator gets a formula editor, and the rest get an
        // empty label. An id without a modulator also ends at the label, since dynamic_cast of
        // null gives null.
        juce::Component* graph = nullptr;
        if (recipe.modulatorId == parameters.timeWarp.id)
        {
            graph = &timeWarpGraph;
        }
        else if (auto* curve = dynamic_cast<CurveModulator*> (parameters.getModulatorById (recipe.modulatorId)))
        {
            graphs.push_back (std::make_unique<FormulaEditor> (viewGlob, curve->formula));
            graph = graphs.back().get();
        }
        else
        {
            graphs.push_back (std::make_unique<juce::Label>());
            graph = graphs.back().get();
        }

        // Filled in step, so that one index means the same slider in both; an id that is not found
        // adds to neither.
        std::vector<MPF*> sliderParameters;
        std::vector<juce::String> sliderNames;
        for (const auto& [sliderName, id] : recipe.sliders)
        {
            if (auto* mpf = parameters.getMPFById (id))
            {
                sliderParameters.push_back (mpf);
                sliderNames.push_back (sliderName);
            }
        }

        editors.push_back (std::make_unique<FormulaEditorWKnobs> (recipe.modulatorId, recipe.name, viewGlob, *graph,
                                                                  sliderParameters, sliderNames));
        // The raw pointer survives growth of the vector, because only the unique_ptr moves and the
        // editor stays where it is.
        editorPointers.push_back (editors.back().get());
    }

    metaModulator = std::make_unique<MetaModulator> (editorPointers, viewGlob);

    for (const auto& fx : processor.grainEngine.grain.getOptionalFXStructs())
    {
        optionalFXViews.push_back (std::make_unique<OptionalFXView> (fx, viewGlob));
        addAndMakeVisible (*optionalFXViews.back());
    }

    timeWarpGraph.hideGuideLines = false;

    addAndMakeVisible (*metaModulator);
    addAndMakeVisible (modMatrix);
    addAndMakeVisible (modDrop);

    viewGlob.modUX.onDragStateChanged = [this] (bool isDragging) { modDrop.setIsShowing (isDragging); };

    for (int id : knobParameterIds())
    {
        if (auto* mpf = parameters.getMPFById (id))
        {
            knobs.push_back (std::make_unique<BasicKnob> (*mpf, viewGlob, nullptr));
            addAndMakeVisible (*knobs.back());
        }
    }

    addAndMakeVisible (saveModeButton);
    saveModeButton.setLookAndFeel (&lookAndFeel);
    saveModeButton.setButtonText ("SAVE MODE");
    saveModeButton.onClick = [this]
    {
        // The callback captures nothing from the view, so it can still run if the view has closed
        // before the saver answers. Success is silent.
        processor.openModeFileSaver ([] (const juce::Result& result)
        {
            if (result.failed())
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "The mode was not saved",
                                                        result.getErrorMessage());
        });
    };

    constructionTimer.reset();
}

AdvancedView::~AdvancedView()
{
    // Detaches the button from the view's own look-and-feel before the members are destroyed. The
    // drag callback captures this and is dropped so that it cannot reach modDrop during teardown.
    saveModeButton.setLookAndFeel (nullptr);
    viewGlob.modUX.onDragStateChanged = nullptr;
}

void AdvancedView::modeChanged()
{
    for (auto& panel : optionalFXViews)
        panel->refresh();
    // Called by hand because a mode change leaves the bounds alone, so JUCE would not lay the view
    // out again.
    resized();
}

void AdvancedView::resized()
{
    metaModulator->setShowTabs (true);

    // Each cut is capped at what is left, so earlier cuts win in a short view. At height 3000, the
    // top margin, metaModulator and button leave 770, which modMatrix takes whole, and the panels
    // and knobs get no height.
    auto area = getLocalBounds();
    area.removeFromTop (juce::jmin (area.getHeight(), 160));
    metaModulator->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 2000)));
    saveModeButton.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 70)));
    modMatrix.setBounds (area.removeFromBottom (juce::jmin (area.getHeight(), 800)));

    auto strip = area.removeFromBottom (juce::jmin (area.getHeight(), 800));
    if (! optionalFXViews.empty())
    {
        // Rounds down so that the panels fit: three in a strip of 800 get 266 each, with 2 pixels
        // left over.
        const int panelHeight = (int) ((float) strip.getHeight() / (float) optionalFXViews.size());
        for (auto& panel : optionalFXViews)
            panel->setBounds (strip.removeFromTop (juce::jmin (strip.getHeight(), panelHeight)));
    }

    const int n = (int) knobs.size();
    if (n > 0)
    {
        // Makes a nearly square grid, rounding both counts up so that each knob has a cell: 21
        // knobs give 5 columns and (21 + 4) / 5 = 5 rows. The test for n above keeps rows from
        // being 0 in the division below.
        const int columns = juce::jmax (1, (int) std::ceil (std::sqrt ((double) n)));
        const int rows = (n + columns - 1) / columns;
        const int cellWidth = getWidth() / columns;
        const int cellHeight = area.getHeight() / rows;
        for (int i = 0; i < n; ++i)
            knobs[(size_t) i]->setBounds (area.getX() + (i % columns) * cellWidth, area.getY() + (i / columns) * cellHeight,
                                          cellWidth, cellHeight);
    }

    // Covers the whole view in front of its siblings, yet takes no keyboard focus, and neither it
    // nor its children catch clicks meant for the controls beneath.
    modDrop.setBounds (getLocalBounds());
    modDrop.toFront (false);
    modDrop.setInterceptsMouseClicks (false, false);
}
