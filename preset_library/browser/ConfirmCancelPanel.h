#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "preset_library/browser/DialogActionButton.h"
#include "preset_library/browser/PromptTextEditor.h"

#include <deque>
#include <functional>
#include <memory>

namespace plain_preset_manager::gui::presets
{
// The browser's in-panel dialog over the preset list: a message with one button, a question
// with "cancel" and an action, or a name prompt. Dialogs asked for while one is shown wait their
// turn, first in first out, so no flow loses its answer; a question that is never answered (the
// panel goes away first) answers "cancel".
class ConfirmCancelPanel : public juce::Component
{
public:
    ConfirmCancelPanel();
    ~ConfirmCancelPanel() override;

    void showInfo (juce::String title, juce::String message, std::function<void()> onButton, juce::String buttonText);
    void showConfirm (juce::String title, juce::String message, juce::String buttonText,
                      std::function<void()> onConfirm, std::function<void()> onCancel);
    void showTextInput (juce::String title, juce::String message, juce::String initialText, juce::String buttonText,
                        std::function<void (const juce::String&)> onConfirm, std::function<void()> onCancel);

    // Answers "cancel" to the dialog shown and to every waiting one, and hides the panel.
    void dismissAll();

    void paint (juce::Graphics& g) override;
    void resized() override;

    int waitingDialogs() const noexcept { return (int) waiting.size(); }
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }
    bool isTextInputMode() const noexcept { return textInputMode; }

    DialogActionButton cancelButton { "cancel" };
    DialogActionButton actionButton { "continue" };
    PromptTextEditor textEditor;

private:
    // Holds a dialog's two answers; destroyed unanswered, it answers "cancel".
    struct Answer
    {
        ~Answer();
        std::function<void (const juce::String&)> confirm;
        std::function<void()> cancel;
    };

    enum class Mode { info, confirm, textInput };

    struct Dialog
    {
        Mode mode = Mode::info;
        juce::String title, message, initialText, buttonText;
        std::unique_ptr<Answer> answer;
    };

    void enqueue (Dialog dialog);
    void present (Dialog dialog);
    void close();
    void showNextWaiting();
    juce::Rectangle<int> boxBounds() const;

    juce::String title;
    juce::String message;
    bool textInputMode = false;
    std::unique_ptr<Answer> shown;
    std::deque<Dialog> waiting;
    bool goingAway = false;
};
}
