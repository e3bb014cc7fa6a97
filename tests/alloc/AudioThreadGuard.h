#pragma once

#include <array>
#include <string>

// Watches the C allocator and the pthread locking calls of this test binary. A thread marks
// itself as the audio thread for a span; any allocator or lock call it makes in that span is
// counted by kind. Other threads are never counted, so they may load profiles and states
// freely meanwhile.
namespace audioguard
{
enum Kind
{
    mallocCall, callocCall, reallocCall, freeCall, posixMemalignCall, alignedAllocCall, memalignCall,
    mutexLockCall, mutexTryLockCall, rwlockReadCall, rwlockWriteCall, conditionWaitCall,
    numKinds
};

using Counts = std::array<int, numKinds>;

// Marks the calling thread as the audio thread while it lives.
class ScopedAudioThread
{
public:
    ScopedAudioThread() noexcept;
    ~ScopedAudioThread();
    ScopedAudioThread (const ScopedAudioThread&) = delete;
    ScopedAudioThread& operator= (const ScopedAudioThread&) = delete;
};

void reset() noexcept;
Counts counts() noexcept;
int total() noexcept;
// "malloc 3, pthread_mutex_lock 1", or "none".
std::string describe (const Counts&);
}
