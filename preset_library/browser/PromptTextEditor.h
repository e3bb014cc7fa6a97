#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plain_preset_manager::gui::presets
{
// The one-line field of the browser's name prompts. It shows its hint ("Type here") whenever
// it is empty, also while it has the keyboard focus: a prompt takes the focus as it opens, and
// JUCE's own field hides the hint from then on, so it was never seen.
class PromptTextEditor : public juce::TextEditor, private juce::TextEditor::Listener
{
public:
    PromptTextEditor();
    ~PromptTextEditor() override;

    // The hint and its colour; drawn in the field's font where the text starts.
    void setHint (const juce::String& text, juce::Colour colour);

    void paintOverChildren (juce::Graphics& g) override;

private:
    // The hint comes and goes with the first character: the whole field is drawn again.
    void textEditorTextChanged (juce::TextEditor&) override { repaint(); }

    juce::Colour hintColour;
};
}
