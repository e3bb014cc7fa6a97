#include "toolkit/ThemeSpecificImage.h"

#include "toolkit/ViewGlob.h"

ThemeSpecificImage::ThemeSpecificImage (juce::Image dark, juce::Image light, ViewGlob& viewGlobToUse)
    : darkImage (std::move (dark)), lightImage (std::move (light)), viewGlob (viewGlobToUse)
{
    setBufferedToImage (true);
    viewGlob.addThemeChangeRepaintingComponent (this);
}

ThemeSpecificImage::~ThemeSpecificImage()
{
    viewGlob.removeThemeChangeRepaintingComponent (this);
}

void ThemeSpecificImage::paint (juce::Graphics& g)
{
    const ScopedTimer timer ("ThemeSpecificImage::paint()");
    const auto& image = viewGlob.currentTheme == MyAssets::Theme::Dark ? darkImage : lightImage;

    if (! image.isValid())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}
