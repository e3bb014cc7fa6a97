#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/ScaledPicture.h"

// A picture stretched over its bounds with high-quality resampling, scaled once to the size it
// shows at (ScaledPicture) so that a repaint only copies it. Built from a loader, it decodes
// nothing until it is first painted.
class MyImage : public juce::Component
{
public:
    explicit MyImage (juce::Image image);
    explicit MyImage (ScaledPicture::Loader loader);
    explicit MyImage (ScaledPicture::SizedLoader loader);

    // Shows another picture (the editor's still picture during a resize).
    void setImage (juce::Image newImage);

    // Decodes the picture on `worker` from now on, showing a colour until it is ready
    // (ScaledPicture::decodeOn). The worker must outlive this image.
    void decodeInBackground (PictureWorker& worker, juce::Colour placeholder);

    void paint (juce::Graphics& g) override;
    void resized() override {}

private:
    ScaledPicture picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyImage)
};
