/*
 * Calls the mouse callbacks of components directly, with events built by hand from points in the
 * root's coordinates. A press is shared state: down finds the target and records where and when it
 * was pressed, drag and up go to that same target wherever the pointer is, and up clears it. What
 * up leaves behind (place, time, click count) lets the next down decide whether it continues a
 * multiple click.
 */
#include "tests/ui/support/MouseSynth.h"

namespace
{
// Callers may pass keyboard modifiers alone; left is added only when no button is set, so a
// right-button press stays one.
juce::ModifierKeys withButton (juce::ModifierKeys mods)
{
    if (! mods.isAnyMouseButtonDown())
        mods = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    return mods;
}
}

MouseSynth::MouseSynth (juce::Component& r) : root (r) {}

juce::Component* MouseSynth::targetAt (juce::Point<float> p) const
{
    // The root itself need not be showing (a component tested without a window), so the hit
    // test starts at its children, front to back.
    for (int i = root.getNumChildComponents(); --i >= 0;)
    {
        auto* child = root.getChildComponent (i);
        if (auto* hit = child->getComponentAt (child->getLocalPoint (&root, p).roundToInt()))
            return hit;
    }
    return &root;
}

juce::MouseEvent MouseSynth::makeEvent (juce::Component& target, juce::Point<float> rootPoint, juce::ModifierKeys mods,
                                        int clicks, bool dragged) const
{
    const auto local = target.getLocalPoint (&root, rootPoint);
    // The press is kept in root coordinates and converted for each event, so it stays right if the
    // target moves during a drag. With no press under way the event's own point stands in.
    const auto downLocal = pressed != nullptr ? target.getLocalPoint (&root, pressPosition) : local;
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), local, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, juce::Time::getCurrentTime(),
                             downLocal, pressTime, clicks, dragged);
}

void MouseSynth::move (juce::Point<float> p, juce::ModifierKeys mods)
{
    if (auto* target = targetAt (p))
        target->mouseMove (makeEvent (*target, p, mods.withoutMouseButtons(), 0, false));
}

void MouseSynth::down (juce::Point<float> p, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    // Measured from the previous release: quick presses on one spot count 1, 2, 3, while one 5
    // units away starts again at 1.
    const bool continues = clickCount > 0 && (now - lastClickTime).inMilliseconds() < juce::MouseEvent::getDoubleClickTimeout()
                        && lastClickPosition.getDistanceFrom (p) < 4.0f;
    clickCount = continues ? clickCount + 1 : 1;

    pressed = targetAt (p);
    pressPosition = p;
    pressTime = now;
    movedSincePress = false;
    if (pressed != nullptr)
        pressed->mouseDown (makeEvent (*pressed, p, withButton (mods), clickCount, false));
}

void MouseSynth::drag (juce::Point<float> p, juce::ModifierKeys mods)
{
    if (pressed == nullptr)
        return;
    // Once set, the flag stays set until the next press: dragging away and back to the start is
    // still a drag, and gives no double click.
    movedSincePress = movedSincePress || p.getDistanceFrom (pressPosition) > 0.0f;
    pressed->mouseDrag (makeEvent (*pressed, p, withButton (mods), clickCount, movedSincePress));
}

void MouseSynth::up (juce::Point<float> p, juce::ModifierKeys mods)
{
    if (pressed == nullptr)
        return;
    // The mouseUp handler may delete the component, which turns the safe pointer null; hence the
    // second check before the double click.
    auto* target = pressed.getComponent();
    movedSincePress = movedSincePress || p.getDistanceFrom (pressPosition) > 0.0f;
    // A mouse-up carries the buttons that were down, as JUCE reports it.
    target->mouseUp (makeEvent (*target, p, withButton (mods), clickCount, movedSincePress));
    if (! movedSincePress && clickCount >= 2 && pressed != nullptr)
        pressed->mouseDoubleClick (makeEvent (*pressed, p, withButton (mods), clickCount, false));
    lastClickPosition = p;
    lastClickTime = juce::Time::getCurrentTime();
    pressed = nullptr;
}

void MouseSynth::click (juce::Point<float> p, juce::ModifierKeys mods)
{
    down (p, mods);
    up (p, mods);
}

void MouseSynth::doubleClick (juce::Point<float> p, juce::ModifierKeys mods)
{
    click (p, mods);
    click (p, mods);
}

void MouseSynth::dragAlong (juce::Point<float> from, juce::Point<float> to, int steps, juce::ModifierKeys mods)
{
    down (from, mods);
    // Zero or negative steps become one, which keeps the division valid. The last drag lands on
    // the end point: 8 steps from x = 0 to 80 give 10, 20 and so on to 80.
    steps = juce::jmax (1, steps);
    for (int i = 1; i <= steps; ++i)
        drag (from + (to - from) * ((float) i / (float) steps), mods);
    up (to, mods);
}

void MouseSynth::wheel (juce::Point<float> p, float deltaY, juce::ModifierKeys mods)
{
    juce::MouseWheelDetails details;
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    if (auto* target = targetAt (p))
        target->mouseWheelMove (makeEvent (*target, p, mods.withoutMouseButtons(), 0, false), details);
}
