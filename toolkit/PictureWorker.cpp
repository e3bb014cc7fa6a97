#include "toolkit/PictureWorker.h"

class PictureWorker::Thread : public juce::Thread
{
public:
    explicit Thread (PictureWorker& o) : juce::Thread ("Vortelle pictures"), owner (o) {}

    void run() override
    {
        while (! threadShouldExit())
        {
            std::shared_ptr<Job> job;
            {
                const juce::ScopedLock sl (owner.lock);
                if (! owner.queued.empty())
                {
                    job = std::move (owner.queued.front());
                    owner.queued.pop_front();
                }
            }

            if (job == nullptr)
            {
                wait (-1);
                continue;
            }
            if (job->abandoned.load())
                continue;

            job->result = decode (*job);
            job->done.store (true);

            // The job is looked at again only on the message thread, where whoever asked for it
            // abandons it before going away.
            juce::MessageManager::callAsync ([weak = std::weak_ptr<Job> (job)]
            {
                if (const auto j = weak.lock(); j != nullptr && ! j->abandoned.load() && j->onReady != nullptr)
                    j->onReady();
            });
        }
    }

private:
    // A decode that throws (memory running out while a file is read) gives no picture, as any
    // other failed decode. Escaping run(), it would end the thread quietly, and every picture
    // asked of it after would stay a plain fill for as long as the window is open.
    static juce::Image decode (const Job& job)
    {
        try
        {
            return job.loader != nullptr ? job.loader (job.width, job.height) : juce::Image();
        }
        catch (...)
        {
            return {};
        }
    }

    PictureWorker& owner;
};

PictureWorker::PictureWorker() = default;

PictureWorker::~PictureWorker()
{
    cancelPendingUpdate();
    if (thread != nullptr)
    {
        {
            const juce::ScopedLock sl (lock);
            queued.clear();
        }
        thread->signalThreadShouldExit();
        thread->notify();
        // A decode under way always ends: it reads one capped file.
        thread->stopThread (-1);
    }
}

void PictureWorker::submit (std::shared_ptr<Job> job)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (job == nullptr)
        return;
    waiting.push_back (std::move (job));
    triggerAsyncUpdate();
}

void PictureWorker::handleAsyncUpdate()
{
    {
        const juce::ScopedLock sl (lock);
        for (auto& job : waiting)
            queued.push_back (std::move (job));
    }
    waiting.clear();

    if (thread == nullptr)
    {
        thread = std::make_unique<Thread> (*this);
        thread->startThread (juce::Thread::Priority::low);
    }
    thread->notify();
}
