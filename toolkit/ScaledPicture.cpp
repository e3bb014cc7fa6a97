#include "toolkit/ScaledPicture.h"

#include <cmath>

ScaledPicture::ScaledPicture (juce::Image image) : source (std::move (image))
{
}

ScaledPicture::ScaledPicture (Loader l) : loader (std::move (l))
{
}

ScaledPicture::ScaledPicture (SizedLoader l) : sizedLoader (std::move (l))
{
}

void ScaledPicture::setSource (juce::Image image)
{
    loader = nullptr;
    sizedLoader = nullptr;
    source = std::move (image);
    release();
}

void ScaledPicture::setLoader (Loader l)
{
    loader = std::move (l);
    sizedLoader = nullptr;
    source = {};
    release();
}

void ScaledPicture::setLoader (SizedLoader l)
{
    loader = nullptr;
    sizedLoader = std::move (l);
    source = {};
    release();
}

void ScaledPicture::decodeOn (PictureWorker& w, juce::Colour colour, std::function<void()> ready)
{
    worker = &w;
    placeholder = colour;
    onReady = std::move (ready);
    release();
}

void ScaledPicture::release()
{
    pending.reset();
    decoded = {};
    decodedFor = {};
    scaled = {};
    scaledIsInterim = false;
    unavailableAt = {};
}

ScaledPicture::Pending& ScaledPicture::Pending::operator= (Pending&& other) noexcept
{
    if (this != &other)
    {
        reset();
        job = std::move (other.job);
    }
    return *this;
}

void ScaledPicture::Pending::reset()
{
    if (job != nullptr)
        job->abandoned.store (true);
    job = nullptr;
}

juce::Rectangle<int> ScaledPicture::sizeToAsk (juce::Rectangle<int> size) const
{
    // The first decode is at the size shown, the cheapest; once the size has grown, it is likely
    // to grow on (a corner dragged, a host stepping through sizes), so there is room for that.
    const auto growing = ! decodedFor.isEmpty();
    return growing ? juce::Rectangle<int> (juce::jmin (16384, size.getWidth() * 3 / 2), juce::jmin (16384, size.getHeight() * 3 / 2)) : size;
}

void ScaledPicture::keepDecode (juce::Image picture, juce::Rectangle<int> ask)
{
    decoded = std::move (picture);
    // A side that came out shorter than asked is the picture's whole side: no decode has more.
    decodedFor = decoded.isValid() ? juce::Rectangle<int> (decoded.getWidth() < ask.getWidth() ? 16384 : ask.getWidth(),
                                                           decoded.getHeight() < ask.getHeight() ? 16384 : ask.getHeight())
                                   : juce::Rectangle<int>();
}

juce::Image ScaledPicture::workerDecode (juce::Rectangle<int> size, bool& stillComing)
{
    if (auto* job = pending.job.get(); job != nullptr && job->done.load())
    {
        const juce::Rectangle<int> ask (job->width, job->height);
        auto picture = job->result;
        pending.reset();
        if (! picture.isValid())
            return {}; // unavailable at this size, as a decode in draw() would have found
        keepDecode (std::move (picture), ask);
        if (decodedFor.getWidth() >= size.getWidth() && decodedFor.getHeight() >= size.getHeight())
            return decoded;
    }

    if (pending.job != nullptr && (pending.job->width < size.getWidth() || pending.job->height < size.getHeight()))
        pending.reset(); // asked for smaller than now shown

    if (pending.job == nullptr)
    {
        const auto ask = sizeToAsk (size);
        auto job = std::make_shared<PictureWorker::Job>();
        job->loader = sizedLoader;
        job->width = ask.getWidth();
        job->height = ask.getHeight();
        job->onReady = onReady;
        pending.job = job;
        worker->submit (std::move (job));
    }

    stillComing = true;
    return decoded;
}

juce::Image ScaledPicture::sizedDecode (juce::Rectangle<int> size, bool& stillComing)
{
    if (decodedFor.getWidth() >= size.getWidth() && decodedFor.getHeight() >= size.getHeight())
    {
        pending.reset();
        return decoded;
    }

    if (worker != nullptr)
        return workerDecode (size, stillComing);

    const auto ask = sizeToAsk (size);
    keepDecode (sizedLoader (ask.getWidth(), ask.getHeight()), ask);
    return decoded;
}

juce::Image ScaledPicture::fetchSource (juce::Rectangle<int> size, bool& stillComing)
{
    if (source.isValid())
        return source;
    if (sizedLoader != nullptr)
        return sizedDecode (size, stillComing);
    return loader != nullptr ? loader() : juce::Image();
}

void ScaledPicture::draw (juce::Graphics& g, juce::Rectangle<float> area, float opacity,
                          juce::Graphics::ResamplingQuality quality)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! std::isfinite (scale) || scale <= 0.0f || ! std::isfinite (opacity) || opacity <= 0.0f)
        return;

    const juce::Rectangle<int> size (juce::roundToInt (area.getWidth() * scale), juce::roundToInt (area.getHeight() * scale));
    if (size.isEmpty() || size.getWidth() > 16384 || size.getHeight() > 16384)
        return;

    if (scaled.getBounds() != size || scaledIsInterim)
    {
        // A source that could not be had at this size is not asked for again until it changes.
        if (unavailableAt == size)
            return;

        bool stillComing = false;
        const auto picture = fetchSource (size, stillComing);
        if (! picture.isValid())
        {
            scaled = {};
            scaledIsInterim = false;
            if (stillComing)
            {
                g.setColour (placeholder.withMultipliedAlpha (juce::jmin (opacity, 1.0f)));
                g.fillRect (area);
            }
            else
            {
                unavailableAt = size;
            }
            return;
        }

        // While a decode is coming, the last picture stands in, stretched once per size.
        if (! (stillComing && scaledIsInterim && scaled.getBounds() == size))
            scaled = picture.getBounds() == size ? picture : picture.rescaled (size.getWidth(), size.getHeight(), quality);
        scaledIsInterim = stillComing;
        unavailableAt = {};
    }

    // Combined with the context's own scale this is a whole-pixel move: the copy is blitted.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (juce::jmin (opacity, 1.0f));
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (scaled, juce::AffineTransform::scale (1.0f / scale).translated (area.getX(), area.getY()));
}
