/*
 * Places the preset bar and the profile bar with their popups on the processor's two browser
 * models, and answers probes about what they show. The constructor connects each bar to its popup
 * and registers the panel for theme repaints; the destructor takes back the registration and ends
 * any popup still modal. Most probes only read, but the painting one briefly changes the profile
 * label, renders the panel to an image and puts the label back.
 */
#include "tests/ui/harness/BarsPanel.h"

#include "core/VeskUtils.h"

#include <cmath>

BarsPanel::BarsPanel (HarnessContext& c)
    : context (c),
      profileHeader (VeskUtils::miscRootFolder().getChildFile ("sd images").getChildFile ("combinedRightSection"), c.viewGlob),
      presetPopup (c.processor.presetBrowserModel, c.viewGlob),
      presetBar (c.processor.presetBrowserModel, c.processor, c.viewGlob),
      profilePopup (c.processor.modeBrowserModel, c.viewGlob),
      profileBar (c.processor.modeBrowserModel, c.viewGlob)
{
    // Children stack in the order they are added, so the header art comes first and lies beneath
    // the profile bar. The popups are added without being made visible and stay hidden until
    // opened.
    addAndMakeVisible (profileHeader);
    addAndMakeVisible (presetBar);
    addChildComponent (presetPopup);
    presetBar.setPopupComponent (&presetPopup);
    addAndMakeVisible (profileBar);
    addChildComponent (profilePopup);
    profileBar.setPopupComponent (&profilePopup);
    context.viewGlob.addThemeChangeRepaintingComponent (this);
}

BarsPanel::~BarsPanel()
{
    // The context outlives the panel and was given a pointer to it, which must not remain there
    // after destruction.
    context.viewGlob.removeThemeChangeRepaintingComponent (this);
    // The casts give the two popup types a common pointer type for the list. Passing false asks
    // whether the popup is modal at all, not just whether it is the foremost modal component.
    for (auto* popup : { static_cast<juce::Component*> (&presetPopup), static_cast<juce::Component*> (&profilePopup) })
        if (popup->isCurrentlyModal (false))
            popup->exitModalState (0);
}

void BarsPanel::paint (juce::Graphics& g)
{
    g.fillAll (context.viewGlob.assets.pluginBackgroundColor());
}

void BarsPanel::resized()
{
    profileHeader.setBounds (profileHeaderArea);
    presetBar.setBounds (presetBarArea);
    // The bar ends at 76 + 190 = 266, which leaves the popup 1400 - 266 = 1134 units down to the
    // panel's bottom.
    presetPopup.setBounds (presetBarArea.getX(), presetBarArea.getBottom(), presetBarArea.getWidth(), designHeight - presetBarArea.getBottom());
    profileBar.setBounds (profileBarArea);
    // This popup chooses its own height, and the lower limit of 0 keeps the rectangle valid.
    profilePopup.setBounds (profileBarArea.getX(), profileBarArea.getBottom(), profileBarArea.getWidth(), juce::jmax (0, profilePopup.getDesiredHeight()));
}

std::optional<juce::String> BarsPanel::probe (const juce::String& key, const juce::String& arguments)
{
    if (key == "profile")
        return profileBar.nameLabel.getText();
    if (key == "preset")
        return presetBar.getShownName();
    if (key == "profilepopup")
        return juce::String (profilePopup.isVisible() ? "open" : "closed");
    if (key == "presetpopup")
        return juce::String (presetPopup.isVisible() ? "open" : "closed");

    if (key == "paintprofile")
    {
        const auto text = arguments.upToFirstOccurrenceOf ("|", false, false);
        const auto path = arguments.fromFirstOccurrenceOf ("|", false, false);
        // The arguments split at the first "|", so the text cannot contain one. Without any "|"
        // the path is empty and is rejected here too.
        if (! juce::File::isAbsolutePath (path))
            throw std::invalid_argument ("paintprofile TEXT|ABSOLUTE-FILE");
        const juce::File file (path);

        // The length of the transform's first column is the horizontal scale, even under rotation.
        // At 0.25 a panel of 3728 x 1400 gives an image of 932 x 350.
        const float scale = std::hypot (getTransform().mat00, getTransform().mat10);
        juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (getWidth() * scale)), juce::jmax (1, juce::roundToInt (getHeight() * scale)), true);
        const auto shown = profileBar.nameLabel.getText();
        profileBar.nameLabel.setText (text);
        {
            // The inner block ends the Graphics object, and with it the drawing, before the image
            // is encoded.
            juce::Graphics g (image);
            // paintEntireComponent leaves out the panel's own transform, so the scale is applied
            // here by hand.
            g.addTransform (juce::AffineTransform::scale (scale));
            paintEntireComponent (g, false);
        }
        profileBar.nameLabel.setText (shown);

        // FileOutputStream appends to an existing file, so an old picture has to be deleted first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
            throw std::invalid_argument (("cannot write " + file.getFullPathName()).toStdString());
        return juce::String ("written");
    }

    return std::nullopt;
}
