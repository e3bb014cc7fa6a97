/*
 * Checks filter coefficients as numbers, without running audio through them. Single solves are
 * compared exactly with the solve at the clamped limit, tested for finite values and stable poles,
 * or turned into a gain by magnitudeDb and held against known points of the curve. The run solver
 * is then measured against the single solve as its reference, and its plain and doubled variants
 * against the run's own first result.
 */
#include <gtest/gtest.h>

#include "engine/BiquadSolver.h"
#include "tests/engine/BlockResponse.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{
// Hides the C library's nan function within this namespace. Code after the closing brace could
// find both names, so it spells out quiet_NaN().
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double pi = 3.141592653589793;

double magnitudeDb (const BiquadCoefficients& c, double frequency, double sampleRate)
{
    // Here z stands for a delay of one sample, hence the negative angle: it is 1 at 0 Hz and -1 at
    // half the rate. The denominator below starts at 1.0 because the coefficients are normalised
    // to a0 = 1.
    const auto z = std::polar (1.0, -2.0 * pi * frequency / sampleRate);
    const auto h = (c.b0 + c.b1 * z + c.b2 * z * z) / (1.0 + c.a1 * z + c.a2 * z * z);
    return 20.0 * std::log10 (std::abs (h));
}

struct ClampCase
{
    // Also becomes the test name after caseName drops everything but letters and digits, so "q
    // 0.01 uses 0.1" turns into q001uses01. Descriptions must still differ after that.
    const char* what;
    double frequency, q;
    double expectedFrequency, expectedQ;
};

void PrintTo (const ClampCase& c, std::ostream* os) { *os << c.what; }

class BiquadSolverClamps : public ::testing::TestWithParam<ClampCase> {};

TEST_P (BiquadSolverClamps, OutOfRangeValuesGiveTheCoefficientsOfTheLimit)
{
    const auto& c = GetParam();
    for (auto type : { BiquadType::LowPass, BiquadType::HighPass, BiquadType::BandPass, BiquadType::Notch })
        EXPECT_EQ (BiquadSolver::solve (type, 48000.0, c.frequency, c.q),
                   BiquadSolver::solve (type, 48000.0, c.expectedFrequency, c.expectedQ))
            << c.what << ", type " << (int) type;
}

// NaN compares false with both limits, so an ordinary clamp would let it through; these cases pin
// it to the lower limit. 0.49 x 48000 is 23520 Hz.
INSTANTIATE_TEST_SUITE_P (Cases, BiquadSolverClamps, ::testing::Values (
    ClampCase { "10 Hz uses 20 Hz", 10.0, 0.7071, 20.0, 0.7071 },
    ClampCase { "30 kHz uses 0.49 x rate", 30000.0, 0.7071, 0.49 * 48000.0, 0.7071 },
    ClampCase { "q 0.01 uses 0.1", 1000.0, 0.01, 1000.0, 0.1 },
    ClampCase { "q 500 uses 100", 1000.0, 500.0, 1000.0, 100.0 },
    ClampCase { "NaN frequency uses 20 Hz", nan, 0.7071, 20.0, 0.7071 },
    ClampCase { "infinite frequency uses 0.49 x rate", inf, 0.7071, 0.49 * 48000.0, 0.7071 },
    ClampCase { "minus infinite frequency uses 20 Hz", -inf, 0.7071, 20.0, 0.7071 },
    ClampCase { "NaN q uses 0.1", 1000.0, nan, 1000.0, 0.1 },
    ClampCase { "infinite q uses 100", 1000.0, inf, 1000.0, 100.0 }),
    [] (const auto& p) { return blockresponse::caseName (p.param.what); });

TEST (BiquadSolver, UnknownTypeOrUnusableSampleRateGivesTheIdentity)
{
    const BiquadCoefficients identity;
    EXPECT_EQ (identity, (BiquadCoefficients { 1.0, 0.0, 0.0, 0.0, 0.0 }));
    EXPECT_EQ (BiquadSolver::solve ((BiquadType) 7, 48000.0, 1000.0, 0.7071), identity);
    // Infinity needs a case of its own, since it passes a plain test for a positive rate.
    for (double rate : { 0.0, -44100.0, nan, inf })
        EXPECT_EQ (BiquadSolver::solve (BiquadType::LowPass, rate, 1000.0, 0.7071), identity) << rate;
}

TEST (BiquadSolver, AnyInputGivesFiniteStableCoefficients)
{
    // At a rate of 1 Hz the ceiling of 0.49 x rate lies below the 20 Hz floor, so the limits cross
    // and the ceiling has to win: a 20 Hz corner would be 20 whole turns per sample, where the
    // sine is 0 and the poles reach the unit circle.
    const double rates[] = { 1.0, 8000.0, 44100.0, 1.0e6 };
    const double values[] = { -1.0e9, -1.0, 0.0, 1.0e-300, 0.5, 20.0, 1000.0, 1.0e9, nan, inf, -inf };

    for (int type = 0; type < 4; ++type)
        for (double rate : rates)
            for (double f : values)
                for (double q : values)
                {
                    const auto c = BiquadSolver::solve ((BiquadType) type, rate, f, q);
                    for (double v : { c.b0, c.b1, c.b2, c.a1, c.a2 })
                        ASSERT_TRUE (std::isfinite (v)) << type << " " << rate << " " << f << " " << q;
                    // Poles inside the unit circle (the stability triangle).
                    EXPECT_LT (std::abs (c.a2), 1.0);
                    // Together with |a2| < 1 this keeps the denominator positive at 0 Hz (1 + a1 +
                    // a2) and at half the rate (1 - a1 + a2).
                    EXPECT_LT (std::abs (c.a1), 1.0 + c.a2);
                }
}

std::string typeName (BiquadType type)
{
    // Indexed by the enum value, so the order must follow BiquadType, and a new type needs an
    // entry here or the read runs past the end.
    const char* names[] = { "LowPass", "HighPass", "BandPass", "Notch" };
    return names[(int) type];
}

struct ResponseCase
{
    BiquadType type;
    double q, atFrequency, minDb, maxDb;
};

void PrintTo (const ResponseCase& c, std::ostream* os) { *os << typeName (c.type) << " at " << c.atFrequency << " Hz"; }

class BiquadSolverResponse : public ::testing::TestWithParam<ResponseCase> {};

TEST_P (BiquadSolverResponse, MatchesTheCookbookShape)
{
    const auto& c = GetParam();
    const double rate = 48000.0, cutoff = 1000.0;
    // For example, the high-pass at 125 Hz is three octaves below its corner: 1 / sqrt (1 + 8^4)
    // is about -36.1 dB, inside that case's -37 to -35.
    const double db = magnitudeDb (BiquadSolver::solve (c.type, rate, cutoff, c.q), c.atFrequency, rate);
    EXPECT_GE (db, c.minDb) << "type " << (int) c.type << " at " << c.atFrequency;
    EXPECT_LE (db, c.maxDb) << "type " << (int) c.type << " at " << c.atFrequency;
}

// A 1 kHz section at 48 kHz, checked at its corner, in its pass band and in its stop band.
INSTANTIATE_TEST_SUITE_P (Cases, BiquadSolverResponse, ::testing::Values (
    ResponseCase { BiquadType::LowPass, 0.7071067811865476, 1000.0, -3.02, -3.00 },
    ResponseCase { BiquadType::LowPass, 0.7071067811865476, 0.0, -1e-9, 1e-9 },
    ResponseCase { BiquadType::LowPass, 0.7071067811865476, 8000.0, -40.0, -36.0 },
    ResponseCase { BiquadType::HighPass, 0.7071067811865476, 1000.0, -3.02, -3.00 },
    ResponseCase { BiquadType::HighPass, 0.7071067811865476, 24000.0, -1e-9, 1e-9 },
    ResponseCase { BiquadType::HighPass, 0.7071067811865476, 125.0, -37.0, -35.0 },
    ResponseCase { BiquadType::BandPass, 2.0, 1000.0, -0.01, 0.01 },
    ResponseCase { BiquadType::BandPass, 2.0, 100.0, -28.0, -24.0 },
    ResponseCase { BiquadType::Notch, 2.0, 1000.0, -400.0, -60.0 },
    ResponseCase { BiquadType::Notch, 2.0, 100.0, -0.1, 0.0 }),
    [] (const auto& p) { return typeName (p.param.type) + "At" + std::to_string ((int) p.param.atFrequency) + "Hz"; });
}

// The run solver's own sine and cosine against the library's, over every frequency a sweep can
// ask for (out-of-range and NaN ones included) at several rates and Qs. A few units in the last
// place on each coefficient is far below what a float signal through the section can show.
TEST (BiquadSolverBandPassRun, AgreesWithTheSingleSolveToAFewUnitsInTheLastPlace)
{
    // Float, as the run solver takes them. Steps of 0.07 % give about 18000 points, ending far
    // beyond half of the highest rate below.
    std::vector<float> frequencies;
    for (double f = 1.0; f < 300000.0; f *= 1.0007)
        frequencies.push_back ((float) f);
    // 21609 and 23520 are 0.49 x 44100 and 0.49 x 48000, the exact ceilings at those rates, as 20
    // is the floor.
    for (const float odd : { 0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), (float) inf, 20.0f, 21609.0f, 23520.0f })
        frequencies.push_back (odd);

    const int n = (int) frequencies.size();
    std::vector<double> b0 ((size_t) n), b2 ((size_t) n), a1 ((size_t) n), a2 ((size_t) n);

    struct Case { double rate, q; };
    for (const auto& c : { Case { 44100.0, 0.5 }, Case { 48000.0, 8.0 }, Case { 96000.0, 0.1 }, Case { 192000.0, 100.0 },
                           Case { 30.0, 1.0 }, Case { 1.0, 2.0 }, Case { 48000.0, std::numeric_limits<double>::quiet_NaN() } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, Q " << c.q);
        BiquadSolver::solveBandPassRun (c.rate, frequencies.data(), c.q, n, b0.data(), b2.data(), a1.data(), a2.data());
        double worst = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const auto e = BiquadSolver::solve (BiquadType::BandPass, c.rate, frequencies[(size_t) i], c.q);
            // A band-pass has no b1 term, which is why the run solver fills four arrays and not
            // five.
            ASSERT_EQ (e.b1, 0.0);
            const double pairs[4][2] { { b0[(size_t) i], e.b0 }, { b2[(size_t) i], e.b2 }, { a1[(size_t) i], e.a1 }, { a2[(size_t) i], e.a2 } };
            for (int k = 0; k < 4; ++k)
            {
                // The numerator relative to itself (it is tiny for narrow low bands); the poles,
                // of order 1 and crossing zero near a quarter of the rate, relative to 1.
                const auto [got, expected] = pairs[k];
                // A k below 2 means b0 or b2, so the order of pairs matters. With a1 near 1e-6, an
                // error of 1e-16 would be 1e-10 relative to itself and fail, though it is
                // negligible next to 1.
                const double scale = k < 2 ? std::abs (expected) : std::max (std::abs (expected), 1.0);
                worst = std::max (worst, std::abs (got - expected) / scale);
            }
        }
        // About 45 times the double epsilon of 2.2e-16.
        EXPECT_LT (worst, 1e-14);

        // The plain path, which machines without wide vectors take, gives the same bits.
        std::vector<double> p0 ((size_t) n), p2 ((size_t) n), q1 ((size_t) n), q2 ((size_t) n);
        BiquadSolver::solveBandPassRun (c.rate, frequencies.data(), c.q, n, p0.data(), p2.data(), q1.data(), q2.data(), false);
        EXPECT_EQ (p0, b0);
        EXPECT_EQ (p2, b2);
        EXPECT_EQ (q1, a1);
        EXPECT_EQ (q2, a2);

        // Each section twice in a row, the layout the wide band-pass stages read: the same values.
        for (const bool wideVectors : { true, false })
        {
            std::vector<double> t0 (2 * (size_t) n), t2 (2 * (size_t) n), u1 (2 * (size_t) n), u2 (2 * (size_t) n);
            BiquadSolver::solveBandPassRunTwice (c.rate, frequencies.data(), c.q, n, t0.data(), t2.data(), u1.data(), u2.data(),
                                                 wideVectors);
            for (size_t i = 0; i < 2 * (size_t) n; ++i)
            {
                // Integer division maps slots 0 and 1 to section 0, slots 2 and 3 to section 1,
                // and so on through the 2n values.
                ASSERT_EQ (t0[i], b0[i / 2]) << i;
                ASSERT_EQ (t2[i], b2[i / 2]) << i;
                ASSERT_EQ (u1[i], a1[i / 2]) << i;
                ASSERT_EQ (u2[i], a2[i / 2]) << i;
            }
        }
    }
}

TEST (BiquadSolverBandPassRun, AnUnusableRateGivesIdentitySections)
{
    const float frequencies[3] { 100.0f, 1000.0f, 10000.0f };
    for (const double rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), inf })
    {
        // Left uninitialised, so the checks rely on the solver writing every section even when it
        // cannot use the rate.
        double b0[3], b2[3], a1[3], a2[3];
        BiquadSolver::solveBandPassRun (rate, frequencies, 1.0, 3, b0, b2, a1, a2);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (b0[i], 1.0);
            EXPECT_EQ (b2[i], 0.0);
            EXPECT_EQ (a1[i], 0.0);
            EXPECT_EQ (a2[i], 0.0);
        }
    }
}
