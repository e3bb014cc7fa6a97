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

void ScaledPicture::release()
{
    scaled = {};
    unavailableAt = {};
}

juce::Image ScaledPicture::fetchSource (juce::Rectangle<int> size) const
{
    if (source.isValid())
        return source;
    if (sizedLoader != nullptr)
        return sizedLoader (size.getWidth(), size.getHeight());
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
