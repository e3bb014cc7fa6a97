#include "toolkit/MyImage.h"

MyImage::MyImage (juce::Image imageToShow) : image (std::move (imageToShow))
{
    setBufferedToImage (true);
}

void MyImage::paint (juce::Graphics& g)
{
    if (! image.isValid())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void MyImage::setImage (juce::Image newImage)
{
    image = std::move (newImage);
    repaint();
}
