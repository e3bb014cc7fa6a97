#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Synthesised mouse input for a component tree without a window: each event goes to the deepest
// visible child under the point (as JUCE's hit test finds it), in that child's coordinates, with
// the press position, click count and drag flag a real pointer would give. Points are in the
// root's own coordinates, which are design units for an unscaled root.
class MouseSynth
{
public:
    explicit MouseSynth (juce::Component& root);

    void move (juce::Point<float> p, juce::ModifierKeys mods = {});
    void down (juce::Point<float> p, juce::ModifierKeys mods = {});
    // Goes to the component that took the press, like a real drag.
    void drag (juce::Point<float> p, juce::ModifierKeys mods = {});
    void up (juce::Point<float> p, juce::ModifierKeys mods = {});

    // down + up at one point; a second click within the double-click time counts 2.
    void click (juce::Point<float> p, juce::ModifierKeys mods = {});
    void doubleClick (juce::Point<float> p, juce::ModifierKeys mods = {});
    // down, `steps` drags along the line, up.
    void dragAlong (juce::Point<float> from, juce::Point<float> to, int steps = 8, juce::ModifierKeys mods = {});
    void wheel (juce::Point<float> p, float deltaY, juce::ModifierKeys mods = {});

    // The component that would receive an event at p.
    juce::Component* targetAt (juce::Point<float> p) const;

private:
    juce::MouseEvent makeEvent (juce::Component& target, juce::Point<float> rootPoint, juce::ModifierKeys mods,
                                int clicks, bool dragged) const;

    juce::Component& root;
    juce::Component::SafePointer<juce::Component> pressed;
    juce::Point<float> pressPosition;
    juce::Time pressTime;
    juce::Point<float> lastClickPosition;
    juce::Time lastClickTime;
    int clickCount = 0;
    bool movedSincePress = false;
};
