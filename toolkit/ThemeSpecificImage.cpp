/*
 * Draws one of two pictures, chosen at paint time from the view context's current theme. The
 * constructors differ only in what the pictures are built from; each puts the component on the
 * theme repaint list and the destructor takes it off, so a theme change leads to a paint that
 * swaps the pictures.
 */
#include "toolkit/ThemeSpecificImage.h"

#include "toolkit/ViewGlob.h"

ThemeSpecificImage::ThemeSpecificImage (juce::Image dark, juce::Image light, ViewGlob& viewGlobToUse)
    : darkPicture (std::move (dark)), lightPicture (std::move (light)), viewGlob (viewGlobToUse)
{
    viewGlob.addThemeChangeRepaintingComponent (this);
}

ThemeSpecificImage::ThemeSpecificImage (ScaledPicture::Loader dark, ScaledPicture::Loader light, ViewGlob& viewGlobToUse)
    : darkPicture (std::move (dark)), lightPicture (std::move (light)), viewGlob (viewGlobToUse)
{
    viewGlob.addThemeChangeRepaintingComponent (this);
}

ThemeSpecificImage::ThemeSpecificImage (ScaledPicture::SizedLoader dark, ScaledPicture::SizedLoader light, ViewGlob& viewGlobToUse)
    : darkPicture (std::move (dark)), lightPicture (std::move (light)), viewGlob (viewGlobToUse)
{
    viewGlob.addThemeChangeRepaintingComponent (this);
}

ThemeSpecificImage::~ThemeSpecificImage()
{
    viewGlob.removeThemeChangeRepaintingComponent (this);
}

void ThemeSpecificImage::decodeInBackground (PictureWorker& worker, juce::Colour darkPlaceholder, juce::Colour lightPlaceholder)
{
    // Both pictures are handed over whichever theme is showing; each callback repaints so that the
    // finished picture can replace its placeholder.
    darkPicture.decodeOn (worker, darkPlaceholder, [this] { repaint(); });
    lightPicture.decodeOn (worker, lightPlaceholder, [this] { repaint(); });
}

void ThemeSpecificImage::paint (juce::Graphics& g)
{
    const ScopedTimer timer ("ThemeSpecificImage::paint()");
    // Read afresh on each paint; the other theme's picture is released before this one is drawn.
    const bool dark = viewGlob.currentTheme == MyAssets::Theme::Dark;

    (dark ? lightPicture : darkPicture).release();

    // The exclusion must precede the draw, since a clip affects only later drawing. An unset
    // function or an empty rectangle leaves the whole picture to be drawn.
    if (coveredArea != nullptr)
        if (const auto covered = coveredArea(); ! covered.isEmpty())
            g.excludeClipRegion (covered);

    (dark ? darkPicture : lightPicture).draw (g, getLocalBounds().toFloat());
}
