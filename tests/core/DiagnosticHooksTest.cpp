#include <gtest/gtest.h>

#include "core/MyLogger.h"
#include "core/ScopedTimer.h"

#include <stdexcept>

namespace
{
int sumTimed (int n)
{
    ScopedTimer outer ("sum");
    int total = 0;
    for (int i = 1; i <= n; ++i)
    {
        ScopedTimer stage ("stage " + juce::String (i));
        total += i;
    }
    return total;
}

TEST (ScopedTimer, TimedBlockBehavesAsWithoutIt)
{
    EXPECT_EQ (sumTimed (100), 5050);
}

TEST (ScopedTimer, ExceptionLeavesTheTimedBlockUnchanged)
{
    const auto throwing = []
    {
        ScopedTimer timer ("throwing block");
        throw std::runtime_error ("boom");
    };

    try
    {
        throwing();
        FAIL() << "the exception was swallowed";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "boom");
    }
}

TEST (MyLogger, WritesAreHarmlessBeforeAndAfterInit)
{
    EXPECT_NO_THROW (MyLogger::write ("-- before init"));
    EXPECT_NO_THROW (MyLogger::write ({}));
    EXPECT_NO_THROW (MyLogger::init());
    EXPECT_NO_THROW (MyLogger::init());
    EXPECT_NO_THROW (MyLogger::write (juce::String::repeatedString ("x", 100000)));
}
} // namespace
