/*
 * Draws the preset bar and turns presses into calls on the preset model, the processor or the
 * popup. A load reported by the model goes through messageThread to refreshName, which reads the
 * name back from the processor. The constructor registers the view with the model and with
 * viewGlob, and the destructor withdraws both registrations.
 */
#include "views/CompletePresetView.h"

#include "core/PluginProcessor.h"
#include "core/TempPresetBrowserModel.h"
#include "core/VeskUtils.h"
#include "toolkit/ViewGlob.h"

void CompletePresetView::PresetTopBarButton::paint (juce::Graphics& g)
{
    if (auto* icon = getDrawable())
    {
        const auto b = getLocalBounds().toFloat();
        const auto m = (float) margin;
        // The clamp stops a large margin from giving a negative size: a button 40 wide with a
        // margin of 30 would come to -20 and gets 0.
        const juce::Rectangle<float> area (b.getX() + m, b.getY() + m, juce::jmax (0.0f, b.getWidth() - 2.0f * m),
                                           juce::jmax (0.0f, b.getHeight() - 2.0f * m));
        icon->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
    }
}

CompletePresetView::CompletePresetView (TempPresetBrowserModel& presetsToShow, GranularEffectAudioProcessor& processorToUse, ViewGlob& viewGlobToUse)
    : burgerButton (viewGlobToUse.assets.burger()),
      leftButton (viewGlobToUse.assets.leftArrow1()),
      rightButton (viewGlobToUse.assets.rightArrow1()),
      saveButton (viewGlobToUse.assets.save()),
      presets (presetsToShow),
      processor (processorToUse),
      viewGlob (viewGlobToUse),
      nameLabel ("---", viewGlobToUse)
{
    addAndMakeVisible (nameLabel);
    nameLabel.setColor (MyAssets::label1());
    nameLabel.setFontSize (70.0f);
    nameLabel.setJustification (juce::Justification::left);
    nameLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    nameLabel.onClick = [this] { callBurger(); };

    addAndMakeVisible (burgerButton);
    burgerButton.onClick = [this] { togglePopup(); };
    addAndMakeVisible (leftButton);
    leftButton.onClick = [this] { presets.toggleDirection (true, false); };
    addAndMakeVisible (rightButton);
    rightButton.onClick = [this] { presets.toggleDirection (false, false); };
    addAndMakeVisible (saveButton);
    saveButton.onClick = [this] { processor.openPresetFileSaver(); };

    // The two strings are ignored because refreshName asks the processor. The lambda captures
    // this, so the id is kept for the destructor to remove it.
    loadCallbackId = presets.addLoadCallback ([this] (juce::String, juce::String)
                                              {
                                                  const ScopedTimer timer ("CompletePresetView temppreset load callback");
                                                  messageThread.run ([this] { refreshName(); });
                                              },
                                              true);
    refreshName();

    for (auto* button : { &burgerButton, &leftButton, &rightButton, &saveButton })
        button->eduTooltipHidden = true;
    viewGlob.addThemeChangeListener (this);
    burgerButton.eduDescription = "Open the preset browser";
    // Has to follow the loop above, which hides the tooltips of all four buttons, this one
    // included.
    burgerButton.eduTooltipHidden = false;
    burgerButton.eduTooltipAbove = false;
    // Ends the timing here; otherwise the optional would keep its timer alive as long as the view.
    constructionTimer.reset();
}

CompletePresetView::~CompletePresetView()
{
    presets.removeLoadCallback (loadCallbackId);
    viewGlob.removeThemeChangeListener (this);
}

void CompletePresetView::refreshName()
{
    nameLabel.setText (VeskUtils::titleCase (processor.getLastPresetName()));
}

void CompletePresetView::callBurger()
{
    if (burgerButton.onClick != nullptr)
        burgerButton.onClick();
}

void CompletePresetView::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const auto& assets = viewGlob.assets;

    g.setGradientFill (juce::ColourGradient::horizontal (assets.cpvBg1(), 0.0f, assets.cpvBg2(), b.getWidth()));
    g.fillRoundedRectangle (b, 12.0f);

    g.setGradientFill (juce::ColourGradient::vertical (assets.cpvOl1(), 0.0f, assets.cpvOl2(), b.getHeight()));
    // A stroke is centred on its path, so an inset of 4, half the thickness of 8, keeps the whole
    // outline inside the bounds.
    const juce::Rectangle<float> outline (b.getX() + 4.0f, b.getY() + 4.0f, juce::jmax (0.0f, b.getWidth() - 8.0f), juce::jmax (0.0f, b.getHeight() - 8.0f));
    g.drawRoundedRectangle (outline, 12.0f, 8.0f);
}

void CompletePresetView::resized()
{
    auto area = getLocalBounds();
    const auto take = [] (juce::Rectangle<int>& from, int width, bool fromLeft)
    {
        const int w = juce::jmin (width, from.getWidth());
        return fromLeft ? from.removeFromLeft (w) : from.removeFromRight (w);
    };

    take (area, 81, true);
    nameLabel.setBounds (take (area, 1133, true));

    const auto place = [&] (PresetTopBarButton& button, int gapBefore, int margin)
    {
        take (area, gapBefore, false);
        button.margin = margin;
        button.setBounds (take (area, 90, false));
        button.repaint();
    };

    // Placed from the right edge inwards. In a bar 2000 wide, save spans 1820 to 1910, right 1714
    // to 1804, left 1614 to 1704 and burger 1508 to 1598. The name has already taken its width, so
    // below 1706 the burger, placed last, is the first to shrink.
    place (saveButton, 90, 6);
    place (rightButton, 16, 30);
    place (leftButton, 10, 30);
    place (burgerButton, 16, 12);
}

void CompletePresetView::mouseDown (const juce::MouseEvent& e)
{
    const auto name = nameLabel.getBounds();
    const int right = juce::jmax (name.getRight(), burgerButton.getRight());
    // In a bar 2000 wide this spans 81 to 1598, so a press in the gap from 1214 to 1508 counts
    // too.
    const auto strip = juce::Rectangle<int>::leftTopRightBottom (name.getX(), name.getY(), right, name.getBottom());

    if (strip.contains (e.getPosition()))
        callBurger();
}

void CompletePresetView::onThemeChange()
{
    // The label and the icons hold their colours and must be given new ones, while paint reads its
    // gradients from the assets each time and needs only the repaint.
    nameLabel.setColor (viewGlob.assets.cpvText());

    for (auto* button : { &burgerButton, &leftButton, &rightButton, &saveButton })
        viewGlob.assets.recolourIconForTheme (button->getDrawable());

    repaint();
}
