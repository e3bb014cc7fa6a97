#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/DesignSize.h"
#include "guarded_io/PictureLoader.h"

#include <memory>

// The one catalogue of the interface's images, icons and named colours, so that the dark and
// the light theme are decided in one place. It reads its view's theme at every call and owns no
// images: embedded pictures are decoded and icons parsed anew on each call, so callers fetch
// them once (at construction or on a theme change) and keep them; pictures from the "sd images"
// folder of the settings root and the value fields' background come from JUCE's image cache.
// Colour accessors are cheap enough for paint routines.
class MyAssets
{
public:
    // Anything other than Light is dark.
    enum class Theme : int
    {
        Dark = 0,
        Light = 1
    };

    explicit MyAssets (Theme& themeToRead);

    bool isLight() const noexcept { return *theme == Theme::Light; }

    // An icon that was in the other theme's colour, in this theme's: icons come in iconColour,
    // light on the dark theme and dark on the light one, so switching back and forth restores
    // them. Anything drawn in other colours keeps them.
    void recolourIconForTheme (juce::Drawable* icon) const;

    // From the "sd images" folder; a missing or unusable file gives a null image.
    juce::Image textureBackground1() const;
    juce::Image textureBackground1_Light() const;
    juce::Image textureBackground2() const;
    juce::Image graphFramingBackground() const;
    juce::Image graphFramingBackground_Light() const;

    // An image file of the settings root through PictureLoader and JUCE's image cache. Files
    // there are the user's to replace, so only a PNG or JPEG whose header declares a size the
    // interface can hold is decoded; anything else gives a null image.
    static juce::Image loadDiskImage (const juce::File& file);
    // One of them at most `width` x `height`, for a picture shown smaller than it is stored:
    // shrunk as it is decoded and not cached, so it never holds memory at its stored size.
    static juce::Image loadDiskImageWithin (const juce::File& file, int width, int height);
    static constexpr int maxDiskImageSide = 8192;
    // Twice the design size of the whole window.
    static constexpr PictureLoader::Limits diskImageLimits { size_t { 64 } << 20, maxDiskImageSide, juce::int64 { 2 } * DesignSize::width * DesignSize::height };

    // Embedded pictures.
    juce::Image sliderBackground() const; // follows the theme
    juce::Image topBarBackground() const;
    juce::Image topBarBackground_Light() const;
    juce::Image bottomBarBackground() const;
    juce::Image bottomBarBackground_Light() const;
    // The bars at most `width` x `height`: they are stored several times larger than they show,
    // so they are shrunk as they are decoded and never held whole.
    juce::Image topBarBackgroundWithin (int width, int height) const;
    juce::Image topBarBackground_LightWithin (int width, int height) const;
    juce::Image bottomBarBackgroundWithin (int width, int height) const;
    juce::Image bottomBarBackground_LightWithin (int width, int height) const;
    juce::Image tovoAudioLogo() const;
    juce::Image cornerResizer() const;
    juce::Image cornerResizer_Light() const;
    juce::Image pitchQuantOn_Shadowed() const;
    juce::Image pitchQuantOff_Shadowed() const;
    juce::Image pingPongOn_Shadowed() const;
    juce::Image pingPongOff_Shadowed() const;
    juce::Image pitchQuantOn_Light() const;
    juce::Image pitchQuantOff_Light() const;
    juce::Image pingPongOn_Light() const;
    juce::Image pingPongOff_Light() const;
    juce::Image tovoAudioLogoOnly() const;
    // The same mark solid in the icon colour: the dark theme's translucent grey vanishes on the
    // light theme's mid-grey toolbar, beside icons drawn in that colour.
    juce::Image tovoAudioLogoOnly_Light() const;
    juce::Image vortelleLogoOnly() const;
    juce::Image vortelleLogoOnly_Light() const;

    // Embedded icons, drawn in (218,218,218) unless noted.
    std::unique_ptr<juce::Drawable> leftArrow2() const;
    std::unique_ptr<juce::Drawable> rightArrow2() const;
    std::unique_ptr<juce::Drawable> leftArrow1() const;
    std::unique_ptr<juce::Drawable> rightArrow1() const;
    std::unique_ptr<juce::Drawable> leftArrow1Black() const;  // in black
    std::unique_ptr<juce::Drawable> rightArrow1Black() const; // in black
    std::unique_ptr<juce::Drawable> burger() const;
    std::unique_ptr<juce::Drawable> save() const;
    std::unique_ptr<juce::Drawable> graphIconNew() const; // drawn pink, handed out in (218,218,218)
    std::unique_ptr<juce::Drawable> pencilIcon() const;
    std::unique_ptr<juce::Drawable> unlockedIcon() const;
    std::unique_ptr<juce::Drawable> colorLocked() const;   // (255,115,117)
    std::unique_ptr<juce::Drawable> colorUnlocked() const; // (169,226,144)
    std::unique_ptr<juce::Drawable> initIcon() const;
    std::unique_ptr<juce::Drawable> steppyIcon() const;
    std::unique_ptr<juce::Drawable> wigglyIcon() const;
    std::unique_ptr<juce::Drawable> upDownArrow() const; // (44,44,44) in the light theme
    std::unique_ptr<juce::Drawable> topLockIconToggledOnState() const; // the closed lock in (218,218,218)
    std::unique_ptr<juce::Drawable> diceIconSVG() const;
    std::unique_ptr<juce::Drawable> gearIconSVG() const;

    // Fixed colours.
    static juce::Colour label1();
    static juce::Colour darkLabel();
    static juce::Colour graphStroke();

    // Colours that follow the theme.
    juce::Colour sliderText() const;
    juce::Colour horiSliderBg1() const;
    juce::Colour horiSliderBg2() const;
    juce::Colour horiSliderOl2() const;
    juce::Colour horiSliderStroke() const;
    juce::Colour cpvBg1() const;
    juce::Colour cpvBg2() const;
    juce::Colour cpvOl1() const;
    juce::Colour cpvOl2() const;
    juce::Colour cpvText() const;
    juce::Colour pluginBackgroundColor() const;
    // What the window shows before its first paint: about the panels' ground.
    juce::Colour windowFill() const;
    juce::Colour formulaFadeGradient1() const;

    // The colours the icons are drawn in, which the recolouring accessors swap.
    static constexpr juce::uint32 iconColour = 0xffdadada;       // (218,218,218)
    static constexpr juce::uint32 lightThemeIconColour = 0xff2c2c2c; // (44,44,44)
    static constexpr juce::uint32 graphIconColour = 0xffff7eb2;  // (255,126,178)
    static constexpr juce::uint32 lockedIconColour = 0xffff7375; // (255,115,117)

private:
    juce::Colour themed (juce::uint32 dark, juce::uint32 light) const;

    Theme* theme;
};
