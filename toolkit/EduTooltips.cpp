#include "toolkit/EduTooltips.h"

#include "toolkit/EduTooltipClient.h"
#include "toolkit/ViewGlob.h"

#include <cmath>

namespace
{
constexpr float boxInset = 16.0f;
constexpr float boxCorner = 32.0f;
constexpr float outlineWidth = 8.0f;
} // namespace

EduTooltips::EduTooltips (ViewGlob& viewGlobToUse) : viewGlob (viewGlobToUse)
{
    // Were it to take the mouse, it would be what lies under the pointer, hide itself and
    // swallow the click meant for the control.
    setInterceptsMouseClicks (false, false);
    viewGlob.addClockListener (this);
    constructionTimer.reset();
}

EduTooltips::~EduTooltips()
{
    viewGlob.removeClockListener (this);
}

bool EduTooltips::clockTicked()
{
    if (! showTooltips)
        return false;

    const auto pointer = juce::Desktop::getInstance().getMainMouseSource();
    auto* underMouse = pointer.getComponentUnderMouse();
    follow (underMouse, pointer.isDragging());

    // A resting pointer changes nothing the slow pace cannot catch; a moving one over the view
    // is followed at the quick pace.
    const auto position = pointer.getScreenPosition();
    const bool moved = position != lastPointerPosition;
    lastPointerPosition = position;
    auto* parent = getParentComponent();
    return moved && underMouse != nullptr && parent != nullptr && parent->isParentOf (underMouse);
}

void EduTooltips::hide()
{
    showingClient = false;
    currentClient = nullptr;
    setVisible (false);
}

void EduTooltips::follow (juce::Component* c, bool buttonDown)
{
    auto* parent = getParentComponent();

    // A box that opened during a drag would cover the controls being used.
    if (buttonDown)
        return hide();

    // Clients anywhere in this window count (the editor's own controls beside the view), but
    // not those of another window of the same plug-in that the pointer may be over in a host.
    auto* window = parent != nullptr ? parent->getTopLevelComponent() : nullptr;
    if (c == nullptr || window == nullptr || ! window->isParentOf (c))
        return hide();

    if (dynamic_cast<EduTooltipClient*> (c) == nullptr)
    {
        c = c->getParentComponent();

        if (c == nullptr || c == parent || c == window)
            return hide();
    }

    auto* client = dynamic_cast<EduTooltipClient*> (c);

    if (client != nullptr && showingClient && c == currentClient.getComponent())
        return;

    // A control without a text (a profile's unnamed macro) gets no empty box.
    if (client == nullptr || client->eduTooltipHidden || client->getEduTooltipDescription().trim().isEmpty())
        return hide();

    showingClient = true;
    currentClient = c;
    updateBounds();
    setVisible (showTooltips);
}

juce::Rectangle<int> EduTooltips::placeBox (juce::Rectangle<int> area, int parentWidth, float textHeight, bool above)
{
    const auto half = (boxWidth - area.getWidth()) / 2;
    const auto width = std::max (area.getWidth() + 2 * half, 0);
    const auto layoutHeight = std::isfinite (textHeight) ? juce::jlimit (0.0f, 1.0e6f, textHeight) : 0.0f;
    const auto height = (int) layoutHeight + 2 * innerMargin;

    auto x = area.getX() - half;
    if (x + width > parentWidth)
        x = parentWidth - width;
    x = std::max (x, 0);

    const auto y = above ? area.getY() - gapToClient - height : area.getBottom() + gapToClient;
    return { x, y, width, height };
}

void EduTooltips::updateBounds()
{
    auto* c = currentClient.getComponent();
    auto* client = dynamic_cast<EduTooltipClient*> (c);
    auto* parent = getParentComponent();

    if (client == nullptr || parent == nullptr)
        return;

    // Through floats: a client with a scale of its own (the editor's buttons) lands exactly.
    const auto area = parent->getLocalArea (c, c->getLocalBounds().toFloat()).toNearestInt();
    const auto width = area.getWidth() + 2 * ((boxWidth - area.getWidth()) / 2);

    juce::AttributedString text;
    text.append (client->getEduTooltipDescription(), viewGlob.getFont (textSize, ViewGlob::FontStyle::Semibold),
                 juce::Colour (190, 190, 190));
    text.setJustification (juce::Justification::centred);
    descriptionLayout.createLayout (text, (float) std::max (width - 2 * innerMargin, 1), 36.0f);

    setBounds (placeBox (area, parent->getWidth(), descriptionLayout.getHeight(), client->eduTooltipAbove));
}

void EduTooltips::paint (juce::Graphics& g)
{
    if (! showingClient)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> box (boxInset, boxInset, std::max (w - 2 * boxInset, 0.0f), std::max (h - 2 * boxInset, 0.0f));

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (32, 32, 32).withAlpha (0.96f), 0.0f,
                                                       juce::Colour (94, 94, 94).withAlpha (0.915f), h));
    g.fillRoundedRectangle (box, boxCorner);
    g.drawRoundedRectangle (box, boxCorner, outlineWidth);

    const auto margin = (float) innerMargin;
    const auto top = std::min (box.getHeight(), margin);
    const auto bottom = std::min (box.getHeight() - top, margin);
    descriptionLayout.draw (g, { boxInset + margin, boxInset + top, std::max (box.getWidth() - 2 * margin, 0.0f),
                                 box.getHeight() - top - bottom });
}
