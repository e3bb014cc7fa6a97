/*
 * Hands its image or loader to one ScaledPicture, which does all the drawing; this component adds
 * only its bounds and the repaints.
 */
#include "toolkit/MyImage.h"

MyImage::MyImage (juce::Image imageToShow) : picture (std::move (imageToShow))
{
}

MyImage::MyImage (ScaledPicture::Loader loader) : picture (std::move (loader))
{
}

MyImage::MyImage (ScaledPicture::SizedLoader loader) : picture (std::move (loader))
{
}

void MyImage::paint (juce::Graphics& g)
{
    picture.draw (g, getLocalBounds().toFloat());
}

void MyImage::setImage (juce::Image newImage)
{
    picture.setSource (std::move (newImage));
    repaint();
}

void MyImage::decodeInBackground (PictureWorker& worker, juce::Colour placeholder)
{
    // The repaint callback lets the decoded picture replace the placeholder without the owner's
    // help.
    picture.decodeOn (worker, placeholder, [this] { repaint(); });
}
