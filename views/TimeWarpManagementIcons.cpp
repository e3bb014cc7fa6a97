/*
 * Lays out six icons with dividers between them and forwards their presses to the shape catalogue,
 * the processor's parameters, the save callback or the popup. The step switch works in both
 * directions: a press writes the parameter through the attachment, and the attachment's callback
 * sets the switch from the parameter. Popup state shows in two places, the browse icon's colour
 * and the tab that paint draws behind it. Mode changes arrive through the listener and recolour
 * the step switch's image.
 */
#include "views/TimeWarpManagementIcons.h"

#include "core/PluginProcessor.h"
#include "core/TempPresetBrowserModel.h"
#include "toolkit/ViewGlob.h"

namespace
{
// Every icon's inset is measured against this width, even where its own slot is wider.
constexpr int referenceSlot = 244;
constexpr float tabOverhang = 32.0f;
constexpr float tabFlare = 24.0f;
const juce::Colour tabColour (24, 24, 24);
}

// The attachment's callback sets stepEditorToggle, so the toggle must stay declared before the
// attachment: it is then built first and destroyed last.
TimeWarpManagementIcons::TimeWarpManagementIcons (TempPresetBrowserModel& catalogue, GranularEffectAudioProcessor& p,
                                                  ViewGlob& context, std::function<void()> saveAction)
    : shapeCatalogue (catalogue),
      processor (p),
      viewGlob (context),
      browseButton (context.assets.graphIconNew()),
      saveButton (context.assets.save()),
      stepEditorToggle (context.assets.pencilIcon(), context.assets.pencilIcon()),
      stepEditorAttachment (*p.parameters.stepEditorToggle, [this] (float value) { stepEditorToggle.setState (value >= 0.5f); }),
      initButton (context.assets.initIcon()),
      steppyButton (context.assets.steppyIcon()),
      curvyButton (context.assets.wigglyIcon()),
      onSave (std::move (saveAction))
{
    // The order must match iconWidths and slotWidths, which resized reads by the same index.
    icons = { &browseButton, &saveButton, &stepEditorToggle, &initButton, &steppyButton, &curvyButton };
    for (auto* icon : icons)
        addAndMakeVisible (*icon);

    browseButton.onClick = [this] { togglePopup(); };
    saveButton.onClick = [this]
    {
        if (onSave != nullptr)
            onSave();
    };
    stepEditorToggle.onToggle = [this] (bool on) { stepEditorAttachment.setValueAsCompleteGesture (on ? 1.0f : 0.0f); };
    initButton.onClick = [this] { shapeCatalogue.findAndLoad (initFolder, initShape, false); };
    steppyButton.onClick = [this] { processor.parameters.randomizePatternSteppy(); };
    curvyButton.onClick = [this] { processor.parameters.randomizePatternWiggly(); };
    stepEditorAttachment.sendInitialUpdate();

    // Starts at 1 because a divider sits between two icons: six icons get five.
    for (size_t i = 1; i < icons.size(); ++i)
    {
        dividers.push_back (std::make_unique<DividerLine>());
        addAndMakeVisible (*dividers.back());
    }

    browseButton.eduDescription = "Browse graph presets";
    saveButton.eduTitle = "Save Graph Preset";
    saveButton.eduDescription = "Save graph preset";
    stepEditorToggle.eduTitle = "Step Editor Toggle";
    stepEditorToggle.eduDescription = "Enable step drawing to connect two adjacent breakpoints with a horizontal line. "
                                      "Hold +Shift to toggle step drawing while in standard mode. "
                                      "Change the step length by selecting a different quantization value";
    initButton.eduTitle = "Graph Init";
    initButton.eduDescription = "Clear all breakpoints and reset the graph input panel";
    steppyButton.eduTitle = "Random (Steppy)";
    steppyButton.eduDescription = "Randomize the time warp graph panel with emphasis on steps";
    curvyButton.eduTitle = "Random (Curvy)";
    curvyButton.eduDescription = "Randomize the time warp graph with emphasis on curves";

    viewGlob.addModeChangeListener (this);
    // The context's profile may have been set before the toolbar was built.
    onModeChange (viewGlob.currentMode);
    constructionTimer.reset();
}

TimeWarpManagementIcons::~TimeWarpManagementIcons()
{
    viewGlob.removeModeChangeListener (this);
}

void TimeWarpManagementIcons::popupOpened()
{
    recolourBrowseIcon (ModeUtils::colourOf (viewGlob.currentMode));
}

void TimeWarpManagementIcons::popupClosed()
{
    recolourBrowseIcon (juce::Colour (MyAssets::iconColour));
    repaint();
}

// replaceColour changes only parts drawn in exactly the old colour, so browseIconColour must
// record what the icon shows now. If it fell behind, the next call would match nothing and the
// icon would keep its colour.
void TimeWarpManagementIcons::recolourBrowseIcon (juce::Colour colour)
{
    if (auto* drawable = browseButton.getDrawable())
        drawable->replaceColour (browseIconColour, colour);
    browseIconColour = colour;
    browseButton.repaint();
}

void TimeWarpManagementIcons::onModeChange (Mode newMode)
{
    // Two separate drawables are needed, since recolouring a shared one would tint the off state
    // too. Starting from fresh icons also means the search colour is iconColour again, whatever
    // the previous mode was.
    auto plain = viewGlob.assets.pencilIcon();
    auto coloured = viewGlob.assets.pencilIcon();
    if (coloured != nullptr)
        coloured->replaceColour (juce::Colour (MyAssets::iconColour), ModeUtils::colourOf (newMode));
    stepEditorToggle.button.setImages (plain.get(), nullptr, nullptr, nullptr, coloured.get());
}

void TimeWarpManagementIcons::resized()
{
    // Centres the row vertically. The height is taken from the rounded top, so an odd difference
    // makes it one off: height 100 gives 88, height 101 gives 89.
    const int top = (getHeight() - rowHeight) / 2;
    const juce::Rectangle<int> row (rowMargin, top, juce::jmax (0, getWidth() - 2 * rowMargin), getHeight() - 2 * top);

    int x = row.getX();
    for (size_t i = 0; i < icons.size(); ++i)
    {
        // The slot is what remains of the row, up to its full width, so a narrow toolbar squeezes
        // the rightmost icons first. The browse icon has inset (244 - 150) / 2 = 47 and width 318
        // - 94 = 224; the save icon has inset 80 and width 84. All slots, dividers and margins
        // together need 1932.
        const int slot = juce::jmax (0, juce::jmin (row.getRight() - x, slotWidths[i]));
        const int inset = (referenceSlot - iconWidths[i]) / 2;
        icons[i]->setBounds (x + inset, row.getY(), juce::jmax (0, slot - 2 * inset), row.getHeight());
        x += slot;

        if (i < dividers.size())
        {
            const int width = juce::jmax (0, juce::jmin (row.getRight() - x, dividerWidth));
            dividers[i]->setBounds (x, row.getY(), width, row.getHeight());
            x += width;
        }
    }
}

void TimeWarpManagementIcons::paint (juce::Graphics& g)
{
    if (! isOpen)
        return;

    const auto height = (float) getHeight();
    // The tab reaches 32 past the browse button on both sides: a button at x 147 and 224 wide
    // gives edges at 115 and 403.
    const float left = (float) browseButton.getX() - tabOverhang;
    const float right = left + juce::jmax (0.0f, (float) browseButton.getWidth() + 2.0f * tabOverhang);

    juce::Path outline;
    // The short feet at the bottom turn the lower corners outwards, so rounding makes them flare
    // into the bottom edge instead of curving in under the tab.
    outline.startNewSubPath (left - tabFlare, height);
    outline.lineTo (left, height);
    outline.lineTo (left, 0.0f);
    outline.lineTo (right, 0.0f);
    outline.lineTo (right, height);
    outline.lineTo (right + tabFlare, height);
    outline.closeSubPath();

    g.setColour (tabColour);
    g.fillPath (outline.createPathWithRoundedCorners (24.0f));
}
