/*
 * Lays out a set of toolkit controls at fixed design positions and reports their state as text.
 * The gear opens a popup with a look-and-feel of its own, and the help component is kept above the
 * other children. Theme changes arrive through viewGlob, where the panel registers on construction
 * and unregisters on destruction. Clicks on the dice just raise a counter, so a test can tell that
 * a click arrived.
 */
#include "tests/ui/harness/ControlsPanel.h"

#include "core/VeskUtils.h"

namespace
{
// Gives "x y width height": the rectangle { 400, 150, 2400, 250 } becomes "400 150 2400 250".
juce::String boundsText (juce::Rectangle<int> r)
{
    return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " " + juce::String (r.getHeight());
}
} // namespace

ControlsPanel::StockWidgetsPopup::StockWidgetsPopup (ViewGlob& viewGlob) : lookAndFeel (viewGlob)
{
    snapSwitch.setLookAndFeel (&lookAndFeel);
    snapSwitch.setColour (juce::ToggleButton::textColourId, juce::Colour (218, 218, 218));
    snapSwitch.setColour (juce::ToggleButton::tickColourId, juce::Colour (218, 218, 218));
    snapSwitch.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (120, 120, 120));
    addAndMakeVisible (snapSwitch);

    for (auto name : { "basic GLITCH", "hello-world", "80s vibes", "don't stop", "night drive", "tape flutter",
                       "glass rain", "slow bloom", "grain storm", "lo-fi memories", "broken clock", "dust and echoes" })
    {
        auto* row = rows.add (new juce::Label ({}, VeskUtils::titleCase (name)));
        row->setLookAndFeel (&lookAndFeel);
        row->setColour (juce::Label::textColourId, juce::Colour (218, 218, 218));
        listContent.addAndMakeVisible (row);
    }

    list.setLookAndFeel (&lookAndFeel);
    list.setScrollBarsShown (true, false);
    // The false keeps ownership here: listContent is a member, and a viewport that owned it would
    // delete it a second time.
    list.setViewedComponent (&listContent, false);
    addAndMakeVisible (list);
}

ControlsPanel::StockWidgetsPopup::~StockWidgetsPopup()
{
    // Undoes the setLookAndFeel calls of the constructor, so no child still refers to lookAndFeel
    // while the members are torn down.
    snapSwitch.setLookAndFeel (nullptr);
    list.setLookAndFeel (nullptr);
    for (auto* row : rows)
        row->setLookAndFeel (nullptr);
}

void ControlsPanel::StockWidgetsPopup::paint (juce::Graphics& g)
{
    // The outline is 8 thick and centred on the edge of the box, so it reaches 4 outwards. The
    // inset of 8 keeps it from being clipped by the component's bounds.
    const auto box = getLocalBounds().toFloat().reduced (8.0f);
    g.setColour (juce::Colour (36, 36, 36));
    g.fillRoundedRectangle (box, 60.0f);
    g.setColour (juce::Colour (90, 90, 90));
    g.drawRoundedRectangle (box, 60.0f, 8.0f);
}

void ControlsPanel::StockWidgetsPopup::resized()
{
    // The width of 10 is a placeholder that the next call replaces with one fitting the text;
    // position and height are kept.
    snapSwitch.setBounds (120, 100, 10, 120);
    lookAndFeel.changeToggleButtonWidthToFitText (snapSwitch);

    // In the 2928 x 2200 popup the list becomes 2688 x 1760. Twelve rows of 150 need 1800, which
    // is just more than fits, so the list really scrolls.
    list.setBounds (120, 320, getWidth() - 240, getHeight() - 440);
    const int rowHeight = 150;
    // Leaves out the scroll bar's width, so the bar does not cover the right end of the rows.
    listContent.setSize (list.getWidth() - list.getScrollBarThickness(), rowHeight * rows.size());
    for (int i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, i * rowHeight, listContent.getWidth(), rowHeight);
}

// viewGlob is declared ahead of the child components in the class, so it is already bound when
// their initialisers use it. Keep that order when adding members.
ControlsPanel::ControlsPanel (HarnessContext& c)
    : context (c),
      viewGlob (c.viewGlob),
      title ("CONTROLS", viewGlob),
      header (VeskUtils::miscRootFolder().getChildFile ("sd images").getChildFile ("leftSectionHeaders"), viewGlob),
      logo (viewGlob.assets.vortelleLogoOnly(), viewGlob.assets.vortelleLogoOnly_Light(), viewGlob),
      pingPong (viewGlob.assets.pingPongOn_Shadowed(), viewGlob.assets.pingPongOff_Shadowed(), *c.processor.parameters.pingPong),
      lock (viewGlob.assets.colorLocked(), viewGlob.assets.colorUnlocked()),
      dice (viewGlob.assets.diceIconSVG()),
      gear (viewGlob),
      popup (viewGlob),
      help (viewGlob)
{
    setOpaque (true);

    title.setFontSize (180.0f);
    title.setJustification (juce::Justification::centredLeft);
    // The blend runs from x 400 to 2800 - 1400 = 1400, so it ends well before the right edge of
    // the title area.
    title.setGradientFill (juce::ColourGradient::horizontal (juce::Colour (255, 126, 178), (float) titleArea.getX(),
                                                             juce::Colour (107, 141, 241), (float) titleArea.getRight() - 1400.0f));

    logoButton.eduDescription = "The maker's mark";
    pingPong.eduTitle = "PING-PONG";
    pingPong.eduDescription = "Send every other grain to the opposite channel";
    lock.eduTitle = "LOCK";
    lock.eduDescription = "Keep this control as it is when the sound is randomised";
    dice.eduTitle = "RANDOMISE";
    dice.eduDescription = "Roll new values for every control that is not locked";
    dice.eduTooltipAbove = false;
    dice.onClick = [this] { ++diceClicks; };
    gear.gearButton.eduDescription = "Settings";
    gear.gearButton.eduTooltipAbove = false;

    for (auto* child : std::initializer_list<juce::Component*> { &title, &header, &logo, &logoButton, &pingPong, &lock, &dice, &gear })
        addAndMakeVisible (child);

    // Added hidden and after the other controls, which places the popup above them once the gear
    // shows it; the help comes last and so lies above the popup.
    addChildComponent (popup);
    gear.setPopupComponent (&popup);
    addChildComponent (help);

    // The initialiser list gave pingPong the shadowed images whatever the theme, so the current
    // theme is applied once by hand before changes are listened for.
    onThemeChange();
    viewGlob.addThemeChangeRepaintingComponent (this);
    viewGlob.addThemeChangeListener (this);
}

ControlsPanel::~ControlsPanel()
{
    // Ends the modal state while the popup still exists. The false asks whether it is modal at
    // all, even if another modal component is in front of it.
    if (popup.isCurrentlyModal (false))
        popup.exitModalState (0);
    viewGlob.removeThemeChangeListener (this);
    viewGlob.removeThemeChangeRepaintingComponent (this);
}

void ControlsPanel::onThemeChange()
{
    const bool light = viewGlob.assets.isLight();
    // The images are replaced by plain assignment, so the repaint is requested separately below.
    pingPong.onImage = light ? viewGlob.assets.pingPongOn_Light() : viewGlob.assets.pingPongOn_Shadowed();
    pingPong.offImage = light ? viewGlob.assets.pingPongOff_Light() : viewGlob.assets.pingPongOff_Shadowed();
    pingPong.repaint();
}

void ControlsPanel::paint (juce::Graphics& g)
{
    g.fillAll (viewGlob.assets.pluginBackgroundColor());
}

void ControlsPanel::resized()
{
    title.setBounds (titleArea);
    gear.setBounds (gearArea);
    header.setBounds (headerArea);
    logo.setBounds (logoArea);
    // Shares the picture's rectangle and was added after it, so the invisible button receives the
    // mouse over the logo.
    logoButton.setBounds (logoArea);
    pingPong.setBounds (pingPongArea);
    lock.setBounds (lockArea);
    dice.setBounds (diceArea);
    popup.setBounds (popupArea);
    help.toFront (false);
}

std::optional<juce::String> ControlsPanel::probe (const juce::String& key, const juce::String& arguments)
{
    // Both conditions must hold: a popup that is still visible but no longer modal is reported as
    // "closed".
    if (key == "popup")
        return popup.isVisible() && popup.isCurrentlyModal (false) ? "open" : "closed";
    if (key == "tooltip")
        return help.isVisible() ? "shown " + boundsText (help.getBounds()) : juce::String ("hidden");
    // Any argument but "off", even a blank one, switches the help on. Switching it off also hides
    // a tooltip that is already showing.
    if (key == "tooltips")
    {
        // What the view's help setting does.
        help.showTooltips = arguments.trim() != "off";
        if (! help.showTooltips)
            help.setVisible (false);
        return help.showTooltips ? "on" : "off";
    }
    if (key == "pingpong")
        return pingPong.getToggleState() ? "on" : "off";
    if (key == "lock")
        return lock.button.getToggleState() ? "on" : "off";
    if (key == "dice")
        return juce::String (diceClicks);
    return std::nullopt;
}
