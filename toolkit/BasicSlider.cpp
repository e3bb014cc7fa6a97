/*
 * Shows a parameter as one centred row of value text, upper-case name and arrow, under a slider
 * that fills the component and takes the input. The component is buffered to an image, so a change
 * shows only after a repaint: updateValueText asks for one when the text differs, onThemeChange
 * after renewing the theme's pictures. The constructor registers with the slider and the view's
 * theme changes, and the destructor removes both.
 */
#include "toolkit/BasicSlider.h"

#include "core/MPF.h"
#include "toolkit/ParameterSliderSetup.h"
#include "toolkit/ViewGlob.h"

BasicSlider::BasicSlider (MPF& parameter, ViewGlob& context, juce::String nameToShow)
    : ModUX_Listener (context),
      ParameterLockAndHelp (context, parameter),
      mpf (parameter),
      name (std::move (nameToShow)),
      attachment (parameter, slider),
      arrowDrawable (context.assets.upDownArrow())
{
    ParameterSliderSetup::apply (slider, juce::Slider::RotaryVerticalDrag, (double) mpf.getQuantizationInterval());
    slider.setOpaque (false);
    // The lambda holds a reference to the view's assets, so viewGlob must outlive this component.
    background.setLoader ([&assets = viewGlob.assets] { return assets.sliderBackground(); });
    attachment.sendInitialUpdate();
    // A host change smaller than the slider's interval still changes the text.
    attachment.onParameterChanged = [this] { updateValueText(); };
    updateValueText();

    addAndMakeVisible (slider);
    slider.addListener (this);
    lockToggle.setState (getLockState());
    slider.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setBufferedToImage (true);
    viewGlob.addThemeChangeListener (this);
}

BasicSlider::~BasicSlider()
{
    viewGlob.removeThemeChangeListener (this);
    slider.removeListener (this);
}

void BasicSlider::updateValueText()
{
    auto text = mpf.getCurrentText();
    // Compares the text rather than the value, so changes too small to alter it cost no repaint.
    if (text == valueText)
        return;

    valueText = std::move (text);
    repaint();
}

void BasicSlider::resized()
{
    slider.setBounds (getLocalBounds());
}

void BasicSlider::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (fancyMode)
    {
        // Decoded on the first paint that shows it: most fields never take the styled look.
        background.draw (g, bounds);
    }

    const auto font = ViewGlob::getFont (70.0f, ViewGlob::FontStyle::Semibold);
    g.setFont (font);
    g.setColour (viewGlob.assets.sliderText());

    const auto upperName = name.toUpperCase();
    const auto valueWidth = font.getStringWidthFloat (valueText);
    const auto nameWidth = font.getStringWidthFloat (upperName);
    const auto arrowHeight = 0.7f * font.getHeight();
    auto arrowWidth = 0.0f;
    if (arrowDrawable != nullptr)
    {
        const auto drawableBounds = arrowDrawable->getDrawableBounds();
        // Scales the arrow to 0.7 of the font height with its proportions kept: a 20 by 40 drawing
        // at height 50 becomes 25 wide. The floor of 1 avoids a division by zero.
        arrowWidth = drawableBounds.getWidth() * arrowHeight / juce::jmax (drawableBounds.getHeight(), 1.0f);
    }

    const auto rowWidth = valueWidth + 60.0f + nameWidth + 60.0f + arrowWidth;
    // Centres the row as a whole: texts of 100 and 200 with an arrow of 40 make 460, so in a 600
    // wide field it starts at 70.
    const auto x0 = bounds.getCentreX() - rowWidth / 2.0f;
    const auto h = bounds.getHeight();

    g.drawText (valueText, juce::Rectangle<float> (x0, 0.0f, valueWidth, h), juce::Justification::centred, false);
    g.drawText (upperName, juce::Rectangle<float> (x0 + valueWidth + 60.0f, 0.0f, nameWidth, h), juce::Justification::centred, false);

    if (arrowDrawable != nullptr)
        arrowDrawable->drawWithin (g, { x0 + valueWidth + 60.0f + nameWidth + 60.0f, h / 2.0f - arrowHeight / 2.0f, arrowWidth, arrowHeight },
                                   juce::RectanglePlacement::centred, 1.0f);

    if (! fancyMode)
    {
        g.setColour (juce::Colours::black);
        g.drawRect (bounds, 10.0f);
    }
}

int BasicSlider::getControlParameterID() const
{
    return hostIndexOf (mpf);
}

void BasicSlider::dropped (int sourceId, juce::Point<int> screenPosition)
{
    // isShowing also needs the parents to be visible, so a field on a hidden page takes no drop.
    if (isShowing() && getScreenBounds().contains (screenPosition))
        viewGlob.modUX.addModulation (sourceId, mpf.id);
}

void BasicSlider::onThemeChange()
{
    // The new theme's picture is fetched at the next paint.
    background.setLoader ([&assets = viewGlob.assets] { return assets.sliderBackground(); });
    // Unlike the background, the arrow is fetched at once, because paint measures it to lay out
    // the row.
    arrowDrawable = viewGlob.assets.upDownArrow();
    repaint();
}
