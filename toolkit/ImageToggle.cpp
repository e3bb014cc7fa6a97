/*
 * Keeps a button and a boolean parameter in step in both directions. A click reaches clicked(),
 * which writes the parameter or calls onUserSwitch. A parameter change arrives through the
 * attachment and sets the toggle state, which leads to clicked() as well; applyingParameter is set
 * meanwhile, so that call returns early.
 */
#include "toolkit/ImageToggle.h"

ImageToggle::ImageToggle (juce::Image onImageToUse, juce::Image offImageToUse, juce::AudioParameterBool& parameter)
    : onImage (std::move (onImageToUse)),
      offImage (std::move (offImageToUse)),
      attachment (parameter, [this] (float value)
      {
          // Listeners of the button hear the change, as with JUCE's own button attachment, but
          // it is not written back to the parameter.
          const juce::ScopedValueSetter<bool> applying (applyingParameter, true);
          setToggleState (value >= 0.5f, juce::sendNotificationSync);
      })
{
    // Brings the button to the parameter's present value before it is first shown.
    attachment.sendInitialUpdate();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    constructionTimer.reset();
}

ImageToggle::~ImageToggle() = default;

void ImageToggle::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& image = getToggleState() ? onImage : offImage;

    if (image.isValid())
        g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void ImageToggle::clicked()
{
    if (applyingParameter)
        return;

    // The toggle state has already flipped when clicked() runs, so this is the new state.
    if (onUserSwitch)
        onUserSwitch (getToggleState());
    else
        writeParameter (getToggleState());
}

void ImageToggle::writeParameter (bool on)
{
    attachment.setValueAsCompleteGesture (on ? 1.0f : 0.0f);
}
