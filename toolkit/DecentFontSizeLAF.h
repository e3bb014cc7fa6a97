#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ScopedTimer.h"

#include <optional>

class ViewGlob;

// The look-and-feel of stock JUCE widgets placed in a view: text in the interface font at 70
// design units (semibold), scrollbars 96 units wide with the interface's own track and thumb,
// and toggle buttons laid out for that font. Install it with setLookAndFeel on the widgets that
// want it, and reset them before it goes.
class DecentFontSizeLAF : public juce::LookAndFeel_V4
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "decentFontSizeLAF" };

public:
    explicit DecentFontSizeLAF (ViewGlob& viewGlob);
    ~DecentFontSizeLAF() override;

    static constexpr float textHeight = 70.0f;
    static constexpr int scrollbarWidth = 96;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override { return scrollbarWidth; }
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;

    // Where the scrollbar's track and thumb go, in the scrollbar's coordinates. The bar is
    // always drawn upright and left-aligned at x, with 40 units kept free above and below.
    struct ScrollbarLayout
    {
        juce::Rectangle<float> track;
        juce::Rectangle<float> thumb;
    };
    static ScrollbarLayout layOutScrollbar (int x, int y, int width, int height, int thumbStartPosition, int thumbSize);

    // Where a toggle button of a given height puts its tick box and its text.
    struct ToggleLayout
    {
        float fontSize;
        juce::Rectangle<float> tickBox;
        int textLeft;
    };
    static ToggleLayout layOutToggle (int buttonHeight);

    const juce::Colour backgroundColour { 49, 49, 49 };
    static constexpr juce::uint32 trackColour = 0xff2c2c2c; // (44,44,44)

private:
    juce::Font interfaceFont (float height) const;

    ViewGlob& viewGlob;

    JUCE_DECLARE_NON_COPYABLE (DecentFontSizeLAF)
};
