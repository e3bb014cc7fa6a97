/*
 * Connects a name label, two arrows and a lock to one shared catalogue, which holds all the state
 * shown here. An arrow press only asks the catalogue to step; the label changes when the resulting
 * load comes back through the load callback, which hops to the message thread and rereads the
 * name. The lock getter and setter go straight to the catalogue's flag, so no copy here can drift
 * from it.
 */
#include "views/SimplePresetView.h"

#include "core/TempPresetBrowserModel.h"
#include "toolkit/ViewGlob.h"

SimplePresetView::SimplePresetView (TempPresetBrowserModel& profilesToShow, ViewGlob& viewGlobToUse)
    : LockableComponent (viewGlobToUse),
      profiles (profilesToShow),
      viewGlob (viewGlobToUse),
      nameLabel (profilesToShow.getCurrentPresetName().toUpperCase(), viewGlobToUse),
      leftButton (viewGlobToUse.assets.leftArrow1Black()),
      rightButton (viewGlobToUse.assets.rightArrow1Black())
{
    nameLabel.setJustification (juce::Justification::centred);
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (leftButton);
    addAndMakeVisible (rightButton);

    nameLabel.onClick = [this] { togglePopup(); };
    leftButton.onClick = [this] { profiles.toggleDirection (true, false); };
    rightButton.onClick = [this] { profiles.toggleDirection (false, false); };

    // Both strings are ignored because showCurrentName asks the catalogue itself once the hop
    // runs. The callback captures this, so its id is kept for the destructor to remove.
    loadCallbackId = profiles.addLoadCallback ([this] (juce::String, juce::String)
                                               {
                                                   const ScopedTimer timer ("SimplePresetView model load callback");
                                                   messageThread.run ([this] { showCurrentName(); });
                                               },
                                               true);
    showCurrentName();
    lockToggle.setState (getLockState());

    nameLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    leftButton.eduTooltipHidden = true;
    rightButton.eduTooltipHidden = true;
    constructionTimer.reset();
}

SimplePresetView::~SimplePresetView()
{
    profiles.removeLoadCallback (loadCallbackId);
}

void SimplePresetView::showCurrentName()
{
    nameLabel.setText (profiles.getCurrentPresetName().toUpperCase());
    repaint();
}

bool SimplePresetView::getLockState()
{
    return profiles.locked;
}

void SimplePresetView::setLockState (bool locked)
{
    profiles.locked = locked;
}

void SimplePresetView::resized()
{
    auto area = getLocalBounds();
    // Each arrow takes at most 240 of the width still left: a bar 400 wide gives 240 to the left
    // arrow, 160 to the right and nothing to the name.
    leftButton.setBounds (area.removeFromLeft (juce::jmin (240, area.getWidth())).reduced (0, 40));
    rightButton.setBounds (area.removeFromRight (juce::jmin (240, area.getWidth())).reduced (0, 40));
    nameLabel.setBounds (area);
}
