/*
 * Holds the plugin's two views, the preset browser and the bypass screen in one window and keeps
 * that window within its display. The views and the browser are laid out at fixed design sizes and
 * scaled by transforms, so a resize mostly swaps transforms. Once the editor exists, its limits
 * and fitted sizes come from currentSizing, which measures the room round the window. Preset loads
 * pass through stashBeforeLoad and then recordLoad, so the undo history learns what was replaced
 * and what replaced it. The processor outlives the editor and keeps the size and the history.
 */
#include "views/GranularEffectAudioProcessorEditor.h"

#include "core/PluginProcessor.h"

#include <cmath>

// Made here rather than in the processor's source, which compiles without the interface.
juce::AudioProcessorEditor* GranularEffectAudioProcessor::createEditor()
{
    // The caller owns the new editor and deletes it, as JUCE's createEditor contract says.
    return new GranularEffectAudioProcessorEditor (*this);
}

GranularEffectAudioProcessorEditor::GranularEffectAudioProcessorEditor (GranularEffectAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      basicView (p),
      advancedView (p),
      presetManager (*p.presetManager),
      presetBrowser (presetManager),
      bypassScreen (basicView.getViewGlob())
{
    // One clock for the window: the hidden view's components are ticked by the shown one's.
    advancedView.getViewGlob().followClockOf (basicView.getViewGlob());

    addAndMakeVisible (basicView);
    addAndMakeVisible (advancedView);
    addChildComponent (resizeSnapshot);
    resizeSnapshot.setAlpha (0.5f);
    resizeSnapshot.setInterceptsMouseClicks (false, false);

    // The editor is in no window yet, so only the height of a display can guide the opening size;
    // keepOnDisplay measures again once there is a window.
    const auto userArea = userAreaHeightFor (getScreenBounds());
    const auto sizing = EditorSizing::forDisplay (userArea);
    const auto [width, height] = sizing.initialSize (EditorSizing::openingRatio (processor.persistentState.resizeRatio, userArea),
                                                     processor.getEditorSize());
    setSize (width, height);
    if (const auto transform = viewTransformFor (getWidth(), getHeight()))
        basicView.setTransform (*transform);
    advancedView.setTransform (basicView.getTransform());

    // Captures this although the processor outlives the editor, so the destructor has to clear it.
    processor.setModeStateCallback = [this]
    {
        basicView.modeChanged();
        advancedView.modeChanged();
    };
    basicView.modeChanged();
    advancedView.modeChanged();

    addKeyListener (this);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);

    constrainer.setFixedAspectRatio ((double) designWidth / (double) designHeight);
    applySizeLimits();
    setConstrainer (&constrainer);

    addAndMakeVisible (resizeCorner);
    constrainer.onResizeStart = [this] { startCornerResize(); };
    constrainer.onResizeEnd = [this] { endCornerResize(); };

    bypassButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Fully transparent yet still clickable, because JUCE's hit test ignores alpha. resized lays
    // it over the view's makerLogoMark rectangle.
    bypassButton.setAlpha (0.0f);
    bypassButton.eduDescription = "Bypass Vortelle";
    addChildComponent (presetBrowser);
    presetBrowser.setVisible (false);

    processor.addChangeListener (this);
    presetManager.addListener (this);
    basicView.presetBar.refreshName();

    addAndMakeVisible (bypassButton);
    addChildComponent (bypassScreen);
    addChildComponent (browserBackdrop);
    browserBackdrop.setAlpha (0.6f);
    browserBackdrop.setBounds (getLocalBounds());

    browserBackdrop.onClick = [this] { closeBrowser(); };
    presetBrowser.addComponentListener (this);
    presetBrowser.onPresetDoubleClicked = [this] (const plain_preset_manager::presets::PresetInfo&) { closeBrowser(); };
    // stepPreset calls this callback and the next one too, so the arrow buttons reach the undo
    // history in the same way as the browser.
    presetBrowser.onBeforePresetLoad = [this] { stashBeforeLoad(); };
    presetBrowser.onPresetLoaded = [this] (const plain_preset_manager::presets::PresetInfo& preset) { recordLoad (preset); };

    auto& bar = basicView.presetBar;
    bar.saveButton.onClick = [this]
    {
        showBrowser (true);
        presetBrowser.showSaveView();
    };
    bar.burgerButton.onClick = [this] { showBrowser (! presetBrowser.isVisible()); };
    bar.leftButton.onClick = [this] { stepPreset (false); };
    bar.rightButton.onClick = [this] { stepPreset (true); };

    // The screen follows the parameter, not the click: the two click handlers below only set the
    // parameter, and followBypass then shows or hides the screen. A change made by the host takes
    // the same path.
    bypassAttachment = std::make_unique<PolledParameterAttachment> (*processor.bypassParameter,
                                                                    [this] (float value) { followBypass (value); });
    bypassScreen.onClick = [this] { bypassAttachment->setValueAsCompleteGesture (0.0f); };
    bypassScreen.setVisible (processor.bypassParameter->get());
    bypassScreen.setBounds (getLocalBounds());
    bypassButton.onClick = [this]
    {
        bypassAttachment->setValueAsCompleteGesture (processor.bypassParameter->get() ? 0.0f : 1.0f);
    };
    bypassAttachment->sendInitialUpdate();

    basicView.setVisible (viewMode == 0);
    advancedView.setVisible (viewMode == 1);

    // Has to follow setConstrainer, which marks the editor as resizable by the host whenever the
    // minimum and maximum sizes differ. Dragging goes through resizeCorner instead of JUCE's
    // built-in corner.
    setResizable (false, false);
    constructionTimer.reset();
}

GranularEffectAudioProcessorEditor::~GranularEffectAudioProcessorEditor()
{
    // Goes first, because its callback reaches into bypassScreen.
    bypassAttachment.reset();
    presetBrowser.removeComponentListener (this);
    processor.removeChangeListener (this);
    presetManager.removeListener (this);
    // The processor lives on, and a later mode change would otherwise call into a deleted editor.
    processor.setModeStateCallback = nullptr;
    removeKeyListener (this);
    // The base class holds a raw pointer to constrainer, a member that is destroyed before the
    // base is.
    setConstrainer (nullptr);
}

// Measures the display's user area, which leaves out task bars and docks. The result is empty when
// no display is found, and EditorSizing takes that as a case of its own.
std::optional<int> GranularEffectAudioProcessorEditor::userAreaHeightFor (juce::Rectangle<int> screenArea)
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screenArea))
        return display->userArea.getHeight();
    return std::nullopt;
}

namespace
{
// A window on the screen with the frame its peer draws round it, when there is one.
juce::Rectangle<int> withFrame (const juce::Component& window)
{
    auto bounds = window.getScreenBounds();
    if (auto* peer = window.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            bounds = frame->addedTo (bounds);
    return bounds;
}
} // namespace

// Screen units per editor unit, found by mapping the editor's own box to the screen: a height of
// 400 that covers 600 on screen gives 1.5. An empty editor or an unusable quotient gives 1, so
// callers can divide by the result.
float GranularEffectAudioProcessorEditor::screenScale() const
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return 1.0f;
    const auto scale = localAreaToGlobal (getLocalBounds().toFloat()).getHeight() / (float) getHeight();
    return std::isfinite (scale) && scale > 0.0f ? scale : 1.0f;
}

// Works out the largest editor that fits between the window's top-left corner and the far edges of
// its display. The measuring is done in screen units and converted to editor units at the end, so
// the answer depends on where the window is now and goes stale when it moves.
EditorSizing GranularEffectAudioProcessorEditor::currentSizing() const
{
    const auto scale = screenScale();
    const auto* window = getTopLevelComponent();
    const bool shown = window != nullptr && window->isOnDesktop();
    const auto outer = shown ? withFrame (*window) : getScreenBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (outer);
    if (display == nullptr)
        return EditorSizing::forDisplay (std::nullopt);

    const auto area = display->userArea;
    // Rounds down so that the converted size never exceeds the room, and turns negative room into
    // 0.
    auto inUnits = [scale] (float pixels) { return (int) std::floor (juce::jmax (0.0f, pixels) / scale); };
    // Without a window there is no frame or position to measure, so only the height is limited,
    // less a reserve of 20.
    if (! shown)
        return EditorSizing::forSpace (inUnits ((float) (area.getHeight() - 20)));

    // The frame's share above, below and beside the editor stays the same at any editor size;
    // the window's top-left stays too (or is brought onto the area, keepOnDisplay).
    const auto editor = localAreaToGlobal (getLocalBounds().toFloat());
    // With an area ending at 1040, a window top at 100 and a frame share of 30, 910 screen units
    // remain; at a scale of 1.25 that is 728 editor units.
    const auto frameHeight = (float) outer.getHeight() - editor.getHeight();
    const auto frameWidth = (float) outer.getWidth() - editor.getWidth();
    const auto top = juce::jmax (outer.getY(), area.getY());
    const auto left = juce::jmax (outer.getX(), area.getX());
    return EditorSizing::forSpace (inUnits ((float) (area.getBottom() - top) - frameHeight),
                                   inUnits ((float) (area.getRight() - left) - frameWidth));
}

// The base class applies the new scale first, since currentSizing reads the scale back from the
// screen. The limits and the size are then brought in line with it; setSize does not consult the
// constrainer, so fit has to do the limiting here.
void GranularEffectAudioProcessorEditor::setScaleFactor (float newScale)
{
    juce::AudioProcessorEditor::setScaleFactor (newScale);
    applySizeLimits();
    const auto [width, height] = currentSizing().fit (getWidth(), getHeight());
    if (width != getWidth() || height != getHeight())
        setSize (width, height);
}

// The safe pointer covers an editor that is deleted before the posted call runs.
void GranularEffectAudioProcessorEditor::parentHierarchyChanged()
{
    // The window the editor is put into is placed and shown after this call.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<GranularEffectAudioProcessorEditor> (this)]
    {
        if (safeThis != nullptr)
            safeThis->keepOnDisplay();
    });
}

// Shrinks or reshapes the editor first and moves the window second, so the move is worked out from
// the final outer size. Does nothing until the editor sits in a window on the desktop.
void GranularEffectAudioProcessorEditor::keepOnDisplay()
{
    auto* window = getTopLevelComponent();
    if (window == nullptr || ! window->isOnDesktop() || getWidth() <= 0 || getHeight() <= 0)
        return;

    applySizeLimits();
    const auto [width, height] = currentSizing().fit (getWidth(), getHeight());
    if (width != getWidth() || height != getHeight())
        setSize (width, height);

    // The limits were measured from where the window's top would be on the area: the Standalone's
    // window is moved there. A host's window is the host's to move.
    if (auto* ownWindow = dynamic_cast<juce::ResizableWindow*> (window))
    {
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (withFrame (*ownWindow)))
        {
            const auto outer = withFrame (*ownWindow);
            const auto inside = outer.constrainedWithin (display->userArea);
            // Moves by the difference between the framed boxes, because the window's own position
            // may leave out the frame: a frame starting at x -10 on an area starting at 0 shifts
            // the window by 10.
            if (inside.getPosition() != outer.getPosition())
                ownWindow->setTopLeftPosition (ownWindow->getPosition() + (inside.getPosition() - outer.getPosition()));
        }
    }
}

// The maximum depends on the window's position and scale, so this runs again after a scale change,
// on entering a window and at the start of each corner drag.
void GranularEffectAudioProcessorEditor::applySizeLimits()
{
    const auto sizing = currentSizing();
    constrainer.setSizeLimits (EditorSizing::minWidth, EditorSizing::minHeight, sizing.maxWidth, sizing.maxHeight);
}

void GranularEffectAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The basic view fills all of itself: the window's own fill shows only where it is not.
    if (basicView.isVisible())
    {
        const auto covered = basicView.getLocalBounds().toFloat().transformedBy (basicView.getTransform());
        // Rounds inwards, so a pixel the view covers only in part still gets the fill beneath it:
        // a right edge at 799.6 excludes pixels up to 799 and leaves the last column to be filled.
        const auto inside = juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (covered.getX()), (int) std::ceil (covered.getY()),
                                                                      (int) std::floor (covered.getRight()), (int) std::floor (covered.getBottom()));
        if (! inside.isEmpty())
            g.excludeClipRegion (inside);
    }

    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void GranularEffectAudioProcessorEditor::resized()
{
    bypassScreen.setBounds (getLocalBounds());
    // The next editor's constructor reads this size back, and so does changeListenerCallback.
    processor.setEditorSize (getWidth(), getHeight());

    basicView.setBounds (0, 0, designWidth, designHeight);
    resizeSnapshot.setBounds (0, 0, designWidth, designHeight);
    advancedView.setBounds (0, 0, designWidth, designHeight);

    // A window of no width would give a scale of 0, whose inverse turns mouse positions into
    // NaN: keep the last scale until the window has a size again.
    if (const auto transform = viewTransformFor (getWidth(), getHeight()))
    {
        basicView.setTransform (*transform);
        resizeSnapshot.setTransform (*transform);
        advancedView.setTransform (*transform);
        bypassButton.setTransform (*transform);
    }

    // mat00 is the view's horizontal scale, so the corner keeps its proportion to the design: at
    // 0.5 its side is 60, cut from 60.5. The intersection keeps it inside a window smaller than
    // that.
    const int side = (int) (121.0 * (double) basicView.getTransform().mat00);
    resizeCorner.setBounds (juce::Rectangle<int> (getWidth() - side, getHeight() - side, side, side).getIntersection (getLocalBounds()));

    // Given in design units; the transform set above brings it to the window's scale.
    bypassButton.setBounds (BasicView::designRectangles().makerLogoMark);

    browserBackdrop.setBounds (getLocalBounds());
    presetBrowser.setBounds (0, 0, browserWidth, browserHeight);
    // A window too small for any box would give a singular transform: keep the last one.
    if (const auto transform = browserTransformFor (getWidth(), getHeight()))
        presetBrowser.setTransform (*transform);
}

std::optional<juce::AffineTransform> GranularEffectAudioProcessorEditor::viewTransformFor (int width, int height)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;

    // A saved size within the sizing's tolerance of the aspect is kept as it is: scaling by the
    // width alone would cut the bottom bar off a window a little wider than the design, or leave
    // a strip of window fill under it in one a little taller. The design fits the window whole,
    // centred on the side it leaves over, on whole pixels so the pictures stay sharp. What is
    // left over is never negative: on the side that sets the scale, rounding can leave a hair
    // below 0, whose floor would move the view a pixel out of the window.
    constexpr double w = EditorSizing::designWidth, h = EditorSizing::designHeight;
    // The tighter side sets the scale. A window as wide as the design and 5 units taller gets
    // scale 1 and an offset of 2 downwards, the floor of 2.5.
    const auto scale = std::min ((double) width / w, (double) height / h);
    const auto offset = [] (double leftOver) { return (float) std::floor (std::max (0.0, leftOver) * 0.5); };
    return juce::AffineTransform::scale ((float) scale).translated (offset ((double) width - w * scale), offset ((double) height - h * scale));
}

// Fits the browser's fixed box into the window less 48 across and 96 down, enlarges the result by
// 1.185 and centres it. At a width of 48 or less, or a height of 96 or less, the scale is 0 and
// nothing is returned.
std::optional<juce::AffineTransform> GranularEffectAudioProcessorEditor::browserTransformFor (int width, int height)
{
    const auto availableWidth = (float) juce::jmax (0, width - 48);
    const auto availableHeight = (float) juce::jmax (0, height - 96);
    const auto k = juce::jmax (0.0f, juce::jmin (availableHeight / (float) browserHeight, availableWidth / (float) browserWidth)) * 1.185f;
    if (! (k > 0.0f) || ! std::isfinite (k))
        return std::nullopt;

    return juce::AffineTransform::scale (k).translated ((float) width * 0.5f - (float) browserWidth * k * 0.5f,
                                                        ((float) height - (float) browserHeight * k) * 0.5f);
}

// Lets the host find the parameter under a component. The answer is -1, meaning none, for anything
// outside the basic view or while that view is hidden.
int GranularEffectAudioProcessorEditor::getControlParameterIndex (juce::Component& c)
{
    if (basicView.isVisible() && basicView.isParentOf (&c))
        return basicView.getControlParameterIndex (c);
    return -1;
}

// Undo and redo for the whole window; the editor is registered as its own key listener.
// isCommandDown means Cmd on macOS and Ctrl elsewhere.
bool GranularEffectAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // X11 reports Ctrl+Z with the key code 'z' and Ctrl+Shift+Z with 'Z'.
    const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    if (code != 'Z' || ! key.getModifiers().isCommandDown())
        return false;

    if (key.getModifiers().isShiftDown())
        processor.undoManager.redo();
    else
        processor.undoManager.undo();
    // The key counts as used even when there was nothing to undo, so it is not passed on.
    return true;
}

// Runs when the processor announces a change, and adopts the editor size the processor holds. That
// size is fitted to the present display before use, and a size of 0 leaves the window alone.
void GranularEffectAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    processor.synchroniseRecalledPreset();

    const auto [width, height] = processor.getEditorSize();
    if (width > 0 && height > 0)
    {
        const auto [w, h] = currentSizing().fit (width, height);
        setSize (w, h);
    }

    basicView.presetBar.refreshName();
}

void GranularEffectAudioProcessorEditor::currentPresetChanged (const plain_preset_manager::presets::PresetInfo*)
{
    basicView.presetBar.refreshName();
}

// Keeps the backdrop in step with the browser, whoever shows or hides it.
void GranularEffectAudioProcessorEditor::componentVisibilityChanged (juce::Component& c)
{
    if (&c != &presetBrowser)
        return;

    const bool shown = presetBrowser.isVisible();
    browserBackdrop.setVisible (shown);
    if (shown)
    {
        // The order matters: raising the backdrop last would put it over the browser. Passing
        // false leaves the keyboard focus where it is.
        browserBackdrop.toFront (false);
        presetBrowser.toFront (false);
    }
}

// The recalled preset is synchronised before getCurrentPreset is read, so the browser reveals the
// preset that is really current.
void GranularEffectAudioProcessorEditor::showBrowser (bool show)
{
    processor.synchroniseRecalledPreset();
    presetBrowser.setVisible (show);

    const auto* current = presetManager.getCurrentPreset();
    if (show && current != nullptr)
        presetBrowser.revealPresetReference (current->presetId, current->file.getFullPathName(),
                                             current->file.getParentDirectory().getFullPathName());

    // Called directly as well, because JUCE notifies listeners only when the visibility changes; a
    // browser that is already open still has to come to the front.
    componentVisibilityChanged (presetBrowser);
}

void GranularEffectAudioProcessorEditor::closeBrowser()
{
    processor.synchroniseRecalledPreset();
    presetBrowser.setVisible (false);
    componentVisibilityChanged (presetBrowser);
}

juce::String GranularEffectAudioProcessorEditor::packNameOf (const plain_preset_manager::presets::PresetInfo& preset) const
{
    const auto& packs = presetManager.getPacks();
    // The cast to unsigned turns a negative index into a huge one: -1 becomes 4294967295 and fails
    // the size check, which gives an empty name.
    return (size_t) (unsigned) preset.packIndex < packs.size() ? packs[(size_t) preset.packIndex].name : juce::String();
}

// Has to run before the load, while the processor still holds the outgoing state. With no current
// preset the four identifying strings stay empty, but the state and the dirty flag are still
// stashed.
void GranularEffectAudioProcessorEditor::stashBeforeLoad()
{
    juce::String pack, name, presetId, file;
    if (const auto* current = presetManager.getCurrentPreset())
    {
        pack = packNameOf (*current);
        name = current->name;
        presetId = current->presetId;
        file = current->file.getFullPathName();
    }

    processor.undoManager.plainPresetPreLoadStash (processor.getPresetStateAsString(), pack, name, presetId, file,
                                                   presetManager.isDirty());
}

// Second half of the pair begun by stashBeforeLoad. It names the preset just loaded and hands the
// history a function that puts a stored state back.
void GranularEffectAudioProcessorEditor::recordLoad (const plain_preset_manager::presets::PresetInfo& preset)
{
    // The history outlives this window, so what it keeps reaches the processor only.
    auto& target = processor;
    processor.undoManager.plainPresetLoad (packNameOf (preset), preset.name, preset.presetId, preset.file.getFullPathName(),
                                           &presetManager,
                                           [&target] (juce::String state)
                                           {
                                               // Turns the text back into UTF-8 bytes, without the
                                               // terminating zero, and restores it through
                                               // setStateInformation, the same entry a host uses to
                                               // recall a session.
                                               const auto bytes = state.toStdString();
                                               juce::MemoryBlock block (bytes.data(), bytes.size());
                                               target.setStateInformation (block.getData(), (int) block.getSize());
                                               target.synchroniseRecalledPreset();
                                           });
}

// Steps with a default-constructed filter and does by hand what the browser does round its own
// loads: stash, load, then record.
void GranularEffectAudioProcessorEditor::stepPreset (bool forward)
{
    processor.synchroniseRecalledPreset();
    if (presetBrowser.onBeforePresetLoad != nullptr)
        presetBrowser.onBeforePresetLoad();

    const plain_preset_manager::presets::PresetFilter filter;
    const bool loaded = forward ? presetManager.loadNextPreset (filter) : presetManager.loadPreviousPreset (filter);

    // A step that loaded nothing is not recorded.
    if (loaded && presetManager.getCurrentPreset() != nullptr && presetBrowser.onPresetLoaded != nullptr)
        presetBrowser.onPresetLoaded (*presetManager.getCurrentPreset());

    basicView.presetBar.repaint();
}

// Swaps the live view for a half-transparent picture of it during the drag, so resized only has to
// rescale an image. The limits are measured afresh, as the window may have moved since the last
// time.
void GranularEffectAudioProcessorEditor::startCornerResize()
{
    // The picture of the view's own box, shown through the view's transform.
    const auto viewArea = basicView.getBoundsInParent().getIntersection (getLocalBounds());
    // Taken before the view is hidden, or the picture would lack it.
    resizeSnapshot.setImage (createComponentSnapshot (viewArea.isEmpty() ? getLocalBounds() : viewArea, true, 1.0f));
    basicView.setVisible (false);
    resizeSnapshot.setVisible (true);
    applySizeLimits();
}

void GranularEffectAudioProcessorEditor::endCornerResize()
{
    processor.persistentState.resizeRatio = EditorSizing::safeRatio ((float) ((double) getWidth() / designWidth));
    processor.persistentState.save (PersistentState::Field::resizeRatio);

    // Returns to the view that viewMode selects, then drops the picture to free its memory.
    basicView.setVisible (viewMode == 0);
    resizeSnapshot.setVisible (false);
    resizeSnapshot.setImage ({});
}

void GranularEffectAudioProcessorEditor::followBypass (float value)
{
    const bool bypassed = value >= 0.5f;
    bypassScreen.setVisible (bypassed);
    // Raised each time, since the browser and its backdrop may have been brought to the front
    // after it was added.
    if (bypassed)
        bypassScreen.toFront (false);
}
