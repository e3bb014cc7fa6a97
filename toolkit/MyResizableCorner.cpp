#include "toolkit/MyResizableCorner.h"

#include "toolkit/ViewGlob.h"

#include <cmath>

namespace
{
// Past any screen, and far from int overflow when scaled by a ratio.
constexpr double largestSide = 1 << 20;

int sideOf (double value)
{
    if (! (value >= 2.0)) // also NaN
        return 1;
    return juce::roundToInt (std::min (value, largestSide));
}
} // namespace

MyResizableCorner::MyResizableCorner (juce::Component* componentToResize, juce::ComponentBoundsConstrainer* cornerConstrainer,
                                      ViewGlob& viewGlob)
    : juce::ResizableCornerComponent (componentToResize, cornerConstrainer),
      targetComponent (componentToResize),
      boundsConstrainer (cornerConstrainer),
      cornerImage (viewGlob.assets.cornerResizer(), viewGlob.assets.cornerResizer_Light(), viewGlob)
{
    cornerImage.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (cornerImage);
}

MyResizableCorner::~MyResizableCorner() = default;

juce::Point<int> MyResizableCorner::projectedSize (int startHeight, juce::Point<int> drag, double r)
{
    const auto height = sideOf ((double) startHeight + ((double) drag.x * r + (double) drag.y) / (r * r + 1.0));
    return { sideOf ((double) height * r), height };
}

void MyResizableCorner::mouseDown (const juce::MouseEvent& e)
{
    juce::ResizableCornerComponent::mouseDown (e);

    if (auto* target = targetComponent.get())
    {
        startBounds = target->getBounds();
        mouseDownPosition = e.getEventRelativeTo (target).position;
    }

    if (onResizeStart != nullptr)
        onResizeStart();
}

void MyResizableCorner::mouseDrag (const juce::MouseEvent& e)
{
    auto* target = targetComponent.get();

    if (target == nullptr)
        return;

    const auto ratio = boundsConstrainer != nullptr ? boundsConstrainer->getFixedAspectRatio() : 0.0;

    if (! (ratio > 0.0) || ! std::isfinite (ratio))
    {
        juce::ResizableCornerComponent::mouseDrag (e);
        return;
    }

    // The pointer's travel in the target's own units: a host's display scale (a transform on the
    // window) makes one unit of the window several pixels on screen. The target's top-left and
    // transform stay put during the drag, so its units are the same at press and now.
    const auto travel = e.getEventRelativeTo (target).position - mouseDownPosition;
    if (! std::isfinite (travel.x) || ! std::isfinite (travel.y))
        return;

    const auto size = projectedSize (startBounds.getHeight(), travel.roundToInt(), ratio);
    boundsConstrainer->setBoundsForComponent (target, startBounds.withSize (size.x, size.y), false, false, true, true);
}

void MyResizableCorner::mouseUp (const juce::MouseEvent& e)
{
    juce::ResizableCornerComponent::mouseUp (e);

    if (onResizeEnd != nullptr)
        onResizeEnd();
}

void MyResizableCorner::resized()
{
    constexpr double imageShare = 74.0 / 121.0;
    cornerImage.setBounds (0, 0, std::min (getWidth(), (int) (getWidth() * imageShare)),
                           std::min (getHeight(), (int) (getHeight() * imageShare)));
}
