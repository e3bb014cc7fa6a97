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

void ScaledPicture::release()
{
    decoded = {};
    decodedFor = {};
    scaled = {};
    unavailableAt = {};
}

juce::Image ScaledPicture::sizedDecode (juce::Rectangle<int> size)
{
    if (decodedFor.getWidth() >= size.getWidth() && decodedFor.getHeight() >= size.getHeight())
        return decoded;

    // The first decode is at the size shown, the cheapest; once the size has grown, it is likely
    // to grow on (a corner dragged, a host stepping through sizes), so there is room for that.
    const auto growing = ! decodedFor.isEmpty();
    const auto ask = growing ? juce::Rectangle<int> (juce::jmin (16384, size.getWidth() * 3 / 2), juce::jmin (16384, size.getHeight() * 3 / 2)) : size;
    decoded = sizedLoader (ask.getWidth(), ask.getHeight());
    // A side that came out shorter than asked is the picture's whole side: no decode has more.
    decodedFor = decoded.isValid() ? juce::Rectangle<int> (decoded.getWidth() < ask.getWidth() ? 16384 : ask.getWidth(),
                                                           decoded.getHeight() < ask.getHeight() ? 16384 : ask.getHeight())
                                   : juce::Rectangle<int>();
    return decoded;
}

juce::Image ScaledPicture::fetchSource (juce::Rectangle<int> size)
{
    if (source.isValid())
        return source;
    if (sizedLoader != nullptr)
        return sizedDecode (size);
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

    if (scaled.getBounds() != size)
    {
        // A source that could not be had at this size is not asked for again until it changes.
        if (unavailableAt == size)
            return;

        const auto picture = fetchSource (size);
        if (! picture.isValid())
        {
            scaled = {};
            unavailableAt = size;
            return;
        }

        scaled = picture.getBounds() == size ? picture : picture.rescaled (size.getWidth(), size.getHeight(), quality);
        unavailableAt = {};
    }

    // Combined with the context's own scale this is a whole-pixel move: the copy is blitted.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (juce::jmin (opacity, 1.0f));
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (scaled, juce::AffineTransform::scale (1.0f / scale).translated (area.getX(), area.getY()));
}
