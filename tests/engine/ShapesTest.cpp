/*
 * Checks two precomputed 4112-entry tables and the kernel weight at points where the exact value
 * is known, plus the falling order and zero tail of the second table.
 */
#include <gtest/gtest.h>

#include "engine/Shapes.h"

#include <cmath>

TEST (Shapes, SincTableSamplesSinXOverXWithResolution1024)
{
    ASSERT_EQ (Shapes::sincBuffer.size(), 4112u);
    EXPECT_EQ (Shapes::sincBuffer[0], 1.0f);
    // Index divided by 1024 gives x, and sin(pi x) / (pi x) is zero at whole x. Rounding in pi can
    // leave a tiny residue, hence the tolerance.
    for (int zero : { 1024, 2048, 3072, 4096 })
        EXPECT_NEAR (Shapes::sincBuffer[(size_t) zero], 0.0f, 1e-7f) << zero;
    EXPECT_NEAR (Shapes::sincBuffer[512], 2.0f / 3.14159265f, 1e-6f);
    // x = 1536 / 1024 = 1.5, where the sine is -1, giving -1 / (1.5 pi).
    EXPECT_NEAR (Shapes::sincBuffer[1536], -2.0f / (3.0f * 3.14159265f), 1e-6f);
}

TEST (Shapes, BlackmanHarrisTableFallsFromOneToZeroAndIsPaddedWithZeros)
{
    ASSERT_EQ (Shapes::blackmanHarrisBuffer.size(), 4112u);
    EXPECT_NEAR (Shapes::blackmanHarrisBuffer[0], 1.0f, 1e-6f);
    EXPECT_NEAR (Shapes::blackmanHarrisBuffer[4095], 0.0f, 0.01f); // the 3-term window ends near, not at, 0
    for (size_t i = 1; i < 4096; ++i)
        ASSERT_LE (Shapes::blackmanHarrisBuffer[i], Shapes::blackmanHarrisBuffer[i - 1]) << i;
    for (size_t i = 4096; i < 4112; ++i)
        ASSERT_EQ (Shapes::blackmanHarrisBuffer[i], 0.0f);
}

TEST (Shapes, KernelWeightIsOneAtTheTapAndZeroAtTheKernelEdge)
{
    EXPECT_FLOAT_EQ (Shapes::kernelWeight (1.0, 0.0), 1.0f);
    EXPECT_NEAR (Shapes::kernelWeight (1.0, 1.0), 0.0f, 1e-7f);
    EXPECT_EQ (Shapes::kernelWeight (1.0, 4.0), 0.0f);
    // A narrower kernel (slow or fast reads) reaches its first zero farther out.
    EXPECT_GT (Shapes::kernelWeight (0.5, 1.0), 0.4f);
}
