// The start search ranks lags from a prefix sum of squares and by cross-multiplication. Here it
// is held against the plain arithmetic (energies slid one sample per lag, a square root and a
// division per lag) on synthetic signals and on the grain engine's own output: the chosen lags
// must be the same, except at near-ties, where two lags' correlations lie within rounding of
// each other; those are counted and bounded. Told a likely lag, the search skips lags that
// provably cannot win: its choice must then be the same as without, to the lag, always.
#include <gtest/gtest.h>

#include "engine/CorrelationSearch.h"
#include "tests/engine/GrainRig.h"
#include "tests/support/TestSignals.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The plain search over the same windows: candidates holds window + lags - 1 samples, lag j's
// window beginning lags - 1 - j samples in.
struct PlainSearch
{
    std::vector<double> correlations;

    float product (const float* reference, const float* candidate, int window) const
    {
        float sum = 0.0f;
        for (int w = 0; w < window; ++w)
            sum += reference[w] * candidate[w];
        return sum;
    }

    int findLag (const float* reference, const float* candidates, int window, int lags, float referenceEnergy, bool useBest)
    {
        correlations.assign ((size_t) lags, 0.0);
        double energy = 0.0;
        for (int w = 0; w < window; ++w)
            energy += (double) candidates[lags - 1 + w] * candidates[lags - 1 + w];

        double best = 0.0, worst = 10.0;
        int bestLag = 0, worstLag = 0;
        for (int j = 0; j < lags; ++j)
        {
            const float* candidate = candidates + (lags - 1 - j);
            const double corr = product (reference, candidate, window) / std::sqrt ((double) referenceEnergy * energy + 1e-7);
            correlations[(size_t) j] = corr;
            if (corr > best) { best = corr; bestLag = j; }
            if (corr < worst) { worst = corr; worstLag = j; }
            if (j + 1 < lags)
            {
                const double entering = candidate[-1], leaving = candidate[window - 1];
                energy = std::max (0.0, energy + entering * entering - leaving * leaving);
            }
        }
        return useBest ? bestLag : worstLag;
    }
};

// Both searches are given the same reference energy; its order of summation does not matter here.
float energyOf (const float* x, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += x[i] * x[i];
    return sum;
}

juce::AudioBuffer<float> mono (int samples, const std::function<float (int)>& f)
{
    juce::AudioBuffer<float> b (1, samples);
    for (int i = 0; i < samples; ++i)
        b.setSample (0, i, f (i));
    return b;
}

// Plucked strings: decaying tones with a few partials, a new note every 2500 samples.
float plucked (int i)
{
    const int note = i / 2500, t = i % 2500;
    const double f = 110.0 * std::pow (2.0, (note * 5 % 12) / 12.0);
    double s = 0.0;
    for (int h = 1; h <= 4; ++h)
        s += std::sin (2.0 * juce::MathConstants<double>::pi * f * h * t / 48000.0) / h;
    return (float) (0.4 * s * std::exp (-t / 900.0));
}

// What the grain engine at its densest setting makes of pink noise and tones: the history the
// search reads in use is full of such grain sums.
juce::AudioBuffer<float> engineOutput (int samples)
{
    GrainRig rig (48000);
    rig.setDensest();
    juce::AudioBuffer<float> input (2, samples);
    testsignals::fillPinkNoise (input, 21, 0.3f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
            input.addSample (ch, i, plucked (i));
    return rig.render (input);
}

struct SignalCase
{
    std::string name;
    std::function<juce::AudioBuffer<float> (int)> make;
    double nearTieShare = 0.01; // the most searches that may end at a near-tie
};

void PrintTo (const SignalCase& c, std::ostream* os) { *os << c.name; }

std::vector<SignalCase> signals()
{
    return {
        { "WhiteNoise", [] (int n) { juce::AudioBuffer<float> b (1, n); testsignals::fillNoise (b, 5); return b; } },
        { "PinkNoise", [] (int n) { juce::AudioBuffer<float> b (1, n); testsignals::fillPinkNoise (b, 6); return b; } },
        // An exact period of 100 samples: every lag ties with the lags 100 away, to rounding,
        // and about half of the searches end at such a tie.
        { "Sine441", [] (int n) { juce::AudioBuffer<float> b (1, n); testsignals::fillSine (b, 441.0, 44100.0); return b; }, 0.6 },
        { "SineInNoise", [] (int n)
          {
              juce::AudioBuffer<float> b (1, n);
              testsignals::fillNoise (b, 7, 0.05f);
              return mono (n, [&] (int i) { return b.getSample (0, i) + 0.5f * (float) std::sin (i * 0.0731); });
          } },
        { "PluckedStrings", [] (int n) { return mono (n, plucked); } },
        // Loud, then 60 dB quieter: quiet windows beside loud ones in one stretch.
        { "LoudThenQuiet", [] (int n)
          {
              juce::AudioBuffer<float> b (1, n);
              testsignals::fillNoise (b, 8);
              return mono (n, [&] (int i) { return b.getSample (0, i) * ((i / 700) % 2 == 0 ? 1.0f : 0.001f); });
          } },
        { "SparseClicks", [] (int n) { return mono (n, [] (int i) { return i % 397 == 0 ? 0.8f : (i % 131 == 0 ? -0.3f : 0.0f); }); } },
        { "GrainEngineOutput", [] (int n) { return engineOutput (n); } },
    };
}

struct Shape
{
    int window, lags;
};

class CorrelationSearchAgreement : public ::testing::TestWithParam<SignalCase> {};

TEST_P (CorrelationSearchAgreement, ChoosesThePlainSearchsLagExceptAtNearTies)
{
    const int samples = 48000;
    const auto signal = GetParam().make (samples);
    const float* x = signal.getReadPointer (0);

    const Shape shapes[] { { 16, 1024 }, { 37, 1114 }, { 64, 33 }, { 128, 5 }, { 256, 1114 }, { 256, 2229 }, { 200, 2 } };
    CorrelationSearch search;
    search.prepare (256, 2229);
    PlainSearch plain;

    juce::Random random (31);
    int searches = 0, nearTies = 0;
    for (const auto& shape : shapes)
        for (int trial = 0; trial < 40; ++trial)
        {
            const int stretch = shape.window + shape.lags - 1;
            const int start = random.nextInt (samples - stretch - shape.window);
            const float* candidates = x + start;
            // The reference just after the stretch, as a voice jumping elsewhere asks, or one
            // of the candidate windows itself, as a grain carrying on where the previous one
            // reads asks; the likely lag named is then that window's, otherwise any lag.
            const bool inside = trial % 2 == 1;
            const int likely = random.nextInt (shape.lags);
            const float* reference = inside ? candidates + (shape.lags - 1 - likely) : x + start + stretch;
            const float referenceEnergy = energyOf (reference, shape.window);
            if (referenceEnergy <= 1e-4f)
                continue;

            for (bool useBest : { true, false })
            {
                const auto find = [&] (int likelyLag)
                {
                    std::copy (reference, reference + shape.window, search.reference());
                    std::copy (candidates, candidates + stretch, search.candidates());
                    return search.findLag (shape.window, shape.lags, referenceEnergy, useBest, likelyLag);
                };
                const int lag = find (-1);
                const int expected = plain.findLag (reference, candidates, shape.window, shape.lags, referenceEnergy, useBest);
                ++searches;

                ASSERT_GE (lag, 0);
                ASSERT_LT (lag, shape.lags);
                EXPECT_EQ (find (likely), lag) << "window " << shape.window << ", lags " << shape.lags << ", start " << start
                                               << (useBest ? ", best" : ", least") << ", likely lag " << likely;
                if (lag == expected)
                    continue;

                // The other lag scores the same to rounding in the plain arithmetic.
                const double a = plain.correlations[(size_t) lag], b = plain.correlations[(size_t) expected];
                EXPECT_NEAR (a, b, 1e-9 * std::max (1.0, std::abs (b)))
                    << "window " << shape.window << ", lags " << shape.lags << ", start " << start
                    << (useBest ? ", best: " : ", least: ") << lag << " instead of " << expected;
                ++nearTies;
            }
        }

    EXPECT_GT (searches, 200);
    EXPECT_LE (nearTies, (int) (GetParam().nearTieShare * searches)) << nearTies << " near-ties in " << searches << " searches";
    RecordProperty ("nearTies", nearTies);
    RecordProperty ("searches", searches);
}

INSTANTIATE_TEST_SUITE_P (Signals, CorrelationSearchAgreement, ::testing::ValuesIn (signals()),
                          [] (const auto& p) { return p.param.name; });

// Corner cases of the search's own arithmetic, each against the plain search, and with a likely
// lag named, against the same search without one.
struct CornerCase
{
    std::string name;
    int window, lags;
    std::function<float (int)> sample;
    int likely = -1;      // the likely lag named, if any
    int referenceAt = -1; // where the reference starts in the signal; by default just after the stretch
    bool plainToo = true;
};

void PrintTo (const CornerCase& c, std::ostream* os) { *os << c.name; }

// Repeatable white noise in -1 .. 1.
float hashNoise (int i)
{
    auto h = (uint32_t) i * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return (float) (h & 0xffffu) / 32768.0f - 1.0f;
}

class CorrelationSearchCorners : public ::testing::TestWithParam<CornerCase> {};

TEST_P (CorrelationSearchCorners, AgreeWithThePlainSearch)
{
    const auto& c = GetParam();
    const int stretch = c.window + c.lags - 1;
    std::vector<float> x ((size_t) (stretch + c.window));
    for (int i = 0; i < (int) x.size(); ++i)
        x[(size_t) i] = c.sample (i);

    CorrelationSearch search;
    search.prepare (256, 2229);
    PlainSearch plain;
    const float* reference = x.data() + (c.referenceAt >= 0 ? c.referenceAt : stretch);
    const float referenceEnergy = energyOf (reference, c.window);
    for (bool useBest : { true, false })
    {
        const auto find = [&] (int likely)
        {
            std::copy (reference, reference + c.window, search.reference());
            std::copy (x.data(), x.data() + stretch, search.candidates());
            return search.findLag (c.window, c.lags, referenceEnergy, useBest, likely);
        };
        const int lag = find (-1);
        if (c.plainToo)
        {
            EXPECT_EQ (lag, plain.findLag (reference, x.data(), c.window, c.lags, referenceEnergy, useBest)) << (useBest ? "best" : "least");
        }
        if (c.likely >= 0)
        {
            EXPECT_EQ (find (c.likely), lag) << (useBest ? "best" : "least") << " told lag " << c.likely;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, CorrelationSearchCorners, ::testing::Values (
    // Candidates all silent: no lag correlates, both directions keep lag 0.
    CornerCase { "SilentCandidates", 64, 300, [] (int i) { return i >= 363 ? std::sin (i * 0.3f) : 0.0f; } },
    // Every candidate anti-correlated: the best stays at lag 0 with its starting score.
    CornerCase { "NothingPositive", 16, 7, [] (int i) { return (i >= 22 ? -1.0f : 1.0f) * (i % 2 == 0 ? 0.5f : 0.25f); } },
    // One lag, and lag counts that leave a part-filled block of four.
    CornerCase { "OneLag", 32, 1, [] (int i) { return std::sin (i * 0.1f); } },
    CornerCase { "ThreeLags", 32, 3, [] (int i) { return std::sin (i * 0.37f) + 0.1f * std::sin (i * 2.1f); } },
    CornerCase { "FiveLags", 17, 5, [] (int i) { return std::sin (i * 0.37f) + 0.1f * std::sin (i * 2.1f); } },
    // A match at the very last lag, the earliest window in the stretch.
    CornerCase { "MatchAtTheLastLag", 40, 101, [] (int i) { return i < 40 || i >= 140 ? std::sin (i * 0.9f) * std::cos (i * 0.05f) : 0.01f * std::sin (i * 0.2f); } },
    // The reference is one of the candidates (lag 1114 - 1 - 500) among noise.
    CornerCase { "ReferenceAmongTheCandidates", 128, 1114, hashNoise, 613, 500 },
    // A copy of the reference twice as loud at lag 49 scores a hair higher than the reference's
    // own window at lag 199, which was named: it must not be skipped.
    CornerCase { "LouderCopyElsewhere", 64, 300, [] (int i)
                 {
                     if (i >= 250 && i < 314)
                         return 2.0f * hashNoise (i - 150);
                     return i >= 100 && i < 164 ? hashNoise (i) : 0.1f * hashNoise (i + 7000);
                 }, 199, 100 },
    // A pattern repeating exactly every 75 samples: every fifth-and-some lag ties to the bit in
    // its products, and the energies' rounding decides.
    CornerCase { "ExactRepeats", 48, 400, [] (int i) { return hashNoise (i % 75); }, 199, 200 },
    // A likely lag that is a poor guess: almost nothing can be skipped.
    CornerCase { "PoorGuess", 100, 1000, [] (int i) { return std::sin (i * 0.05f) + 0.3f * std::sin (i * 0.31f) + 0.2f * hashNoise (i); }, 3 },
    // A slow sine: the lags around the named one score nearly as well, and whole blocks of them
    // must be multiplied out.
    CornerCase { "SlowSine", 200, 1114, [] (int i) { return std::sin (i * 0.01f); }, 413, 700 },
    // Levels whose products fall below the smallest normal float.
    CornerCase { "SubnormalLevels", 64, 300, [] (int i) { return 1e-19f * hashNoise (i); }, 179, 120 },
    // A quiet reference among loud candidates.
    CornerCase { "QuietReferenceAmongLoud", 64, 500, [] (int i) { return (i >= 200 && i < 264 ? 1e-3f : 1.0f) * hashNoise (i); }, 299, 200 },
    // A sample that is not a number: whatever the whole search makes of it, the skipping one
    // makes the same.
    CornerCase { "NotANumberInTheStretch", 64, 300, [] (int i) { return i == 150 ? std::numeric_limits<float>::quiet_NaN() : hashNoise (i); }, 259, 40, false }),
    [] (const auto& p) { return p.param.name; });
}
