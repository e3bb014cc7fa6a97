/*
 * Paints a dimmed screen with a centred logo, title and hint, and a version text near the bottom.
 * Every size is a design length times getScale, so the whole picture grows and shrinks together.
 * Paint and the mouse handlers both take the version area from getVersionBounds, which keeps the
 * drawn text and its target aligned. A press starts on one of two paths: outside that area it
 * calls onClick at once, inside it sets versionPressed, which drag and release then consult.
 */
#include "views/VortelleBypassPopup.h"

#include "BinaryData.h"
#include "toolkit/ProductVersion.h"
#include "toolkit/ViewGlob.h"
#include "toolkit/WebLink.h"

namespace
{
// Lays the text out as glyphs and measures their box; -1 takes all glyphs and true counts spaces.
float textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}
}

VortelleBypassPopup::VortelleBypassPopup (ViewGlob& viewGlob)
    : logoImage (viewGlob.assets.tovoAudioLogo()),
      mouseIcon (juce::Drawable::createFromImageData (VortelleData::mouseIcon_svg, (size_t) VortelleData::mouseIcon_svgSize)),
      titleFont (ViewGlob::getFont (32.0f, ViewGlob::FontStyle::Semibold)),
      hintFont (ViewGlob::getFont (16.0f, ViewGlob::FontStyle::Semibold)),
      versionFont (ViewGlob::getFont (12.0f, ViewGlob::FontStyle::Semibold))
{
    setInterceptsMouseClicks (true, false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Vortelle bypass screen");
}

VortelleBypassPopup::~VortelleBypassPopup() = default;

juce::String VortelleBypassPopup::versionText()
{
    return "v" + ProductVersion::text();
}

// The tighter side decides: a 1600 x 600 window gives the smaller of 2 and 1.5, so 1.5.
float VortelleBypassPopup::getScale() const
{
    return juce::jmin ((float) getWidth() / 800.0f, (float) getHeight() / 400.0f);
}

// The text width plus 8 design units on either side, centred. It hangs from the bottom edge, not
// the centre: at scale 1.5 in a height of 600 it runs from 510 to 540.
juce::Rectangle<float> VortelleBypassPopup::getVersionBounds() const
{
    const float s = getScale();
    const float tw = textWidth (versionFont.withHeight (12.0f * s), versionText());
    const float width = tw + 16.0f * s;
    const float centreX = (float) getWidth() * 0.5f;
    return { centreX - width * 0.5f, (float) getHeight() - 60.0f * s, width, 20.0f * s };
}

bool VortelleBypassPopup::isInVersionBox (juce::Point<float> position) const
{
    // Left and top edges inside, right and bottom outside.
    return getVersionBounds().contains (position);
}

void VortelleBypassPopup::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.88f));
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const float s = getScale();
    const float w = (float) getWidth();
    const auto c = getLocalBounds().toFloat().getCentre();

    g.setOpacity (0.9f);
    g.drawImage (logoImage, { c.x - 74.0f * s, c.y - 54.0f * s, 148.0f * s, 18.0f * s }, juce::RectanglePlacement::centred);

    g.setColour (juce::Colours::white);
    g.setFont (titleFont.withHeight (42.0f * s));
    g.drawText ("PLUGIN BYPASSED", juce::Rectangle<float> (0.0f, c.y - 25.0f * s, w, 50.0f * s), juce::Justification::centred, false);

    g.setColour (juce::Colours::white.withAlpha (0.5f));
    // Two rules 160 long flank the title, leaving a gap of 400 design units centred on it.
    g.fillRect (juce::Rectangle<float> (c.x - 360.0f * s, c.y - 0.75f * s, 160.0f * s, 1.5f * s));
    g.fillRect (juce::Rectangle<float> (c.x + 200.0f * s, c.y - 0.75f * s, 160.0f * s, 1.5f * s));

    const juce::String hint ("Click anywhere to activate");
    const auto hintTextFont = hintFont.withHeight (16.0f * s);
    const float hw = textWidth (hintTextFont, hint);
    // Left end of the icon and hint as one centred group. The 29 is the icon's 20 plus a gap of 9,
    // so a hint 171 wide at scale 1 makes a group of 200 starting 100 left of centre. p.y is the
    // middle line of both.
    const juce::Point<float> p (c.x - (hw + 29.0f * s) * 0.5f, c.y + 40.0f * s);

    if (mouseIcon != nullptr)
        mouseIcon->drawWithin (g, { p.x, p.y - 10.0f * s, 20.0f * s, 20.0f * s }, juce::RectanglePlacement::centred, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.65f));
    g.setFont (hintTextFont);
    g.drawText (hint, juce::Rectangle<float> (p.x + 29.0f * s, p.y - 12.0f * s, hw + 4.0f * s, 24.0f * s),
                juce::Justification::centredLeft, false);

    g.setColour (juce::Colours::white.withAlpha (versionHighlighted ? 1.0f : 0.65f));
    // Underlines a copy, so the member font stays plain.
    auto underlined = versionFont.withHeight (12.0f * s);
    underlined.setUnderline (true);
    g.setFont (underlined);
    g.drawText (versionText(), getVersionBounds(), juce::Justification::centred, false);
}

void VortelleBypassPopup::mouseDown (const juce::MouseEvent& e)
{
    if (isInVersionBox (e.position))
    {
        versionHighlighted = versionPressed = true;
        repaint();
        return;
    }

    if (onClick != nullptr)
        onClick();
}

void VortelleBypassPopup::mouseDrag (const juce::MouseEvent& e)
{
    // The highlight goes off and on as the pointer leaves and re-enters, but a drag that began
    // elsewhere never lights it.
    versionHighlighted = versionPressed && isInVersionBox (e.position);
    repaint();
}

void VortelleBypassPopup::mouseUp (const juce::MouseEvent& e)
{
    // Must be worked out before the next line clears versionPressed.
    const bool open = versionPressed && isInVersionBox (e.position);
    versionHighlighted = versionPressed = false;
    repaint();

    if (open)
        WebLink::open (WebLink::downloadsPage);
}
