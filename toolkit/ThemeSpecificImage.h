#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/ScaledPicture.h"

#include <functional>

class ViewGlob;

// A picture for each theme, stretched over its bounds with high-quality resampling; its view
// repaints it when the theme changes. Only the current theme's picture is held, scaled once to
// the size it shows at (ScaledPicture); the other theme's is let go until the theme returns.
// Built from loaders, it decodes nothing until it is first painted.
class ThemeSpecificImage : public juce::Component
{
public:
    ThemeSpecificImage (juce::Image darkImage, juce::Image lightImage, ViewGlob& viewGlob);
    ThemeSpecificImage (ScaledPicture::Loader darkLoader, ScaledPicture::Loader lightLoader, ViewGlob& viewGlob);
    ThemeSpecificImage (ScaledPicture::SizedLoader darkLoader, ScaledPicture::SizedLoader lightLoader, ViewGlob& viewGlob);
    ~ThemeSpecificImage() override;

    void paint (juce::Graphics& g) override;

    // Decodes the pictures on `worker` from now on, showing a colour in each theme until they
    // are ready (ScaledPicture::decodeOn). The worker must outlive this image.
    void decodeInBackground (PictureWorker& worker, juce::Colour darkPlaceholder, juce::Colour lightPlaceholder);

    // The part of it (local coordinates) that something painted above it always covers with
    // opaque paint: it is not drawn there. Empty when nothing covers it.
    std::function<juce::Rectangle<int>()> coveredArea;

private:
    ScaledPicture darkPicture;
    ScaledPicture lightPicture;
    ViewGlob& viewGlob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeSpecificImage)
};
