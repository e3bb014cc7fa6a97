#pragma once

// What the processor can run, for the vector paths that have a plain path of the same
// arithmetic beside them. Each user keeps the answer in a namespace-scope constant, so it is
// found when the library loads and never asked on the audio thread; the question itself takes
// no lock, so asking it from a static initialiser of any file is safe.
namespace CpuFeatures
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
inline bool hasAvx() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
}

inline bool hasAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}
#else
inline bool hasAvx() noexcept { return false; }
inline bool hasAvx2() noexcept { return false; }
#endif
} // namespace CpuFeatures
