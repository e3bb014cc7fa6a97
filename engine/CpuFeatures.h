#pragma once

#include <cstdlib>

// What the processor can run, for the vector paths that have a plain path of the same
// arithmetic beside them. Each user keeps the answer in a namespace-scope constant, so it is
// found when the library loads and never asked on the audio thread; the question itself takes
// no lock, so asking it from a static initialiser of any file is safe.
//
// VORTELLE_PLAIN_PATHS set to anything but empty or "0" when the library loads makes every
// answer "no": each user then runs its plain path over whole blocks, not only over the tails
// the vector paths leave, as a machine without these instructions does. The engine tests run
// once more that way.
namespace CpuFeatures
{
inline bool plainPathsForced() noexcept
{
    const char* value = std::getenv ("VORTELLE_PLAIN_PATHS");
    return value != nullptr && value[0] != '\0' && ! (value[0] == '0' && value[1] == '\0');
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
inline bool hasAvx() noexcept
{
    __builtin_cpu_init();
    return ! plainPathsForced() && __builtin_cpu_supports ("avx") != 0;
}

inline bool hasAvx2() noexcept
{
    __builtin_cpu_init();
    return ! plainPathsForced() && __builtin_cpu_supports ("avx2") != 0;
}
#else
inline bool hasAvx() noexcept { return false; }
inline bool hasAvx2() noexcept { return false; }
#endif
} // namespace CpuFeatures
