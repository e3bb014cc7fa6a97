// The harness's audio thread counts allocator and lock calls by replacing malloc, free and the
// pthread locks, which ThreadSanitizer itself intercepts: under it the harness's audio thread
// runs on this version, which marks nothing and counts nothing.
#include "tests/alloc/AudioThreadGuard.h"

namespace audioguard
{
ScopedAudioThread::ScopedAudioThread() noexcept = default;
ScopedAudioThread::~ScopedAudioThread() = default;

void reset() noexcept {}
Counts counts() noexcept { return {}; }
int total() noexcept { return 0; }
std::string describe (const Counts&) { return "not counted"; }
} // namespace audioguard
