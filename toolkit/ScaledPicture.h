#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A picture drawn at the size it has on screen. Its source is decoded when it is first drawn,
// scaled once to the physical pixels of the area it covers, and from then on copied to the
// screen pixel for pixel, without resampling on every paint. The scaled copy is made again only
// when that size changes. A source from a loader is let go once scaled (the loader brings it
// back when the size changes); a source handed over as an image is kept. A sized loader is asked
// for the picture at the size it shows at, so a large picture shown small need never be held
// whole; its last decode is kept, so a smaller size is scaled from it without decoding again,
// and a larger one is decoded with room to grow, so that a window resized step by step decodes
// a few times in all, not once per step.
class ScaledPicture
{
public:
    using Loader = std::function<juce::Image()>;
    // Given the width and height in physical pixels; a picture of another size is scaled to it.
    using SizedLoader = std::function<juce::Image (int width, int height)>;

    ScaledPicture() = default;
    explicit ScaledPicture (juce::Image source);
    explicit ScaledPicture (Loader loader);
    explicit ScaledPicture (SizedLoader loader);

    void setSource (juce::Image source);
    void setLoader (Loader loader);
    void setLoader (SizedLoader loader);

    // Stretches the picture over `area` (local coordinates) at an opacity.
    void draw (juce::Graphics& g, juce::Rectangle<float> area, float opacity = 1.0f,
               juce::Graphics::ResamplingQuality quality = juce::Graphics::highResamplingQuality);

    // Lets go of the scaled copy (and of a loaded source): the picture is not shown for a while.
    void release();

    // The copy made by the last draw; null before one, or without a usable source.
    const juce::Image& getScaled() const noexcept { return scaled; }

private:
    juce::Image fetchSource (juce::Rectangle<int> size);
    juce::Image sizedDecode (juce::Rectangle<int> size);

    Loader loader;
    SizedLoader sizedLoader;
    juce::Image source;
    juce::Image decoded;               // the sized loader's last picture
    juce::Rectangle<int> decodedFor;   // the size it was asked for
    juce::Image scaled;
    juce::Rectangle<int> unavailableAt;
};
