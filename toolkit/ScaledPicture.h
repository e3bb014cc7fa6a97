#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/PictureWorker.h"

#include <functional>
#include <memory>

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

    // From now on the sized loader decodes on `worker`, not in draw(): until a picture is ready,
    // draw() stretches the last one it had over the area, or fills the area with `placeholder`
    // when it has none, and `onReady` is called on the message thread once it is (to repaint).
    // The worker must outlive this picture.
    void decodeOn (PictureWorker& worker, juce::Colour placeholder, std::function<void()> onReady);

    // Stretches the picture over `area` (local coordinates) at an opacity.
    void draw (juce::Graphics& g, juce::Rectangle<float> area, float opacity = 1.0f,
               juce::Graphics::ResamplingQuality quality = juce::Graphics::highResamplingQuality);

    // Lets go of the scaled copy (and of a loaded source): the picture is not shown for a while.
    void release();

    // The copy made by the last draw; null before one, or without a usable source.
    const juce::Image& getScaled() const noexcept { return scaled; }

private:
    // A decode asked of the worker; abandoned when let go of, so that its callback never runs
    // for a picture that is gone.
    class Pending
    {
    public:
        Pending() = default;
        Pending (Pending&& other) noexcept : job (std::move (other.job)) {}
        Pending& operator= (Pending&& other) noexcept;
        ~Pending() { reset(); }

        void reset();
        std::shared_ptr<PictureWorker::Job> job;
    };

    // `stillComing` is set when the picture given is not the one asked for (or none is given)
    // because a decode is under way.
    juce::Image fetchSource (juce::Rectangle<int> size, bool& stillComing);
    juce::Image sizedDecode (juce::Rectangle<int> size, bool& stillComing);
    juce::Image workerDecode (juce::Rectangle<int> size, bool& stillComing);
    juce::Rectangle<int> sizeToAsk (juce::Rectangle<int> size) const;
    void keepDecode (juce::Image picture, juce::Rectangle<int> askedFor);

    Loader loader;
    SizedLoader sizedLoader;
    juce::Image source;
    juce::Image decoded;               // the sized loader's last picture
    juce::Rectangle<int> decodedFor;   // the size it was asked for
    juce::Image scaled;
    bool scaledIsInterim = false;      // made while a decode is still coming
    juce::Rectangle<int> unavailableAt;

    PictureWorker* worker = nullptr;
    juce::Colour placeholder;
    std::function<void()> onReady;
    Pending pending;
};
