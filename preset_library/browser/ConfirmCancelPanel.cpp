/*
 * Queues dialogs and shows one at a time, handing the outcome to the callbacks stored in its
 * Answer. The show methods build a Dialog and pass it to enqueue, which presents it or puts it in
 * waiting. A button click takes the Answer out of shown, hides the panel, runs the chosen callback
 * and presents the next in line. Since Answer's destructor runs a cancel callback that is still
 * set, code that delivers an answer must empty that member first, or the caller would be answered
 * twice.
 */
#include "preset_library/browser/ConfirmCancelPanel.h"

#include "preset_library/browser/BrowserFont.h"

namespace plain_preset_manager::gui::presets
{
ConfirmCancelPanel::Answer::~Answer()
{
    if (cancel)
        std::exchange (cancel, {})();
}

ConfirmCancelPanel::ConfirmCancelPanel()
{
    setOpaque (false);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (actionButton);
    addChildComponent (textEditor);

    textEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    textEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    // The preselected name must read well: grey text on the default blue selection did not.
    textEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    textEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (56, 110, 180));
    textEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::black);
    textEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::black);
    textEditor.setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    textEditor.setHint ("Type here", juce::Colours::grey);
    textEditor.setInputRestrictions (64);
    textEditor.setFont (BrowserFont::get (24.0f));
    textEditor.setMultiLine (false, true);

    cancelButton.onClick = [this]
    {
        // Taking the answer out of shown before the callback runs lets that callback open a new
        // dialog: with nothing waiting it is presented at once, and showNextWaiting below then
        // leaves it alone.
        auto answer = std::move (shown);
        auto cancel = answer != nullptr ? std::exchange (answer->cancel, {}) : std::function<void()>();
        answer.reset();
        close();
        if (cancel)
            cancel();
        showNextWaiting();
    };

    actionButton.onClick = [this]
    {
        // Read before close() and before any callback can present another name prompt, which would
        // overwrite the editor's text.
        const auto text = textEditor.getText().trim();
        auto answer = std::move (shown);
        std::function<void (const juce::String&)> confirm;
        if (answer != nullptr)
        {
            confirm = std::exchange (answer->confirm, {});
            // A confirmed dialog must not also cancel, which the destructor would do at the reset
            // below.
            answer->cancel = {};
        }
        answer.reset();
        close();
        if (confirm)
            confirm (text);
        showNextWaiting();
    };

    setVisible (false);
}

ConfirmCancelPanel::~ConfirmCancelPanel()
{
    goingAway = true;
    dismissAll();
}

void ConfirmCancelPanel::dismissAll()
{
    // While goingAway is set, enqueue refuses dialogs opened from the cancel callbacks below, and
    // these cancel in turn, so the panel cannot reopen halfway through. The old value is put back
    // afterwards: a plain dismissal leaves the panel usable, while in the destructor the flag
    // stays set.
    const bool wasGoingAway = std::exchange (goingAway, true);
    // Both are moved to locals so that the members are already empty when resetting these runs the
    // cancel callbacks.
    auto current = std::move (shown);
    auto rest = std::move (waiting);
    waiting.clear();
    close();
    current.reset();
    rest.clear();
    goingAway = wasGoingAway;
}

void ConfirmCancelPanel::showInfo (juce::String t, juce::String m, std::function<void()> onButton, juce::String buttonText)
{
    // No cancel callback is set for this mode, so dismissing the dialog ends it without calling
    // onButton.
    Dialog d { Mode::info, std::move (t), std::move (m), {}, std::move (buttonText), std::make_unique<Answer>() };
    d.answer->confirm = [onButton = std::move (onButton)] (const juce::String&) { if (onButton) onButton(); };
    enqueue (std::move (d));
}

void ConfirmCancelPanel::showConfirm (juce::String t, juce::String m, juce::String buttonText,
                                      std::function<void()> onConfirm, std::function<void()> onCancel)
{
    Dialog d { Mode::confirm, std::move (t), std::move (m), {}, std::move (buttonText), std::make_unique<Answer>() };
    d.answer->confirm = [onConfirm = std::move (onConfirm)] (const juce::String&) { if (onConfirm) onConfirm(); };
    d.answer->cancel = std::move (onCancel);
    enqueue (std::move (d));
}

void ConfirmCancelPanel::showTextInput (juce::String t, juce::String m, juce::String initialText, juce::String buttonText,
                                        std::function<void (const juce::String&)> onConfirm, std::function<void()> onCancel)
{
    Dialog d { Mode::textInput, std::move (t), std::move (m), std::move (initialText), std::move (buttonText), std::make_unique<Answer>() };
    d.answer->confirm = std::move (onConfirm);
    d.answer->cancel = std::move (onCancel);
    enqueue (std::move (d));
}

void ConfirmCancelPanel::enqueue (Dialog dialog)
{
    if (goingAway)
        return; // the dialog's answer holder answers "cancel" as it goes
    // Nothing may be shown while others still wait, namely when an answer's callback runs between
    // two dialogs; a new one then joins the back to keep the order.
    if (shown != nullptr || ! waiting.empty())
        waiting.push_back (std::move (dialog));
    else
        present (std::move (dialog));
}

void ConfirmCancelPanel::present (Dialog d)
{
    title = d.title;
    message = d.message;
    textInputMode = d.mode == Mode::textInput;
    // Must be set before resized(), which picks the button layout from this visibility.
    cancelButton.setVisible (d.mode != Mode::info);
    actionButton.setName (d.buttonText);
    if (textInputMode)
    {
        textEditor.setText (d.initialText, juce::dontSendNotification);
        textEditor.selectAll();
    }
    shown = std::move (d.answer);

    textEditor.setVisible (textInputMode);
    toFront (true);
    setVisible (true);
    // Called directly because the bounds may not have changed since the last dialog, and then JUCE
    // would not lay out again.
    resized();
    repaint();

    if (textInputMode && isShowing())
        textEditor.grabKeyboardFocus();
}

void ConfirmCancelPanel::close()
{
    // Resets only what is seen; callers must have taken the Answer out of shown beforehand.
    setVisible (false);
    textEditor.setVisible (false);
    title.clear();
    message.clear();
    textInputMode = false;
}

void ConfirmCancelPanel::showNextWaiting()
{
    if (shown != nullptr || waiting.empty() || goingAway)
        return;
    auto next = std::move (waiting.front());
    waiting.pop_front();
    present (std::move (next));
}

juce::Rectangle<int> ConfirmCancelPanel::boxBounds() const
{
    const int w = juce::jmax (0, getWidth() - 32);
    // The box stops growing at a panel height of 200: a panel of 300 by 400 gives a box 268 wide
    // and 192 high.
    const int h = juce::jmax (0, juce::jmin (getHeight(), 200) - 8);
    return { 4, 6, w, h };
}

void ConfirmCancelPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.65f));
    const auto box = boxBounds();
    g.setColour (juce::Colour (36, 36, 36));
    g.fillRect (box);

    g.setColour (juce::Colours::white);
    g.setFont (BrowserFont::get (30.0f));
    g.drawText (title, juce::Rectangle<float> (4.0f, 6.0f, (float) box.getWidth(), 68.0f), juce::Justification::centred, true);

    // Above a name field the message is one line between the title and the field, clear of
    // both: a line's height below the title's middle.
    const int d = textInputMode ? 46 : 52;
    // With a full-height box the message spans y 52 to 96 and the name field starts at 102.
    const int m = textInputMode ? 44 : 70;
    g.setFont (BrowserFont::get (24.0f));
    g.drawFittedText (message, juce::Rectangle<int> (28, 6 + d, juce::jmax (0, box.getWidth() - 48), m), juce::Justification::centred, 2);
}

void ConfirmCancelPanel::resized()
{
    const auto box = boxBounds();
    textEditor.setBounds (4 + (box.getWidth() - 240) / 2, 6 + (box.getHeight() - 36) / 2 + 18, 240, 36);
    // The buttons are placed around the box's middle. For a panel 300 wide cx is 138, so cancel
    // covers x 44 to 128 and the action button 134 to 242.
    const int cx = 4 + box.getWidth() / 2;
    if (cancelButton.isVisible())
    {
        cancelButton.setBounds (cx - 94, 142, 84, 36);
        actionButton.setBounds (cx - 4, 142, 108, 36);
    }
    else
    {
        actionButton.setBounds (cx - 55, 142, 110, 36);
    }
}
}
