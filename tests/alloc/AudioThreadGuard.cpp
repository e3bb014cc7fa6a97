// Interposes the allocator and the pthread locks for the whole test binary: the executable's
// definitions take precedence over the C library's, for our code, JUCE and the standard
// library alike. The real functions are glibc's __libc_* entry points and, for the locks, the
// next definition in the lookup order.
#include "tests/alloc/AudioThreadGuard.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>

// Counts the allocator and lock calls that a marked thread makes, and passes calls on to the real
// functions. A hook calls note(), which reads the thread-local flag set by ScopedAudioThread and,
// if it is set, raises the process-wide counter for that kind. A measurement calls reset(), lets a
// thread run its marked span, joins it and then reads counts() or total(). Nothing on the path
// through note() may allocate, or malloc would re-enter it without end on a marked thread.
extern "C"
{
// The allocator hooks use these rather than dlsym, which can allocate itself and would call back
// into malloc before the real address was known.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void __libc_free (void*);
void* __libc_memalign (size_t, size_t);
}

namespace audioguard
{
namespace
{
// Constant-initialised, like the counters below, so hooks that run before main() already find
// valid values.
thread_local bool onAudioThread = false;
std::atomic<int> calls[numKinds] {};

// Indexed by Kind, so the order must match the enum: mutexLockCall is 7 and names[7] is
// "pthread_mutex_lock".
const char* const names[numKinds] = {
    "malloc", "calloc", "realloc", "free", "posix_memalign", "aligned_alloc", "memalign",
    "pthread_mutex_lock", "pthread_mutex_trylock", "pthread_rwlock_rdlock", "pthread_rwlock_wrlock",
    "pthread_cond_wait"
};

// A breakpoint here shows who made the call.
[[gnu::noinline]] void violation (Kind kind) noexcept
{
    calls[kind].fetch_add (1, std::memory_order_relaxed);
    // Emits no instruction, but the compiler may not drop it or move memory accesses across it.
    asm volatile ("" ::: "memory");
}

inline void note (Kind kind) noexcept
{
    if (onAudioThread)
        violation (kind);
}

// Resolved on first use; a race resolves the same address twice, which is harmless.
template <typename Function>
Function next (std::atomic<Function>& cache, const char* name) noexcept
{
    auto f = cache.load (std::memory_order_acquire);
    if (f == nullptr)
    {
        // RTLD_NEXT starts the search after this executable. A default lookup would find the hook
        // itself and recurse.
        f = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
        cache.store (f, std::memory_order_release);
    }
    return f;
}
} // namespace

// The flag belongs to the constructing thread, so the object must also be destroyed there.
ScopedAudioThread::ScopedAudioThread() noexcept { onAudioThread = true; }
ScopedAudioThread::~ScopedAudioThread() { onAudioThread = false; }

void reset() noexcept
{
    for (auto& c : calls)
        c.store (0);
}

Counts counts() noexcept
{
    // The counters are read one by one, not as a single snapshot, so read them once the marked
    // thread has been joined.
    Counts result {};
    for (int k = 0; k < numKinds; ++k)
        result[(size_t) k] = calls[k].load();
    return result;
}

int total() noexcept
{
    int sum = 0;
    for (auto& c : calls)
        sum += c.load();
    return sum;
}

std::string describe (const Counts& c)
{
    // Building the text allocates, but c was copied from the counters earlier, so the figures
    // printed do not change.
    std::string text;
    for (int k = 0; k < numKinds; ++k)
        if (c[(size_t) k] != 0)
            text += (text.empty() ? "" : ", ") + std::string (names[k]) + " " + std::to_string (c[(size_t) k]);
    return text.empty() ? "none" : text;
}
} // namespace audioguard

using audioguard::note;

// C linkage keeps the names unmangled; otherwise these would be separate C++ functions and
// intercept nothing.
extern "C"
{
void* malloc (size_t size)
{
    note (audioguard::mallocCall);
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    note (audioguard::callocCall);
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size)
{
    note (audioguard::reallocCall);
    return __libc_realloc (p, size);
}

void free (void* p)
{
    // Freeing null does no work in the heap, so it is not counted.
    if (p != nullptr)
        note (audioguard::freeCall);
    __libc_free (p);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    note (audioguard::posixMemalignCall);
    // The alignment must be a power of two no smaller than a pointer: 64 & 63 is 0 and passes, 24
    // & 23 is 16 and gives EINVAL. The call has been counted by then.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign (alignment, size);
    // Null for a zero size counts as success. *result is written on success only.
    if (p == nullptr && size != 0)
        return ENOMEM;
    *result = p;
    return 0;
}

void* aligned_alloc (size_t alignment, size_t size)
{
    note (audioguard::alignedAllocCall);
    return __libc_memalign (alignment, size);
}

void* memalign (size_t alignment, size_t size)
{
    note (audioguard::memalignCall);
    return __libc_memalign (alignment, size);
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    // A null atomic pointer is constant-initialised, so this static needs no guard and its first
    // use takes no lock.
    static std::atomic<int (*) (pthread_mutex_t*)> real { nullptr };
    note (audioguard::mutexLockCall);
    return audioguard::next (real, "pthread_mutex_lock") (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    static std::atomic<int (*) (pthread_mutex_t*)> real { nullptr };
    // Counted whether or not the lock is then obtained.
    note (audioguard::mutexTryLockCall);
    return audioguard::next (real, "pthread_mutex_trylock") (mutex);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
{
    static std::atomic<int (*) (pthread_rwlock_t*)> real { nullptr };
    note (audioguard::rwlockReadCall);
    return audioguard::next (real, "pthread_rwlock_rdlock") (lock);
}

int pthread_rwlock_tryrdlock (pthread_rwlock_t* lock)
{
    static std::atomic<int (*) (pthread_rwlock_t*)> real { nullptr };
    // Shares its kind with rdlock, so describe() lists it as "pthread_rwlock_rdlock"; trywrlock is
    // likewise listed under wrlock.
    note (audioguard::rwlockReadCall);
    return audioguard::next (real, "pthread_rwlock_tryrdlock") (lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
{
    static std::atomic<int (*) (pthread_rwlock_t*)> real { nullptr };
    note (audioguard::rwlockWriteCall);
    return audioguard::next (real, "pthread_rwlock_wrlock") (lock);
}

int pthread_rwlock_trywrlock (pthread_rwlock_t* lock)
{
    static std::atomic<int (*) (pthread_rwlock_t*)> real { nullptr };
    note (audioguard::rwlockWriteCall);
    return audioguard::next (real, "pthread_rwlock_trywrlock") (lock);
}

int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    static std::atomic<int (*) (pthread_cond_t*, pthread_mutex_t*)> real { nullptr };
    note (audioguard::conditionWaitCall);
    return audioguard::next (real, "pthread_cond_wait") (condition, mutex);
}

int pthread_cond_clockwait (pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, const struct timespec* until)
{
    static std::atomic<int (*) (pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*)> real { nullptr };
    // The three condition waits share one kind and appear together as "pthread_cond_wait".
    note (audioguard::conditionWaitCall);
    return audioguard::next (real, "pthread_cond_clockwait") (condition, mutex, clock, until);
}

int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* until)
{
    static std::atomic<int (*) (pthread_cond_t*, pthread_mutex_t*, const struct timespec*)> real { nullptr };
    note (audioguard::conditionWaitCall);
    return audioguard::next (real, "pthread_cond_timedwait") (condition, mutex, until);
}
}
