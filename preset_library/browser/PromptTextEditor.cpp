/*
 * Extends the JUCE text editor so that an empty field goes on showing its hint while focused. The
 * editor listens to itself for its whole life; each text change repaints it, and the paint code
 * then decides whether the hint is due.
 */
#include "preset_library/browser/PromptTextEditor.h"

namespace plain_preset_manager::gui::presets
{
PromptTextEditor::PromptTextEditor()
{
    addListener (this);
}

PromptTextEditor::~PromptTextEditor()
{
    removeListener (this);
}

void PromptTextEditor::setHint (const juce::String& text, juce::Colour colour)
{
    hintColour = colour;
    setTextToShowWhenEmpty (text, colour);
}

void PromptTextEditor::paintOverChildren (juce::Graphics& g)
{
    // JUCE draws the hint only without the focus, then the outline.
    juce::TextEditor::paintOverChildren (g);

    const auto hint = getTextToShowWhenEmpty();
    // Without the focus the base call has already drawn the hint, and a second pass would thicken
    // its smoothed edges.
    if (hint.isEmpty() || ! hasKeyboardFocus (false) || getTotalNumChars() > 0)
        return;

    const auto area = juce::Rectangle<int> (getLeftIndent(), getTopIndent(), getWidth() - getLeftIndent(), getHeight() - getTopIndent());
    if (area.isEmpty())
        return;

    g.setColour (hintColour);
    g.setFont (getFont());
    g.drawText (hint, area, getJustificationType(), true);
}
}
