#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ScopedTimer.h"
#include "toolkit/ClockListener.h"

#include <optional>

class ViewGlob;

// The view's hover help: a dark rounded box above (or below) the control under the mouse with
// that control's description in a few centred lines. On every tick of its view's clock it looks
// at what is under the main mouse pointer; only clients inside its own window count, since in a
// host the pointer may be over another window of the same plug-in. It shows nothing while a mouse
// button is down or for a client without a description, and never takes the mouse itself. It
// keeps the clock at its quick pace while the pointer moves over the view, and does nothing while
// help is switched off.
class EduTooltips : public juce::Component, private ClockListener
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "eduTooltips" };

public:
    explicit EduTooltips (ViewGlob& viewGlob);
    ~EduTooltips() override;

    void paint (juce::Graphics& g) override;

    // What a tick does with the component found under the pointer.
    void follow (juce::Component* underMouse, bool buttonDown = false);

    // Lays out the current client's description and places the box.
    void updateBounds();

    // The box for a client's area (in the parent's coordinates) and a laid-out text height.
    static juce::Rectangle<int> placeBox (juce::Rectangle<int> clientArea, int parentWidth, float textHeight, bool above);

    static constexpr int boxWidth = 900;
    static constexpr int gapToClient = 50;
    static constexpr float textSize = 65.0f;

    juce::Component* getCurrentClient() const noexcept { return currentClient.getComponent(); }

    // Written by the view's setting; false keeps the box hidden.
    bool showTooltips = true;

private:
    bool clockTicked() override;
    void hide();

    juce::Point<float> lastPointerPosition;

    bool showingClient = false;
    juce::Component::SafePointer<juce::Component> currentClient;
    ViewGlob& viewGlob;
    juce::TextLayout descriptionLayout;

public:
    static constexpr int innerMargin = 50;

private:
    JUCE_DECLARE_NON_COPYABLE (EduTooltips)
};
