/*
 * Draws a toggle and a strip for two processor parameters beside a themed text field, and turns
 * clicks and drags into parameter gestures. Painting uses copies of the two values, which
 * timerCallback() refreshes 30 times a second and the mouse handlers refresh at once. A theme
 * change reloads the arrow and recolours the text field, and probes read back the text and the
 * background.
 */
#include "tests/ui/harness/ThemeTestPanel.h"

ThemeTestPanel::ThemeTestPanel (HarnessContext& c)
    : context (c),
      toggleParameter (*c.processor.parameters.pingPong),
      stripParameter (*c.processor.parameters.wetMix)
{
    setOpaque (true);
    textField.setFont (ViewGlob::getFont (180.0f, ViewGlob::FontStyle::Medium));
    textField.setIndents (40, 60);
    addAndMakeVisible (textField);

    // The copies start at the current values, so the first timer tick finds no change unless a
    // parameter has moved since.
    shownToggle = toggleParameter.get();
    // Read through the base class, which gives the normalised value from 0 to 1 that paint() needs
    // for the strip's width.
    shownStrip = static_cast<juce::AudioProcessorParameter&> (stripParameter).getValue();
    // Called by hand once, so the colours and the arrow are set without waiting for a theme
    // change.
    onThemeChange();
    context.viewGlob.addThemeChangeRepaintingComponent (this);
    context.viewGlob.addThemeChangeListener (this);
    // Parameters can change on any thread: the panel polls them on the message thread.
    startTimerHz (30);
}

ThemeTestPanel::~ThemeTestPanel()
{
    // Both registrations hold a bare pointer to this panel, so both have to be undone here.
    context.viewGlob.removeThemeChangeListener (this);
    context.viewGlob.removeThemeChangeRepaintingComponent (this);
}

void ThemeTestPanel::onThemeChange()
{
    applyThemeToTextField();
    arrow = context.viewGlob.assets.upDownArrow();
}

juce::Colour ThemeTestPanel::getBackgroundColour() const
{
    return context.isLightTheme() ? lightBackground : darkBackground;
}

void ThemeTestPanel::paint (juce::Graphics& g)
{
    const bool light = context.isLightTheme();
    const auto ink = light ? juce::Colour (44, 44, 44) : juce::Colour (218, 218, 218);
    const auto plate = light ? juce::Colour (205, 207, 214) : juce::Colour (52, 55, 64);

    g.fillAll (getBackgroundColour());

    g.setColour (ink);
    g.setFont (ViewGlob::getFont (150.0f, ViewGlob::FontStyle::Semibold));
    g.drawText ("VORTELLE TEST PANEL", 400, 200, 2928, 300, juce::Justification::centredLeft);

    g.setColour (shownToggle ? toggleOnColour : plate);
    g.fillRoundedRectangle (toggleArea.toFloat(), 80.0f);

    g.setColour (plate);
    g.fillRoundedRectangle (stripArea.toFloat(), 60.0f);
    g.setColour (toggleOnColour);
    // The filled part grows with the value, 1464 of 2928 units at 0.5, and keeps a width of at
    // least 1 at zero.
    g.fillRoundedRectangle (stripArea.toFloat().withWidth (juce::jmax (1.0f, (float) stripArea.getWidth() * shownStrip)), 60.0f);

    g.drawImage (context.viewGlob.assets.sliderBackground(), plateArea.toFloat());
    g.setColour (ink);
    g.setFont (ViewGlob::getFont (90.0f, ViewGlob::FontStyle::Medium));
    g.drawText ("Plate", plateArea, juce::Justification::centred);
    if (arrow != nullptr)
        arrow->drawWithin (g, arrowArea.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

void ThemeTestPanel::applyThemeToTextField()
{
    const bool light = context.isLightTheme();
    textField.setColour (juce::TextEditor::backgroundColourId, light ? juce::Colour (250, 250, 252) : juce::Colour (38, 41, 48));
    textField.setColour (juce::TextEditor::textColourId, light ? juce::Colour (44, 44, 44) : juce::Colour (218, 218, 218));
    textField.setColour (juce::TextEditor::outlineColourId, light ? juce::Colour (190, 192, 200) : juce::Colour (70, 74, 84));
    // A new text colour applies only to text entered later, so what is already in the field is
    // recoloured here.
    textField.applyColourToAllText (textField.findColour (juce::TextEditor::textColourId));
}

void ThemeTestPanel::resized()
{
    textField.setBounds (textArea);
}

void ThemeTestPanel::mouseDown (const juce::MouseEvent& e)
{
    // The position is in the panel's own design units, so it can be compared with the fixed areas
    // at any window scale.
    const auto p = e.getPosition();
    if (toggleArea.contains (p))
    {
        // The change is wrapped in a gesture, so the host sees one complete edit for each click.
        toggleParameter.beginChangeGesture();
        toggleParameter.setValueNotifyingHost (toggleParameter.get() ? 0.0f : 1.0f);
        toggleParameter.endChangeGesture();
        // Refreshes the shown copies now instead of at the next tick, up to about 33 ms later.
        timerCallback();
    }
    else if (stripArea.contains (p))
    {
        draggingStrip = true;
        // Stays open across the whole drag and is closed by mouseUp().
        stripParameter.beginGesture();
        setStripFromX (e.position.x);
    }
}

void ThemeTestPanel::mouseDrag (const juce::MouseEvent& e)
{
    // Tests the flag and not the area, so a drag that began on the strip goes on when the pointer
    // leaves it.
    if (draggingStrip)
        setStripFromX (e.position.x);
}

void ThemeTestPanel::mouseUp (const juce::MouseEvent&)
{
    // Clears the flag and ends the gesture only if one was begun, so releasing after a click
    // elsewhere does nothing.
    if (std::exchange (draggingStrip, false))
        stripParameter.endGesture();
}

void ThemeTestPanel::setStripFromX (float x)
{
    // An x of 1864 gives (1864 - 400) / 2928 = 0.5; positions beyond either end are held at 0 or
    // 1.
    const float value = juce::jlimit (0.0f, 1.0f, (x - (float) stripArea.getX()) / (float) stripArea.getWidth());
    stripParameter.setValueNotifyingHost (value);
    timerCallback();
}

std::optional<juce::String> ThemeTestPanel::probe (const juce::String& key, const juce::String&)
{
    if (key == "text")
        return textField.getText();
    // Six hex digits without the alpha, so the dark background reads "181A1F".
    if (key == "background")
        return getBackgroundColour().toDisplayString (false);
    return std::nullopt;
}

void ThemeTestPanel::timerCallback()
{
    const bool toggle = toggleParameter.get();
    const float strip = static_cast<juce::AudioProcessorParameter&> (stripParameter).getValue();
    // Repaints only when a value differs from what was last drawn, so an idle panel costs two
    // reads a tick.
    if (toggle != shownToggle || strip != shownStrip)
    {
        shownToggle = toggle;
        shownStrip = strip;
        repaint();
    }
}
