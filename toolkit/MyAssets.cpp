/*
 * Supplies the interface's pictures, icons and colours, from data embedded in the binary and from
 * the "sd images" folder on disk. The helpers at the top decode and recolour; the accessors below
 * mostly pair one of them with one resource. Where a result depends on the theme, isLight() is
 * asked during the call, so whoever keeps such a result has to fetch it again after a theme
 * change, or pass a kept icon through recolourIconForTheme.
 */
#include "toolkit/MyAssets.h"

#include "BinaryData.h"
#include "core/VeskUtils.h"
#include "guarded_io/PictureLoader.h"

namespace
{
// Decodes at its original size and afresh on each call, so a caller that paints often should hold
// on to the result. Data that JUCE cannot decode gives an invalid image.
juce::Image embeddedImage (const char* data, int numBytes)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) numBytes);
}

// The counterpart of embeddedImage for a known display size: the loader gets the width and height
// along with the limits, so the caller need not hold the picture at its original size.
juce::Image embeddedImageWithin (const char* data, int numBytes, int width, int height)
{
    // 16 << 20 is 16,777,216 and 8192 * 8192 is 67,108,864; the int64 operand has the product
    // worked out in 64 bits.
    static constexpr PictureLoader::Limits embeddedLimits { size_t { 16 } << 20, 8192, juce::int64 { 8192 } * 8192 };
    return PictureLoader::decodeWithin (data, (size_t) numBytes, embeddedLimits, width, height).image;
}

// The caller owns the drawable, a new one each time, so recolouring it does not touch another
// caller's icon. It is null when JUCE can read the data neither as a picture nor as SVG.
std::unique_ptr<juce::Drawable> embeddedDrawable (const char* data, int numBytes)
{
    return juce::Drawable::createFromImageData (data, (size_t) numBytes);
}

// Takes the drawable over, changes it in place and hands it back; null passes through. Only solid
// colours equal to `from`, alpha included, are replaced: a shade one step away or a gradient keeps
// its look.
std::unique_ptr<juce::Drawable> recoloured (std::unique_ptr<juce::Drawable> drawable, juce::uint32 from, juce::uint32 to)
{
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colour (from), juce::Colour (to));

    return drawable;
}

// The picture's shape, solid in one colour: its strongest alpha becomes fully opaque and the
// rest keeps its share of it, so anti-aliased edges stay smooth.
juce::Image solidIn (const juce::Image& picture, juce::Colour colour)
{
    if (! picture.isValid())
        return {};

    // A picture without an alpha channel turns opaque here and would come out as one solid
    // rectangle.
    const auto source = picture.convertedToFormat (juce::Image::ARGB);
    juce::Image out (juce::Image::ARGB, source.getWidth(), source.getHeight(), true);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dest (out, juce::Image::BitmapData::writeOnly);

    // A first pass finds the strongest alpha, because the second needs it to scale every pixel.
    int strongest = 0;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            strongest = juce::jmax (strongest, (int) in.getPixelColour (x, y).getAlpha());
    // A fully transparent picture returns the cleared image, which also keeps the division below
    // from dividing by zero.
    if (strongest == 0)
        return out;

    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
        {
            // With a strongest alpha of 200, a pixel of 200 becomes 255, one of 100 becomes 127
            // (25500 / 200, rounded down) and 0 stays 0.
            const int alpha = juce::jmin (255, (int) in.getPixelColour (x, y).getAlpha() * 255 / strongest);
            // withAlpha replaces the alpha of `colour`, so only its red, green and blue matter.
            dest.setPixelColour (x, y, colour.withAlpha ((juce::uint8) alpha));
        }
    return out;
}

juce::Image sdImage (const char* fileName)
{
    return MyAssets::loadDiskImage (VeskUtils::miscRootFolder().getChildFile ("sd images").getChildFile (fileName));
}

} // namespace

MyAssets::MyAssets (Theme& themeToRead) : theme (&themeToRead)
{
}

// Takes the dark theme's colour first and the light one's second, both as 0xAARRGGBB. Without the
// leading ff a colour would be fully transparent.
juce::Colour MyAssets::themed (juce::uint32 dark, juce::uint32 light) const
{
    return juce::Colour (isLight() ? light : dark);
}

//==============================================================================
juce::Image MyAssets::loadDiskImage (const juce::File& file)
{
    return PictureLoader::loadCached (file, diskImageLimits);
}

// Works under the same limits as loadDiskImage, but for a given size. Only the picture is kept
// from the loader's result, so callers test isValid() to learn of a failure, as ModeSpecificImage
// does before it tries another file.
juce::Image MyAssets::loadDiskImageWithin (const juce::File& file, int width, int height)
{
    return PictureLoader::loadWithin (file, diskImageLimits, width, height).image;
}

juce::Image MyAssets::textureBackground1() const { return sdImage ("warp.png"); }
juce::Image MyAssets::textureBackground1_Light() const { return sdImage ("warp_light.png"); }
juce::Image MyAssets::textureBackground2() const { return sdImage ("profile_panel_stripped.png"); }
juce::Image MyAssets::graphFramingBackground() const { return sdImage ("screenbg.png"); }
juce::Image MyAssets::graphFramingBackground_Light() const { return sdImage ("screenbg_light.png"); }

//==============================================================================
#define VORTELLE_EMBEDDED(name) VortelleData::name, VortelleData::name##Size

// Chooses by theme itself, whereas the pictures with a _Light twin leave that choice to the
// caller. The image shares its pixels with the cache, so drawing into it would change it for every
// user.
juce::Image MyAssets::sliderBackground() const
{
    // Every value field shows it: decoded once and shared through JUCE's image cache.
    return isLight() ? juce::ImageCache::getFromMemory (VORTELLE_EMBEDDED (rect_white_png))
                     : juce::ImageCache::getFromMemory (VORTELLE_EMBEDDED (Export__Rectangle_38_932x224_png));
}

// The macro expands to two arguments, the data and its size, so the name must match an entry of
// VortelleData exactly or the line does not compile.
juce::Image MyAssets::topBarBackground() const { return embeddedImage (VORTELLE_EMBEDDED (Frame_124_png)); }
juce::Image MyAssets::topBarBackground_Light() const { return embeddedImage (VORTELLE_EMBEDDED (top_bar_light_png)); }
juce::Image MyAssets::bottomBarBackground() const { return embeddedImage (VORTELLE_EMBEDDED (bottom_bar_png)); }
juce::Image MyAssets::bottomBarBackground_Light() const { return embeddedImage (VORTELLE_EMBEDDED (bottom_bar_light_png)); }
juce::Image MyAssets::topBarBackgroundWithin (int w, int h) const { return embeddedImageWithin (VORTELLE_EMBEDDED (Frame_124_png), w, h); }
juce::Image MyAssets::topBarBackground_LightWithin (int w, int h) const { return embeddedImageWithin (VORTELLE_EMBEDDED (top_bar_light_png), w, h); }
juce::Image MyAssets::bottomBarBackgroundWithin (int w, int h) const { return embeddedImageWithin (VORTELLE_EMBEDDED (bottom_bar_png), w, h); }
juce::Image MyAssets::bottomBarBackground_LightWithin (int w, int h) const { return embeddedImageWithin (VORTELLE_EMBEDDED (bottom_bar_light_png), w, h); }
juce::Image MyAssets::tovoAudioLogo() const { return embeddedImage (VORTELLE_EMBEDDED (tovo_audio_logo_2024_png)); }
juce::Image MyAssets::cornerResizer() const { return embeddedImage (VORTELLE_EMBEDDED (Corner_png)); }
juce::Image MyAssets::cornerResizer_Light() const { return embeddedImage (VORTELLE_EMBEDDED (Corner_Light_png)); }
juce::Image MyAssets::pitchQuantOn_Shadowed() const { return embeddedImage (VORTELLE_EMBEDDED (sync_button_on_frame_png)); }
juce::Image MyAssets::pitchQuantOff_Shadowed() const { return embeddedImage (VORTELLE_EMBEDDED (sync_button_off_frame_png)); }
juce::Image MyAssets::pingPongOn_Shadowed() const { return embeddedImage (VORTELLE_EMBEDDED (ping_pong_on_swapped_png)); }
juce::Image MyAssets::pingPongOff_Shadowed() const { return embeddedImage (VORTELLE_EMBEDDED (pingpong_button_off_swapped_png)); }
juce::Image MyAssets::pitchQuantOn_Light() const { return embeddedImage (VORTELLE_EMBEDDED (pitchQuantOn_Light_png)); }
juce::Image MyAssets::pitchQuantOff_Light() const { return embeddedImage (VORTELLE_EMBEDDED (pitchQuantOff_Light_png)); }
juce::Image MyAssets::pingPongOn_Light() const { return embeddedImage (VORTELLE_EMBEDDED (pingPongOnLight_png)); }
juce::Image MyAssets::pingPongOff_Light() const { return embeddedImage (VORTELLE_EMBEDDED (pingPongOffLight_png)); }
juce::Image MyAssets::tovoAudioLogoOnly() const { return embeddedImage (VORTELLE_EMBEDDED (tovoAudioLogoOnly_png)); }
// Made from tovoAudioLogoOnly(): the shape stays and iconColour fills it. Each call decodes the
// picture and walks its pixels twice, so it is worth keeping the result.
juce::Image MyAssets::tovoAudioLogoOnly_Light() const { return solidIn (tovoAudioLogoOnly(), juce::Colour (iconColour)); }
juce::Image MyAssets::vortelleLogoOnly() const { return embeddedImage (VORTELLE_EMBEDDED (vortelle_logo__15px_frame_png)); }
juce::Image MyAssets::vortelleLogoOnly_Light() const { return embeddedImage (VORTELLE_EMBEDDED (vortelle_logo__15px_frame_light_png)); }

//==============================================================================
std::unique_ptr<juce::Drawable> MyAssets::leftArrow2() const { return embeddedDrawable (VORTELLE_EMBEDDED (Left_Arrow_2_svg)); }
std::unique_ptr<juce::Drawable> MyAssets::rightArrow2() const { return embeddedDrawable (VORTELLE_EMBEDDED (Right_Arrow_2_svg)); }
std::unique_ptr<juce::Drawable> MyAssets::leftArrow1() const { return embeddedDrawable (VORTELLE_EMBEDDED (Left_Arrow_svg)); }
std::unique_ptr<juce::Drawable> MyAssets::rightArrow1() const { return embeddedDrawable (VORTELLE_EMBEDDED (Right_Arrow_svg)); }

// Works only as far as the SVG is drawn in exactly iconColour; anything in another colour keeps
// it.
std::unique_ptr<juce::Drawable> MyAssets::leftArrow1Black() const
{
    return recoloured (leftArrow1(), iconColour, 0xff000000);
}

std::unique_ptr<juce::Drawable> MyAssets::rightArrow1Black() const
{
    return recoloured (rightArrow1(), iconColour, 0xff000000);
}

std::unique_ptr<juce::Drawable> MyAssets::burger() const { return embeddedDrawable (VORTELLE_EMBEDDED (Burger_svg)); }
std::unique_ptr<juce::Drawable> MyAssets::save() const { return embeddedDrawable (VORTELLE_EMBEDDED (Save_svg)); }

// Turns graphIconColour into iconColour, the colour recolourIconForTheme looks for when the theme
// is light.
std::unique_ptr<juce::Drawable> MyAssets::graphIconNew() const
{
    return recoloured (embeddedDrawable (VORTELLE_EMBEDDED (graphNew_svg)), graphIconColour, iconColour);
}

std::unique_ptr<juce::Drawable> MyAssets::pencilIcon() const { return embeddedDrawable (VORTELLE_EMBEDDED (Union_svg)); }
std::unique_ptr<juce::Drawable> MyAssets::unlockedIcon() const { return embeddedDrawable (VORTELLE_EMBEDDED (lock_icon_svg)); }
std::unique_ptr<juce::Drawable> MyAssets::colorLocked() const { return embeddedDrawable (VORTELLE_EMBEDDED (col_locked_svg)); }
std::unique_ptr<juce::Drawable> MyAssets::colorUnlocked() const { return embeddedDrawable (VORTELLE_EMBEDDED (col_unlocked_svg)); }
std::unique_ptr<juce::Drawable> MyAssets::initIcon() const { return embeddedDrawable (VORTELLE_EMBEDDED (init_ico_svg)); }
std::unique_ptr<juce::Drawable> MyAssets::steppyIcon() const { return embeddedDrawable (VORTELLE_EMBEDDED (Frame_120_svg)); }
std::unique_ptr<juce::Drawable> MyAssets::wigglyIcon() const { return embeddedDrawable (VORTELLE_EMBEDDED (curve_rnd_svg)); }

std::unique_ptr<juce::Drawable> MyAssets::upDownArrow() const
{
    auto arrow = embeddedDrawable (VORTELLE_EMBEDDED (Group_83_svg));
    // Both branches need std::move: the conditional builds a new pointer from the local one, and a
    // unique_ptr cannot be copied.
    return isLight() ? recoloured (std::move (arrow), iconColour, lightThemeIconColour) : std::move (arrow);
}

// Recolours a kept icon in place, in either direction, so it can follow repeated theme changes; a
// second call under the same theme changes nothing. It suits icons that use just one of the two
// colours: after one pass, parts drawn in the other can no longer be told apart.
void MyAssets::recolourIconForTheme (juce::Drawable* icon) const
{
    if (icon == nullptr)
        return;
    const juce::Colour dark (iconColour), light (lightThemeIconColour);
    icon->replaceColour (isLight() ? dark : light, isLight() ? light : dark);
}

// Recolours a fresh copy, so the lock buttons that LockableComponent builds from colorLocked()
// keep their own colour.
std::unique_ptr<juce::Drawable> MyAssets::topLockIconToggledOnState() const
{
    return recoloured (colorLocked(), lockedIconColour, iconColour);
}

std::unique_ptr<juce::Drawable> MyAssets::diceIconSVG() const { return embeddedDrawable (VORTELLE_EMBEDDED (Subtract_svg)); }
std::unique_ptr<juce::Drawable> MyAssets::gearIconSVG() const { return embeddedDrawable (VORTELLE_EMBEDDED (settings_ico_2_svg)); }

#undef VORTELLE_EMBEDDED

//==============================================================================
juce::Colour MyAssets::label1()
{
    // Built on the first call and returned by value. This colour and the next two are the same in
    // both themes.
    static const juce::Colour col (218, 218, 218);
    return col;
}

juce::Colour MyAssets::darkLabel()
{
    static const juce::Colour col (31, 31, 31);
    return col;
}

juce::Colour MyAssets::graphStroke()
{
    static const juce::Colour col (242, 242, 242);
    return col;
}

// The dark value is the same grey as label1 (218 is 0xda), and cpvText repeats the whole pair, so
// a change meant for all of them has to be made in each place.
juce::Colour MyAssets::sliderText() const { return themed (0xffdadada, 0xff2c2c2c); }
// The lower end of the track's gradient: drawTrack puts horiSliderBg2 at the top and this one at
// the bottom, so the track lightens downwards in both themes, from 0f to 4f in the dark one and
// from 3c to 9b in the light one.
juce::Colour MyAssets::horiSliderBg1() const { return themed (0xff4f4f4f, 0xff9b9b9b); }
juce::Colour MyAssets::horiSliderBg2() const { return themed (0xff0f0f0f, 0xff3c3c3c); }
juce::Colour MyAssets::horiSliderOl2() const { return themed (0xff666666, 0xffb6b6b6); }
juce::Colour MyAssets::horiSliderStroke() const { return themed (0xff696969, 0xff3a3a3a); }
juce::Colour MyAssets::cpvBg1() const { return themed (0xff2b2b2b, 0xffcdcdcd); }
juce::Colour MyAssets::cpvBg2() const { return themed (0xff191919, 0xffb3b3b3); }
juce::Colour MyAssets::cpvOl1() const { return themed (0xff101010, 0xff8e8e8e); }
juce::Colour MyAssets::cpvOl2() const { return themed (0xff484848, 0xfff7f7f7); }
juce::Colour MyAssets::cpvText() const { return themed (0xffdadada, 0xff2c2c2c); }
juce::Colour MyAssets::pluginBackgroundColor() const { return themed (0xff000000, 0xff525252); }
juce::Colour MyAssets::windowFill() const { return themed (0xff121214, 0xff5a5a5c); }
juce::Colour MyAssets::formulaFadeGradient1() const { return themed (0xff141414, 0xff363636); }
