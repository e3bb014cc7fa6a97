#include "views/BasicView.h"

#include "core/PluginProcessor.h"
#include "core/VeskUtils.h"
#include "toolkit/ControlParameter.h"
#include "toolkit/LockableComponent.h"

namespace
{
// A shape file that could not be written is said so; the curve itself is untouched.
void showSaveFailure (const juce::Result& result)
{
    if (result.failed())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "The graph was not saved", result.getErrorMessage());
}

juce::File sdImagesFolder (const char* name)
{
    return VeskUtils::miscRootFolder().getChildFile ("sd images").getChildFile (name);
}

MPF& findParameter (Parameters& parameters, const juce::String& name)
{
    auto* mpf = parameters.getMPFByName (name);
    jassert (mpf != nullptr);
    return *mpf;
}

// One of the catalogue's pictures, decoded when it is first shown (and only in the theme shown).
ScaledPicture::Loader picture (const MyAssets& assets, juce::Image (MyAssets::*accessor)() const)
{
    return [&assets, accessor] { return (assets.*accessor)(); };
}

// The square of `size` centred on the area's centre, in whole units.
juce::Rectangle<int> centredSquare (juce::Rectangle<int> area, int size)
{
    return { area.getX() + area.getWidth() / 2 - size / 2, area.getY() + area.getHeight() / 2 - size / 2, size, size };
}
}

const juce::StringArray& BasicView::knobNames()
{
    static const juce::StringArray names { "Resolution", "Pitch", "Scatter", "Feedback",
                                           "Profile Macro 1", "Profile Macro 2", "Profile Macro 3", "Profile Macro 4" };
    return names;
}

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
      graphFramingImage (picture (viewGlob.assets, &MyAssets::graphFramingBackground),
                         picture (viewGlob.assets, &MyAssets::graphFramingBackground_Light), viewGlob),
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
      leftTexture (picture (viewGlob.assets, &MyAssets::textureBackground1), picture (viewGlob.assets, &MyAssets::textureBackground1_Light), viewGlob),
      rightTexture (picture (viewGlob.assets, &MyAssets::textureBackground2)),
      bottomBarImage (picture (viewGlob.assets, &MyAssets::bottomBarBackground), picture (viewGlob.assets, &MyAssets::bottomBarBackground_Light), viewGlob),
      topBarImage (picture (viewGlob.assets, &MyAssets::topBarBackground), picture (viewGlob.assets, &MyAssets::topBarBackground_Light), viewGlob),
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
    outSlider.lockOverlayExcluded = true;

    addAndMakeVisible (pingPongToggle);
    addAndMakeVisible (pitchSnapToggle);
    pingPongToggle.eduTitle = "Ping-Pong Mode";
    pingPongToggle.eduDescription = "Vary the stereo position of alternating repeats generated by the feedback";
    pitchSnapToggle.eduTitle = "Pitch Snap Toggle";
    pitchSnapToggle.eduDescription = "Constrain the pitch value to semitone intervals";

    knobs[1]->knob.useQuantization = false;
    pitchSnapToggle.onStateChange = [this] { applyPitchSnap(); };
    applyPitchSnap();

    diceButton.onClick = [this] { processor.randomize(); };
    diceButton.eduTitle = "Random Dice";
    diceButton.eduDescription = "Randomize all unlocked parameters";
    diceButton.eduTooltipAbove = false;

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

    addAndMakeVisible (lockOverlay);
    collectLockables (*this);
    lockOverlay.setVisible (false);
    for (auto* c : lockables)
        if (auto* lockable = dynamic_cast<LockableComponent*> (c))
            lockable->lockToggle.setVisible (false);

    addAndMakeVisible (eduTooltips);
    settingsCreator.gearButton.eduTooltipHidden = true;

    settingsPopup.init();

    // The graph's panel covers the middle of its frame: the frame's art is not drawn under it.
    graphFramingImage.coveredArea = [this] { return graphFramingImage.getLocalArea (this, graphPanelCover()); };

    viewGlob.addThemeChangeRepaintingComponent (&graphFramingImage);
    viewGlob.addThemeChangeListener (this);
    onThemeChange();

    constructionTimer.reset();
}

BasicView::~BasicView()
{
    viewGlob.removeThemeChangeListener (this);
    viewGlob.removeThemeChangeRepaintingComponent (&graphFramingImage);
}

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
    if (appliedPitchSnap == on)
        return;
    appliedPitchSnap = on;

    // Only the knob's step changes: opening a window, a host, a preset or undo turning the snap
    // on must leave the sound as it is. The knob then moves on the grid in the user's own
    // gestures. Without notification the slider tells no one; it shows the parameter's value
    // again, which the snap rounds for display only.
    auto& knob = knobs[1]->knob;
    knob.setRange (0.0, 1.0, on ? 1.0 / 48.0 : 0.0);
    knob.setValue ((double) static_cast<juce::AudioProcessorParameter&> (pitchParameter).getValue(), juce::dontSendNotification);
}

void BasicView::modeChanged()
{
    viewGlob.setCurrentMode (processor.getCurrentMode());
    for (auto& knob : knobs)
        knob->refresh();
    resized();
}

void BasicView::setShowTooltips (bool on)
{
    eduTooltips.showTooltips = on;
    if (! on)
        eduTooltips.setVisible (false);
}

void BasicView::setShowWaveformVisualizers (bool on)
{
    dryDisplay.setVisible (on);
    wetDisplay.setVisible (on);
}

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
    for (const juce::Component* c = &graphEditor; c != this; c = c->getParentComponent())
        if (c == nullptr || ! c->isVisible())
            return {};

    return getLocalArea (&graphEditor, graphEditor.getOpaqueArea());
}

void BasicView::paint (juce::Graphics& g)
{
    if (const auto covered = graphPanelCover(); ! covered.isEmpty())
        g.excludeClipRegion (covered);

    g.fillAll (viewGlob.assets.pluginBackgroundColor());
}

void BasicView::resized()
{
    auto area = getLocalBounds();

    // Top bar.
    auto topBar = area.removeFromTop (342);
    topBarImage.setBounds (topBar);
    topBarImage.toBack();
    {
        auto bar = topBar;
        productLogo.setBounds (centredSquare (bar.removeFromLeft (1114), 0).withSizeKeepingCentre (938, 191));
        presetBar.setBounds (bar.removeFromLeft (1808).reduced (0, 76));
        bar.removeFromRight (140);
        settingsCreator.setBounds (bar.removeFromRight (120).expanded (20, 0));
        bar.removeFromRight (104);
        diceButton.setBounds (bar.removeFromRight (103));
        bar.removeFromRight (104);
        lockToggleButton.setBounds (bar.removeFromRight (92));
    }

    // Graph band.
    auto graphBand = area.removeFromTop (2404);
    graphPanel.setBounds (graphBand);
    graphFramingImage.setBounds (graphBand.withTrimmedBottom (210));
    graphFramingImage.toBack();
    presetPopup.setBounds (presetBar.getX(), presetBar.getBottom(), presetBar.getWidth(), 2434);
    presetPopup.toFront (true);
    {
        const auto framing = graphFramingImage.getBounds();
        const int w = juce::jmin (885, framing.getWidth()), h = juce::jmin (219, framing.getHeight());
        const juce::Rectangle<int> corner (framing.getRight() - w, framing.getBottom() - h, w, h);
        makerLogoMark.setBounds (corner.withTrimmedLeft (137).withTrimmedRight (137).withTrimmedTop (84).withTrimmedBottom (70));
    }

    // The two sections and the bottom bar.
    auto bottomBar = area.removeFromBottom (area.getHeight() - 1968);
    auto leftColumn = area.removeFromLeft (1863);
    auto rightColumn = area;

    auto placeKnobs = [this] (juce::Rectangle<int> under, int firstKnob)
    {
        auto knobArea = under.reduced (202, 0);
        knobArea.removeFromTop (146);
        auto row1 = knobArea.removeFromTop (727);
        knobArea.removeFromTop (104);
        auto row2 = knobArea.removeFromTop (727);
        for (auto [row, index] : { std::pair { row1, firstKnob }, std::pair { row2, firstKnob + 2 } })
        {
            knobs[(size_t) index]->setBounds (row.withWidth (606));
            knobs[(size_t) index + 1]->setBounds (row.withTrimmedLeft (row.getWidth() - 606));
        }
    };

    graphShapePopup.setBounds (leftColumn.withTop (leftColumn.getY() - 214));
    leftTexture.setBounds (leftColumn);
    leftTexture.toBack();
    {
        auto column = leftColumn;
        const auto strip = column.removeFromTop (158).reduced (4);
        warpLabel.setBounds (strip);
        warpLabel.toFront (false);
        leftHeaderImage.setBounds (strip.translated (0, -15).withHeight (strip.getHeight() + 30));
        placeKnobs (column, 0);

        for (auto [toggle, knob] : { std::pair { &pitchSnapToggle, 1 }, std::pair { &pingPongToggle, 3 } })
        {
            const auto box = knobs[(size_t) knob]->getBounds();
            toggle->setBounds (box.getX() + 490, box.getY() + 570, 210, 210);
        }
    }

    rightTexture.setBounds (rightColumn);
    rightTexture.toBack();
    {
        auto column = rightColumn;
        auto strip = column.removeFromTop (158).reduced (4);
        rightHeaderImage.setBounds (strip.translated (0, -15).withHeight (strip.getHeight() + 30));
        profileLabel.setBounds (strip.removeFromLeft (620).withWidth (616));
        profileLabel.toFront (false);
        strip.removeFromLeft (8);
        profileBar.setBounds (strip.removeFromLeft (juce::jmin (1213, strip.getWidth())));
        profilePopup.setBounds (profileBar.getX(), profileBar.getBottom(), profileBar.getWidth(), juce::jmax (0, profilePopup.getDesiredHeight()));
        placeKnobs (column, 4);
    }

    bottomBarImage.setBounds (bottomBar);
    bottomBarImage.toBack();
    {
        auto strip = bottomBar.reduced (145, (346 - 123) / 2);
        mixSliderRow.setBounds (strip.removeFromLeft (1006));
        outSliderRow.setBounds (strip.removeFromRight (1029));
        bandSliderRow.setBounds (strip.reduced (50, 0));
    }

    graphShapePopup.toFront (true);

    lockOverlay.setBounds (graphPanel.getBounds().getUnion (bottomBarImage.getBounds()));
    lockOverlay.toFront (false);
    for (auto* c : lockables)
    {
        if (auto* lockable = dynamic_cast<LockableComponent*> (c))
        {
            const auto shown = getLocalArea (c, c->getLocalBounds());
            lockable->lockToggle.setBounds (centredSquare (shown, 160));
            lockable->lockToggle.toFront (false);
        }
    }

    // The top bar stays usable under the lock veil, so the popups it opens lie above the veil.
    presetPopup.toFront (false);
    settingsPopup.toFront (false);
    eduTooltips.toFront (false);

    const auto gear = settingsCreator.getBounds();
    settingsPopup.setBounds (gear.getX() - 800, gear.getBottom(), 1043, juce::jmax (0, settingsPopup.getDesiredHeight()));
    settingsCreator.setPopupComponent (&settingsPopup);
}

void BasicView::recolourIcons()
{
    for (auto* button : { &diceButton, &settingsCreator.gearButton })
    {
        viewGlob.assets.recolourIconForTheme (button->getDrawable());
        button->repaint();
    }

    auto unlocked = viewGlob.assets.unlockedIcon();
    auto locked = viewGlob.assets.topLockIconToggledOnState();
    for (auto* icon : { unlocked.get(), locked.get() })
        viewGlob.assets.recolourIconForTheme (icon);
    lockToggleButton.button.setImages (unlocked.get(), nullptr, nullptr, nullptr, locked.get());
}

void BasicView::onThemeChange()
{
    recolourIcons();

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

    repaint();
}
