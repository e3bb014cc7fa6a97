#include <gtest/gtest.h>

#include "engine/BiquadSolver.h"
#include "engine/CpuFeatures.h"
#include "engine/StereoBiquadRun.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
// Sets the switch for one scope and puts back what was there.
class ScopedPlainSwitch
{
public:
    explicit ScopedPlainSwitch (const char* value)
    {
        if (const char* old = std::getenv (name))
            previous = old;
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~ScopedPlainSwitch()
    {
        if (previous)
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    static constexpr const char* name = "VORTELLE_PLAIN_PATHS";
    std::optional<std::string> previous;
};
}

TEST (CpuFeatures, ThePlainSwitchIsOnForAnyValueButEmptyOrZero)
{
    struct Case
    {
        const char* value;
        bool forced;
    };
    const Case cases[] = { { nullptr, false }, { "", false }, { "0", false }, { "1", true }, { "yes", true }, { "00", true } };

    for (const auto& c : cases)
    {
        const ScopedPlainSwitch plain (c.value);
        const std::string shown = c.value != nullptr ? c.value : "(unset)";
        EXPECT_EQ (CpuFeatures::plainPathsForced(), c.forced) << shown;
        if (c.forced)
        {
            EXPECT_FALSE (CpuFeatures::hasAvx()) << shown;
            EXPECT_FALSE (CpuFeatures::hasAvx2()) << shown;
        }
    }
}

// The switch is read when the library loads: in a process started with it, no engine path takes
// the vector instructions, whatever the machine has.
TEST (CpuFeatures, AProcessStartedWithThePlainSwitchRunsNoVectorPath)
{
    if (! CpuFeatures::plainPathsForced())
        GTEST_SKIP() << "runs in the engine tests' plain-path pass";

    EXPECT_FALSE (BiquadSolver::wideVectorsAvailable());
    EXPECT_FALSE (stereobiquad::wideKernelsAvailable());
}
