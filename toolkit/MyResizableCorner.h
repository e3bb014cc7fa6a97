#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/ThemeSpecificImage.h"

#include <functional>

class ViewGlob;

// The window's resize corner. With a constrainer of fixed aspect ratio, the pointer's movement,
// measured in the window's own units, is projected onto the ratio's diagonal, so the window grows and shrinks smoothly along it
// instead of jumping between the width's and the height's idea of the size; the top-left corner
// stays and the constrainer applies its limits. Without one it resizes as JUCE's corner does.
class MyResizableCorner : public juce::ResizableCornerComponent
{
public:
    MyResizableCorner (juce::Component* componentToResize, juce::ComponentBoundsConstrainer* constrainer, ViewGlob& viewGlob);
    ~MyResizableCorner() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    // The size for a drag of (dx, dy) from a start height, projected onto the diagonal of the
    // aspect ratio (width / height); never below 1 x 1.
    static juce::Point<int> projectedSize (int startHeight, juce::Point<int> drag, double aspectRatio);

    std::function<void()> onResizeEnd;
    std::function<void()> onResizeStart;

private:
    juce::WeakReference<juce::Component> targetComponent;
    juce::ComponentBoundsConstrainer* boundsConstrainer;
    juce::Rectangle<int> startBounds;
    // Where the press was, in the target's coordinates.
    juce::Point<float> mouseDownPosition;
    ThemeSpecificImage cornerImage;

    JUCE_DECLARE_NON_COPYABLE (MyResizableCorner)
};
