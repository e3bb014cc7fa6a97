/*
 * Shows one component in a fixed-size native window, either scaled from its design box to a pixel
 * width or at its own size with the window following it. Both constructors put the component
 * inside a black ScaledHolder, the content that the window owns and fits itself to, while `shown`
 * keeps ownership of the component. The holder also notices the first paint and passes it on
 * through onFirstPaint.
 */
#include "tests/ui/harness/HarnessWindow.h"

class HarnessWindow::ScaledHolder : public juce::Component, private juce::ComponentListener
{
public:
    explicit ScaledHolder (HarnessWindow& w) : window (w) {}
    ~ScaledHolder() override
    {
        // The safe pointer is null once the followed component has been deleted, and then there is
        // nothing to unregister from.
        if (followed != nullptr)
            followed->removeComponentListener (this);
    }

    // Takes the size of `c` now and whenever it changes.
    void follow (juce::Component& c)
    {
        followed = &c;
        c.addComponentListener (this);
        setSize (c.getWidth(), c.getHeight());
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void paintOverChildren (juce::Graphics&) override
    {
        // This runs after the children have painted; exchange returns the old flag, so only the
        // first pass goes on.
        if (std::exchange (painted, true))
            return;
        // The callback is posted so that it runs outside painting, by which time the holder may be
        // gone; `window` is reached only if it is not.
        juce::Component::SafePointer<juce::Component> safe (this);
        juce::MessageManager::callAsync ([this, safe]
        {
            if (safe != nullptr && window.onFirstPaint)
                window.onFirstPaint();
        });
    }

private:
    void componentMovedOrResized (juce::Component& c, bool, bool wasResized) override
    {
        if (wasResized)
            setSize (c.getWidth(), c.getHeight());
    }

    HarnessWindow& window;
    juce::Component::SafePointer<juce::Component> followed;
    bool painted = false;
};

HarnessWindow::HarnessWindow (const juce::String& title, std::unique_ptr<juce::Component> content,
                              int designWidth, int designHeight, int pixelWidth)
    : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton),
      shown (std::move (content))
{
    // The lower limits keep the division below from dividing by zero.
    designWidth = juce::jmax (1, designWidth);
    designHeight = juce::jmax (1, designHeight);
    pixelWidth = juce::jlimit (16, 8192, pixelWidth);
    scale = (float) pixelWidth / (float) designWidth;

    auto holder = std::make_unique<ScaledHolder> (*this);
    // A 3728 x 5060 design at 652 pixels has a scale of about 0.1749 and a height of 884.96,
    // rounded to 885.
    holder->setSize (pixelWidth, juce::jmax (1, juce::roundToInt ((float) designHeight * scale)));
    // Bounds stay in design units and only the transform scales, so the component lays out and
    // receives mouse positions in its own units.
    shown->setBounds (0, 0, designWidth, designHeight);
    shown->setTransform (juce::AffineTransform::scale (scale));
    holder->addAndMakeVisible (*shown);

    setUsingNativeTitleBar (true);
    setResizable (false, false);
    // The window takes over the holder and, through the second argument, resizes whenever the
    // holder does.
    setContentOwned (holder.release(), true);
    setTopLeftPosition (0, 0);
}

HarnessWindow::HarnessWindow (const juce::String& title, std::unique_ptr<juce::Component> content, int designWidth,
                              FollowContentSize)
    : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton),
      shown (std::move (content)),
      followedDesignWidth (juce::jmax (1, designWidth))
{
    auto holder = std::make_unique<ScaledHolder> (*this);
    shown->setTopLeftPosition (0, 0);
    holder->addAndMakeVisible (*shown);
    holder->follow (*shown);

    setUsingNativeTitleBar (true);
    setResizable (false, false);
    setContentOwned (holder.release(), true);
    setTopLeftPosition (0, 0);
}

float HarnessWindow::getScale() const
{
    // Above zero only in the following mode, where the scale changes with the component: 932
    // pixels over a design of 3728 gives 0.25.
    if (followedDesignWidth > 0)
        return (float) shown->getWidth() / (float) followedDesignWidth;
    return scale;
}

HarnessWindow::~HarnessWindow()
{
    // The shown component goes before its holder, which only parents it.
    if (auto* holder = getContentComponent())
        holder->removeChildComponent (shown.get());
    // Deleting it here also clears the holder's safe pointer before the holder itself is deleted
    // on the next line.
    shown.reset();
    clearContentComponent();
}

void HarnessWindow::closeButtonPressed()
{
    if (onCloseRequested)
        onCloseRequested();
}
