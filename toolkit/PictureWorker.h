#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

// Decodes pictures for one window on a thread of its own, one at a time, so that the window's
// first paint need not wait for its largest pictures. The thread starts with the first decode
// asked for, and each decode begins only once the message that asked for it has been handled
// (the paint that asked is on screen first). Its owner destroys it on the message thread after
// every picture that uses it; destroying it waits for the decode under way and drops the rest.
class PictureWorker : private juce::AsyncUpdater
{
public:
    struct Job
    {
        std::function<juce::Image (int width, int height)> loader;
        int width = 0, height = 0;
        // Called on the message thread once the decode is done, unless abandoned first.
        std::function<void()> onReady;

        // Written by the worker before `done` is set; read on the message thread after.
        juce::Image result;
        std::atomic<bool> done { false };
        // Set on the message thread by whoever asked, when it no longer wants the picture.
        std::atomic<bool> abandoned { false };
    };

    PictureWorker();
    ~PictureWorker() override;

    // Message thread only.
    void submit (std::shared_ptr<Job> job);

private:
    class Thread;

    void handleAsyncUpdate() override;

    juce::CriticalSection lock;
    std::deque<std::shared_ptr<Job>> waiting;  // asked for, not yet handed to the thread
    std::deque<std::shared_ptr<Job>> queued;   // the thread's, under `lock`
    std::unique_ptr<Thread> thread;

    JUCE_DECLARE_NON_COPYABLE (PictureWorker)
};
