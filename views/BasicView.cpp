/*
 * Builds the plug-in's main view and keeps it in step with the processor's parameters, profile and
 * theme. The constructor ties parameters, waveform feeds and browser models to the graph, knobs,
 * sliders, toggles and popups, which share the context in viewGlob. Once the controls are in the
 * component tree, it walks them to collect those that can be locked. Layout takes its positions
 * from one fixed table of rectangles and sets the stacking order again on every pass, so
 * backgrounds, lock veil, lock toggles and popups keep their depth. Profile and theme changes come
 * in through modeChanged and onThemeChange, which update the existing parts rather than rebuild
 * the view.
 */
#include "views/BasicView.h"

#include "core/PluginProcessor.h"
#include "core/VeskUtils.h"
#include "toolkit/ControlParameter.h"
#include "toolkit/LockableComponent.h"
#include "toolkit/NativeWindowFill.h"

#include <cmath>

namespace
{
// A shape file that could not be written is said so; the curve itself is untouched.
void showSaveFailure (const juce::Result& result)
{
    // A successful result shows nothing. The box is asynchronous, so the saver's callback returns
    // at once and does not wait for the user to close it.
    if (result.failed())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "The graph was not saved", result.getErrorMessage());
}

// Joins a path only and does not look at the disk. The result may be a single picture ("warp.png")
// or a folder of them ("leftSectionHeaders"), as the caller needs.
juce::File sdImagesFolder (const char* name)
{
    return VeskUtils::miscRootFolder().getChildFile ("sd images").getChildFile (name);
}

// The name must be one the parameter set knows: the result is a reference, so there is no way to
// report a miss, and the assertion speaks up in debug builds only.
MPF& findParameter (Parameters& parameters, const juce::String& name)
{
    auto* mpf = parameters.getMPFByName (name);
    jassert (mpf != nullptr);
    return *mpf;
}

// One of the catalogue's pictures, decoded when it is first shown (and only in the theme shown).
ScaledPicture::Loader picture (const MyAssets& assets, juce::Image (MyAssets::*accessor)() const)
{
    // The loader keeps a reference to the assets, so they must outlive the picture. In this view
    // they belong to viewGlob, which is declared before the pictures and is therefore destroyed
    // after them.
    return [&assets, accessor] { return (assets.*accessor)(); };
}

// One of the catalogue's large pictures, decoded straight to the size it shows at.
ScaledPicture::SizedLoader sizedPicture (const MyAssets& assets, juce::Image (MyAssets::*accessor) (int, int) const)
{
    return [&assets, accessor] (int width, int height) { return (assets.*accessor) (width, height); };
}

// One of the large pictures of "sd images", decoded straight to the size it shows at when it is
// first shown (and only in the theme shown).
ScaledPicture::SizedLoader diskPicture (const char* name)
{
    // The path is worked out now and captured by value, so the loader refers to nothing in the
    // view. That matters for the pictures that are decoded on the picture thread.
    return [file = sdImagesFolder (name)] (int width, int height) { return MyAssets::loadDiskImageWithin (file, width, height); };
}

// The square of `size` centred on the area's centre, in whole units.
juce::Rectangle<int> centredSquare (juce::Rectangle<int> area, int size)
{
    // Each half is an integer division, so odd sizes round down. For the area { 202, 3050, 606,
    // 727 } and size 160, x is 202 + 303 - 80 = 425 and y is 3050 + 363 - 80 = 3333. An area
    // smaller than the size gives a square that hangs over its edges.
    return { area.getX() + area.getWidth() / 2 - size / 2, area.getY() + area.getHeight() / 2 - size / 2, size, size };
}
}

const juce::StringArray& BasicView::knobNames()
{
    // The order is shared with the constructor's knobParameters table and with the knobs array in
    // designRectangles(): the same index must mean the same knob in all three.
    static const juce::StringArray names { "Resolution", "Pitch", "Scatter", "Feedback",
                                           "Profile Macro 1", "Profile Macro 2", "Profile Macro 3", "Profile Macro 4" };
    return names;
}

// Members are built in the order the class declares them, whatever the order of this list. The
// parts handed to others rely on it: viewGlob comes before everything that takes it, graphEditor
// before graphPanel, and each slider before the row that holds its address.
BasicView::BasicView (GranularEffectAudioProcessor& p)
    : processor (p),
      viewGlob (p.parameters),
      graphEditor (viewGlob, p.parameters.timeWarp.formula),
      graphPanel (p.parameters.timeWarp.id, "time warp", viewGlob, graphEditor,
                  { p.parameters.positionDelayBeatsAmount, p.parameters.positionDelayBeatsRange,
                    p.parameters.timeWarpQuantization, p.parameters.timeWarpSkewBiNorm },
                  { "amount", "length", "quantize", "skew" }),
      dryDisplay (p.dryFeed.signal, viewGlob, XYWaveformVisualizer::bothHalvesOutlined),
      wetDisplay (p.wetFeed.signal, viewGlob, XYWaveformVisualizer::bothHalvesFilled),
      graphFramingImage (diskPicture ("screenbg.png"), diskPicture ("screenbg_light.png"), viewGlob),
      graphToolbar (p.shapeBrowserModel, p, viewGlob, [&p] { p.openGraphFileSaver (showSaveFailure); }),
      graphShapePopup (p.shapeBrowserModel, viewGlob),
      profilePopup (p.modeBrowserModel, viewGlob),
      profileBar (p.modeBrowserModel, viewGlob),
      presetPopup (p.presetBrowserModel, viewGlob),
      presetBar (p.presetBrowserModel, p, viewGlob),
      productLogo (picture (viewGlob.assets, &MyAssets::vortelleLogoOnly), picture (viewGlob.assets, &MyAssets::vortelleLogoOnly_Light), viewGlob),
      makerLogoMark (picture (viewGlob.assets, &MyAssets::tovoAudioLogoOnly), picture (viewGlob.assets, &MyAssets::tovoAudioLogoOnly_Light), viewGlob),
      mixSlider (*p.parameters.wetMix, viewGlob),
      outSlider (*p.parameters.outGainDb, viewGlob),
      bandSlider (*p.parameters.bandsplitLowCutoff, *p.parameters.bandsplitHighCutoff, viewGlob),
      mixSliderRow (&mixSlider, viewGlob, "Mix"),
      outSliderRow (&outSlider, viewGlob, "Out"),
      bandSliderRow (&bandSlider, viewGlob, "Band"),
      pitchSnapToggle (viewGlob.assets.pitchQuantOn_Shadowed(), viewGlob.assets.pitchQuantOff_Shadowed(), *p.parameters.pitchQuant),
      pingPongToggle (viewGlob.assets.pingPongOn_Shadowed(), viewGlob.assets.pingPongOff_Shadowed(), *p.parameters.pingPong),
      leftTexture (diskPicture ("warp.png"), diskPicture ("warp_light.png"), viewGlob),
      rightTexture (diskPicture ("profile_panel_stripped.png")),
      bottomBarImage (sizedPicture (viewGlob.assets, &MyAssets::bottomBarBackgroundWithin),
                      sizedPicture (viewGlob.assets, &MyAssets::bottomBarBackground_LightWithin), viewGlob),
      topBarImage (sizedPicture (viewGlob.assets, &MyAssets::topBarBackgroundWithin),
                   sizedPicture (viewGlob.assets, &MyAssets::topBarBackground_LightWithin), viewGlob),
      leftHeaderImage (sdImagesFolder ("leftSectionHeaders"), viewGlob),
      rightHeaderImage (sdImagesFolder ("combinedRightSection"), viewGlob),
      warpLabel ("WARP", viewGlob),
      profileLabel ("PROFILE", viewGlob),
      diceButton (viewGlob.assets.diceIconSVG()),
      lockToggleButton (viewGlob.assets.topLockIconToggledOnState(), viewGlob.assets.unlockedIcon()),
      settingsPopup (viewGlob, p.persistentState, *this, p),
      pitchParameter (findParameter (p.parameters, "Pitch"))
{
    graphEditor.hideGuideLines = false;
    graphEditor.eduTooltipAbove = false;

    addAndMakeVisible (graphPanel);
    addAndMakeVisible (graphFramingImage);
    // Each display goes to the back as it is added: the wet waveform lies over the dry one. The
    // dry one keeps its neutral grey; the wet one takes the profile's colours.
    graphEditor.addBackgroundComponent (&wetDisplay);
    graphEditor.addBackgroundComponent (&dryDisplay);
    wetDisplay.useOverrideTheme = false;

    {
        auto& parameters = p.parameters;
        const auto frames = VeskUtils::miscRootFolder().getChildFile ("knobFrames");
        // The position in this table is the knob's slot on the layout. Pitch must stay second,
        // because the pitch-snap code reaches its knob as knobs[1]. The text beside each parameter
        // is the folder its animation frames come from.
        const std::pair<MPF*, const char*> knobParameters[] = {
            { parameters.rateHz, "rateHz" }, { parameters.pitch, "pitch" }, { parameters.positionRandomMs, "scatter" },
            { parameters.feedback, "feedback" }, { parameters.macro1Amount, "macro1" }, { parameters.macro2Amount, "macro2" },
            { parameters.macro3Amount, "macro3" }, { parameters.macro4Amount, "macro4" }
        };
        for (auto [parameter, folder] : knobParameters)
        {
            knobs.push_back (std::make_unique<AnimatedKnobWName> (*parameter, frames.getChildFile (folder), viewGlob));
            addAndMakeVisible (*knobs.back());
        }
    }

    graphPanel.addExtraPayload (&graphToolbar, 160);
    graphToolbar.setPopupComponent (&graphShapePopup);
    // Added hidden, since addChildComponent does not make it visible. As a child of this view and
    // not of the toolbar, the popup is not clipped to the toolbar's bounds and can reach down over
    // the left column.
    addChildComponent (graphShapePopup);

    addAndMakeVisible (presetBar);
    addChildComponent (settingsPopup);
    addAndMakeVisible (mixSliderRow);
    addAndMakeVisible (outSliderRow);
    addAndMakeVisible (bandSliderRow);
    for (auto [row, left, width] : { std::tuple { &mixSliderRow, true, 180 }, std::tuple { &outSliderRow, false, 210 },
                                     std::tuple { &bandSliderRow, true, 310 } })
    {
        row->nameOnLeft = left;
        row->nameWidth = width;
    }
    // While a slider reports a value, its row shows that text in place of the name; when the
    // gesture ends, showName puts the name back in capitals, "Mix" as "MIX". Both callbacks hold
    // the row by reference, which works because the rows are members of a view that cannot be
    // copied.
    auto showText = [] (SimpleHorizontalSliderWName& row)
    {
        return [&row] (juce::String text) { row.displayText = std::move (text); row.repaint(); };
    };
    auto showName = [] (SimpleHorizontalSliderWName& row)
    {
        return [&row] { row.displayText = row.name.toUpperCase(); row.repaint(); };
    };
    mixSlider.onValueText = showText (mixSliderRow);
    mixSlider.onGestureEnd = showName (mixSliderRow);
    outSlider.onValueText = showText (outSliderRow);
    outSlider.onGestureEnd = showName (outSliderRow);
    bandSlider.onValueText = showText (bandSliderRow);
    bandSlider.onGestureEnd = showName (bandSliderRow);
    // This has to be set before collectLockables runs further down, since the flag is read there
    // once. It keeps the output slider out of the lockables, so it gets no lock toggle.
    outSlider.lockOverlayExcluded = true;

    addAndMakeVisible (pingPongToggle);
    addAndMakeVisible (pitchSnapToggle);
    pingPongToggle.eduTitle = "Ping-Pong Mode";
    pingPongToggle.eduDescription = "Vary the stereo position of alternating repeats generated by the feedback";
    pitchSnapToggle.eduTitle = "Pitch Snap Toggle";
    pitchSnapToggle.eduDescription = "Constrain the pitch value to semitone intervals";

    knobs[1]->knob.useQuantization = false;
    // The two callbacks divide the work. A change of state from whatever source only adjusts the
    // knob's step, while a user's click also writes the parameter and may move the pitch. The
    // direct call below sets the step for the state the toggle starts in.
    pitchSnapToggle.onStateChange = [this] { applyPitchSnap(); };
    pitchSnapToggle.onUserSwitch = [this] (bool on) { switchPitchSnap (on); };
    applyPitchSnap();

    diceButton.onClick = [this] { processor.randomize(); };
    diceButton.eduTitle = "Random Dice";
    diceButton.eduDescription = "Randomize all unlocked parameters";
    diceButton.eduTooltipAbove = false;

    // The list is read when the button is used, so it does not matter that it is filled later in
    // the constructor. It holds plain components, hence the cast to reach each one's lock toggle.
    lockToggleButton.onToggle = [this] (bool on)
    {
        lockOverlay.setVisible (on);
        for (auto* c : lockables)
            if (auto* lockable = dynamic_cast<LockableComponent*> (c))
                lockable->lockToggle.setVisible (on);
    };

    addAndMakeVisible (makerLogoMark);
    addAndMakeVisible (diceButton);
    addAndMakeVisible (settingsCreator);
    addAndMakeVisible (lockToggleButton);
    lockToggleButton.eduTitle = "Random Lock Overlay";
    lockToggleButton.eduDescription = "Exclude selected parameters from randomization";
    lockToggleButton.eduTooltipAbove = false;

    addAndMakeVisible (leftTexture);
    addAndMakeVisible (rightTexture);
    addAndMakeVisible (bottomBarImage);
    addAndMakeVisible (topBarImage);
    addAndMakeVisible (productLogo);

    graphPanel.setSlidersToFancyMode();
    // Step drawing follows the toolbar's pencil switch as well as Shift.
    graphEditor.stepEditorParameter = processor.parameters.stepEditorToggle;

    addAndMakeVisible (leftHeaderImage);
    addAndMakeVisible (rightHeaderImage);
    addAndMakeVisible (warpLabel);
    addAndMakeVisible (profileLabel);
    // The section header art carries the titles in its own lettering; the labels keep their
    // text and places but draw nothing over it.
    warpLabel.setColor (juce::Colours::transparentBlack);
    profileLabel.setColor (juce::Colours::transparentBlack);

    addChildComponent (presetPopup);
    presetBar.setPopupComponent (&presetPopup);
    addChildComponent (profilePopup);
    profileBar.setPopupComponent (&profilePopup);
    addAndMakeVisible (profileBar);

    // The order here counts. The veil is added after the controls, and the walk then adds the lock
    // toggles after the veil, so they lie above it and can be clicked. The walk makes every toggle
    // visible, so veil and toggles are hidden again until the lock button is switched on.
    addAndMakeVisible (lockOverlay);
    collectLockables (*this);
    lockOverlay.setVisible (false);
    for (auto* c : lockables)
        if (auto* lockable = dynamic_cast<LockableComponent*> (c))
            lockable->lockToggle.setVisible (false);

    addAndMakeVisible (eduTooltips);
    settingsCreator.gearButton.eduTooltipHidden = true;

    settingsPopup.init();

    // The three largest pictures are decoded on the picture thread, so the window shows at once;
    // until they come, each shows as a plain fill of its mean colour.
    graphFramingImage.decodeInBackground (pictureWorker, juce::Colour (3, 3, 4), juce::Colour (67, 67, 68));
    leftTexture.decodeInBackground (pictureWorker, juce::Colour (10, 10, 11), juce::Colour (90, 90, 92));
    // One fill colour is enough here because this picture is the same in both themes; the two
    // above pass a dark and a light one.
    rightTexture.decodeInBackground (pictureWorker, juce::Colour (18, 18, 20));

    // The graph's panel covers the middle of its frame: the frame's art is not drawn under it.
    graphFramingImage.coveredArea = [this] { return graphFramingImage.getLocalArea (this, graphPanelCover()); };

    viewGlob.addThemeChangeRepaintingComponent (&graphFramingImage);
    viewGlob.addThemeChangeListener (this);
    // Called by hand for the theme already in force: the toggles were built with their dark
    // images, and a light theme needs them swapped and the icons recoloured.
    onThemeChange();

    // Ends the measurement here. The timer is a member declared ahead of the others, so it also
    // covers their construction, and without the reset it would run until the view is destroyed.
    constructionTimer.reset();
}

BasicView::~BasicView()
{
    viewGlob.removeThemeChangeListener (this);
    viewGlob.removeThemeChangeRepaintingComponent (&graphFramingImage);
}

// Walks the tree depth first from the given component, noting each lockable one and taking its
// lock toggle as a child of this view, whatever the control's own depth. An excluded component is
// skipped, but its children are still visited. It is meant to run once, as a second walk would
// enter every control in the list again.
void BasicView::collectLockables (juce::Component& c)
{
    if (auto* lockable = dynamic_cast<LockableComponent*> (&c); lockable != nullptr && ! lockable->lockOverlayExcluded)
    {
        lockables.push_back (&c);
        addAndMakeVisible (lockable->lockToggle);
    }

    // The lock toggles join this view's children during the walk: walk a copy.
    const auto children = c.getChildren();
    for (auto* child : children)
        collectLockables (*child);
}

void BasicView::applyPitchSnap()
{
    const bool on = pitchSnapToggle.getToggleState();
    // Before the first call the optional is empty and equals neither true nor false, so that call
    // always goes through. Later ones with an unchanged state stop here.
    if (appliedPitchSnap == on)
        return;
    appliedPitchSnap = on;

    // Only the knob's step changes: opening a window, a host, a preset or undo turning the snap
    // on must leave the sound as it is (a user's click snaps the pitch itself, switchPitchSnap).
    // The knob then moves on the grid in the user's own gestures. Without notification the
    // slider tells no one; it shows the parameter's value again, which the snap rounds for
    // display only.
    auto& knob = knobs[1]->knob;
    // The knob works on the normalised range, where a step of 0 means continuous. With the snap
    // on, a parameter at 0.51 shows as 24/48 = 0.5 and stays 0.51 itself. The step must be set
    // before the value: on switching off, reading the parameter again then brings the knob back to
    // 0.51 and not to the rounded 0.5.
    knob.setRange (0.0, 1.0, on ? pitchSnapStep : 0.0);
    knob.setValue ((double) static_cast<juce::AudioProcessorParameter&> (pitchParameter).getValue(), juce::dontSendNotification);
}

void BasicView::switchPitchSnap (bool on)
{
    // The toggle and the pitch change are recorded together, so a single undo takes back both.
    // Switching off writes only the toggle and leaves the pitch where it is.
    processor.undoManager.recordAsOneStep ([this, on]
    {
        pitchSnapToggle.writeParameter (on);
        if (! on)
            return;

        // The nearest semitone, halves upwards, as the knob's own step rounds.
        auto& pitch = static_cast<juce::AudioProcessorParameter&> (pitchParameter);
        const auto value = (double) pitch.getValue();
        // For 0.53 this gives 0.53 * 48 = 25.44, plus 0.5 is 25.94, rounded down to 25, and 25/48
        // is about 0.5208. The limits keep the result a valid normalised value.
        const auto snapped = (float) juce::jlimit (0.0, 1.0, std::floor (value / pitchSnapStep + 0.5) * pitchSnapStep);
        // A pitch already on the grid is left alone, so the host sees no empty gesture. Otherwise
        // the begin and end calls must enclose the change, as hosts expect when they record
        // automation.
        if (snapped != pitch.getValue())
        {
            pitch.beginChangeGesture();
            pitch.setValueNotifyingHost (snapped);
            pitch.endChangeGesture();
        }
    });
}

void BasicView::modeChanged()
{
    // The context takes the new mode first, so whatever reads it during the knob refresh and the
    // layout sees the new profile. The layout pass also asks the popups for their heights again.
    viewGlob.setCurrentMode (processor.getCurrentMode());
    for (auto& knob : knobs)
        knob->refresh();
    resized();
}

void BasicView::setShowTooltips (bool on)
{
    // Switching off also hides a tooltip that is on screen now. Switching on shows nothing by
    // itself.
    eduTooltips.showTooltips = on;
    if (! on)
        eduTooltips.setVisible (false);
}

void BasicView::setShowWaveformVisualizers (bool on)
{
    dryDisplay.setVisible (on);
    wetDisplay.setVisible (on);
}

// Looks at the component and then at its direct parent, so a child part directly inside a control
// still finds that control's parameter. It goes no further up; without a match, or without a
// parent, the answer is -1.
int BasicView::getControlParameterIndex (juce::Component& c)
{
    if (auto* control = dynamic_cast<ControlParameter*> (&c))
        return control->getControlParameterID();
    if (auto* control = dynamic_cast<ControlParameter*> (c.getParentComponent()))
        return control->getControlParameterID();
    return -1;
}

juce::Rectangle<int> BasicView::graphPanelCover() const
{
    // Climbs from the editor to this view. One hidden component on the way, or a chain that ends
    // before reaching the view, means the editor covers nothing. The view's own visibility is not
    // tested.
    for (const juce::Component* c = &graphEditor; c != this; c = c->getParentComponent())
        if (c == nullptr || ! c->isVisible())
            return {};

    return getLocalArea (&graphEditor, graphEditor.getOpaqueArea());
}

void BasicView::paint (juce::Graphics& g)
{
    // The exclusion has to come before the fill. The graph editor paints this area opaquely
    // itself, so filling it here as well would be wasted work.
    if (const auto covered = graphPanelCover(); ! covered.isEmpty())
        g.excludeClipRegion (covered);

    g.fillAll (viewGlob.assets.pluginBackgroundColor());
}

const BasicView::DesignRectangles& BasicView::designRectangles()
{
    // The sections meet edge to edge, so a changed height must be carried on to those below. The
    // top bar ends at 342, the graph panel at 342 + 2404 = 2746, the columns at 2746 + 1968 = 4714
    // and the bottom bar at 4714 + 346 = 5060, which is also where the lock overlay ends (342 +
    // 4718). The two columns share the width: 1863 + 1865 = 3728. Designated initialisers must
    // keep the order of the struct's fields.
    static const DesignRectangles rectangles {
        .topBar = { 0, 0, 3728, 342 },
        .productLogo = { 88, 76, 938, 191 },
        .presetBar = { 1114, 76, 1808, 190 },
        .presetPopup = { 1114, 266, 1808, 2434 },
        .gear = { 3448, 0, 160, 342 },
        .dice = { 3261, 0, 103, 342 },
        .lockToggle = { 3065, 0, 92, 342 },

        .graphPanel = { 0, 342, 3728, 2404 },
        // The panel less its slider row.
        .graphFraming = { 0, 342, 3728, 2194 },
        .makerLogoMark = { 2980, 2401, 611, 65 },

        .leftColumn = { 0, 2746, 1863, 1968 },
        // Over the column and the graph's slider row above it, down to the bottom bar.
        .graphShapePopup = { 0, 2532, 1863, 2182 },
        .warpLabel = { 4, 2750, 1855, 150 },
        .leftHeader = { 4, 2735, 1855, 180 },
        // In the lower right corners of the Pitch and Feedback knobs.
        .pitchSnapToggle = { 1545, 3620, 210, 210 },
        .pingPongToggle = { 1545, 4451, 210, 210 },

        .rightColumn = { 1863, 2746, 1865, 1968 },
        .rightHeader = { 1867, 2735, 1857, 180 },
        .profileLabel = { 1867, 2750, 616, 150 },
        .profileBar = { 2495, 2750, 1213, 150 },
        .profilePopup = { 2495, 2900, 1213, 0 },

        .knobs = { { { 202, 3050, 606, 727 }, { 1055, 3050, 606, 727 }, { 202, 3881, 606, 727 }, { 1055, 3881, 606, 727 },
                     { 2065, 3050, 606, 727 }, { 2920, 3050, 606, 727 }, { 2065, 3881, 606, 727 }, { 2920, 3881, 606, 727 } } },

        .bottomBar = { 0, 4714, 3728, 346 },
        .mixRow = { 145, 4825, 1006, 124 },
        .bandRow = { 1201, 4825, 1303, 124 },
        .outRow = { 2554, 4825, 1029, 124 },

        // Everything below the top bar, which stays usable while the controls are locked.
        .lockOverlay = { 0, 342, 3728, 4718 },
        // Hanging from the top bar, its right part under the gear.
        .settingsPopup = { 2648, 342, 1043, 0 },
    };
    return rectangles;
}

// Besides placing the parts, this fixes their depth through the order of the calls. Each toBack
// puts a picture beneath those sent back earlier, and each toFront puts a part above those raised
// earlier. From the shape popup on, the order upwards is shape popup, veil, lock toggles, preset
// popup, settings popup, tooltips.
void BasicView::resized()
{
    const auto& d = designRectangles();

    topBarImage.setBounds (d.topBar);
    topBarImage.toBack();
    productLogo.setBounds (d.productLogo);
    presetBar.setBounds (d.presetBar);
    settingsCreator.setBounds (d.gear);
    diceButton.setBounds (d.dice);
    lockToggleButton.setBounds (d.lockToggle);

    graphPanel.setBounds (d.graphPanel);
    graphFramingImage.setBounds (d.graphFraming);
    graphFramingImage.toBack();
    presetPopup.setBounds (d.presetPopup);
    presetPopup.toFront (true);
    makerLogoMark.setBounds (d.makerLogoMark);

    graphShapePopup.setBounds (d.graphShapePopup);
    leftTexture.setBounds (d.leftColumn);
    leftTexture.toBack();
    warpLabel.setBounds (d.warpLabel);
    warpLabel.toFront (false);
    leftHeaderImage.setBounds (d.leftHeader);
    pitchSnapToggle.setBounds (d.pitchSnapToggle);
    pingPongToggle.setBounds (d.pingPongToggle);

    rightTexture.setBounds (d.rightColumn);
    rightTexture.toBack();
    rightHeaderImage.setBounds (d.rightHeader);
    profileLabel.setBounds (d.profileLabel);
    profileLabel.toFront (false);
    profileBar.setBounds (d.profileBar);
    // The table gives this popup a height of 0; the real one comes from its content, and a
    // negative answer is taken as 0.
    profilePopup.setBounds (d.profilePopup.withHeight (juce::jmax (0, profilePopup.getDesiredHeight())));

    // Bounded by both sizes, so a knob without a slot in the table, or a slot without a knob, is
    // passed over.
    for (size_t i = 0; i < knobs.size() && i < d.knobs.size(); ++i)
        knobs[i]->setBounds (d.knobs[i]);

    bottomBarImage.setBounds (d.bottomBar);
    bottomBarImage.toBack();
    mixSliderRow.setBounds (d.mixRow);
    bandSliderRow.setBounds (d.bandRow);
    outSliderRow.setBounds (d.outRow);

    // The true argument also asks for keyboard focus, which JUCE gives only to a component that is
    // showing, so a closed popup takes none.
    graphShapePopup.toFront (true);

    lockOverlay.setBounds (d.lockOverlay);
    lockOverlay.toFront (false);
    for (auto* c : lockables)
    {
        if (auto* lockable = dynamic_cast<LockableComponent*> (c))
        {
            // A lockable control may be nested several levels down, while its toggle is a child of
            // this view, so the control's bounds are converted to the view's coordinates first.
            // This must follow the placing of the controls above, or the toggles would be centred
            // on their old positions.
            const auto shown = getLocalArea (c, c->getLocalBounds());
            lockable->lockToggle.setBounds (centredSquare (shown, 160));
            lockable->lockToggle.toFront (false);
        }
    }

    // The top bar stays usable under the lock veil, so the popups it opens lie above the veil.
    presetPopup.toFront (false);
    settingsPopup.toFront (false);
    eduTooltips.toFront (false);

    settingsPopup.setBounds (d.settingsPopup.withHeight (juce::jmax (0, settingsPopup.getDesiredHeight())));
    // The settings popup is connected to its gear here, once it has its bounds; the constructor
    // connects the other popups itself. Repeated layouts hand over the same pointer again.
    settingsCreator.setPopupComponent (&settingsPopup);
}

void BasicView::recolourIcons()
{
    for (auto* button : { &diceButton, &settingsCreator.gearButton })
    {
        viewGlob.assets.recolourIconForTheme (button->getDrawable());
        button->repaint();
    }

    // The lock button's two icons are fetched anew and coloured before they are handed over,
    // because a JUCE drawable button keeps its own copies. For the same reason the local icons may
    // go at the end of this method. The first image is for the off state and the last for the on
    // state.
    auto unlocked = viewGlob.assets.unlockedIcon();
    auto locked = viewGlob.assets.topLockIconToggledOnState();
    for (auto* icon : { unlocked.get(), locked.get() })
        viewGlob.assets.recolourIconForTheme (icon);
    lockToggleButton.button.setImages (unlocked.get(), nullptr, nullptr, nullptr, locked.get());
}

void BasicView::parentHierarchyChanged()
{
    // When the constructor applies the theme, the view has no parent yet, so the fill is applied
    // again each time the view joins a new hierarchy.
    NativeWindowFill::apply (*this, viewGlob.assets.windowFill());
}

void BasicView::onThemeChange()
{
    recolourIcons();
    NativeWindowFill::apply (*this, viewGlob.assets.windowFill());

    if (viewGlob.assets.isLight())
    {
        pitchSnapToggle.onImage = viewGlob.assets.pitchQuantOn_Light();
        pitchSnapToggle.offImage = viewGlob.assets.pitchQuantOff_Light();
        pingPongToggle.onImage = viewGlob.assets.pingPongOn_Light();
        pingPongToggle.offImage = viewGlob.assets.pingPongOff_Light();
    }
    else
    {
        pitchSnapToggle.onImage = viewGlob.assets.pitchQuantOn_Shadowed();
        pitchSnapToggle.offImage = viewGlob.assets.pitchQuantOff_Shadowed();
        pingPongToggle.onImage = viewGlob.assets.pingPongOn_Shadowed();
        pingPongToggle.offImage = viewGlob.assets.pingPongOff_Shadowed();
    }

    // Repainting the view also repaints the children within it, so the toggles show their new
    // images without a call of their own.
    repaint();
}
