/*
 * Answers a command table over standard input and output for as long as a window is up. A detached
 * thread reads lines and posts each one to the message thread, where the table handles it and the
 * reply is printed. Closing the window, the "quit" command and the end of input all lead to
 * quit(), which ends the dispatch loop that run() waits in.
 */
#include "tests/ui/harness/HarnessSession.h"

#include <atomic>
#include <iostream>
#include <string>
#include <thread>

namespace
{
// Read by the detached input thread, which can outlive the session.
std::atomic<bool> acceptingInput { true };

void writeLine (const juce::String& line)
{
    // std::endl also flushes, so a client on a pipe gets each reply at once.
    std::cout << line.toStdString() << std::endl;
}

void quit()
{
    // Cleared before the loop stops, so commands still queued behind this call go unanswered.
    acceptingInput.store (false);
    juce::MessageManager::getInstance()->stopDispatchLoop();
}
}

HarnessSession::HarnessSession (HarnessWindow& w, HarnessCommandTable& c) : window (w), commands (c)
{
    commands.addCommand ("bounds", [this] (const juce::String&) { return HarnessCommandTable::ok (boundsText (window)); });
    commands.addCommand ("window", [this] (const juce::String&) { return HarnessCommandTable::ok (windowIdText (window)); });
    // The whole window drawn again at once, as when it is uncovered; answered once it is.
    commands.addCommand ("repaint", [this] (const juce::String&)
    {
        window.repaint();
        if (auto* peer = window.getPeer())
            peer->performAnyPendingRepaintsNow();
        return HarnessCommandTable::ok();
    });
    commands.addCommand ("quit", [] (const juce::String&)
    {
        // Queued behind the running command, so its "ok" is written before the loop is told to
        // stop.
        juce::MessageManager::callAsync (quit);
        return HarnessCommandTable::ok();
    });
}

void HarnessSession::run (juce::Point<int> position)
{
    window.onCloseRequested = quit;
    // Both callbacks are in place before the window becomes visible, so the first paint cannot be
    // missed.
    window.onFirstPaint = [this] { writeLine ("ready " + windowIdText (window) + " " + boundsText (window)); };
    window.setTopLeftPosition (position);
    window.setVisible (true);

    // Commands are read on a thread of their own and answered on the message thread. The reader
    // is detached: it may sit in a read when the harness ends.
    auto& table = commands;
    std::thread ([&table]
    {
        std::string line;
        while (std::getline (std::cin, line))
        {
            // getline blocks, so the flag is looked at only once a line has arrived; one read
            // after the end is dropped.
            if (! acceptingInput.load())
                return;
            const juce::String command (juce::CharPointer_UTF8 (line.c_str()));
            if (command.trim().isEmpty())
                continue;
            juce::MessageManager::callAsync ([&table, command]
            {
                // Tested again here, because "quit" may have run between the posting and this
                // call.
                if (acceptingInput.load())
                    writeLine (table.handle (command));
            });
        }
        // At the end of input the stop is posted after the lines already read, so piped commands
        // are still answered.
        if (acceptingInput.load())
            juce::MessageManager::callAsync (quit);
    }).detach();

    juce::MessageManager::getInstance()->runDispatchLoop();

    acceptingInput.store (false);
    window.onFirstPaint = nullptr;
    window.onCloseRequested = nullptr;
}

juce::String HarnessSession::boundsText (HarnessWindow& w)
{
    const auto area = w.getContentComponent()->getScreenBounds();
    return juce::String (area.getX()) + " " + juce::String (area.getY()) + " " + juce::String (area.getWidth()) + " "
         + juce::String (area.getHeight()) + " " + juce::String (w.getScale(), 6);
}

juce::String HarnessSession::windowIdText (HarnessWindow& w)
{
    if (auto* peer = w.getPeer())
        return juce::String ((juce::uint64) (juce::pointer_sized_uint) peer->getNativeHandle());
    return "0";
}

juce::Point<int> HarnessSession::parsePosition (const juce::String& text)
{
    // "120,40" gives (120, 40); without a comma the second part is empty and reads as 0, so "120"
    // gives (120, 0).
    return { text.upToFirstOccurrenceOf (",", false, false).getIntValue(), text.fromFirstOccurrenceOf (",", false, false).getIntValue() };
}
