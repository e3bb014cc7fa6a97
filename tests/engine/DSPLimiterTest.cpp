/*
 * Renders square waves and noise through the limiter and checks the ceiling, the release curve,
 * the pre-gain, switching off and on, and exact agreement with a per-sample reference. The
 * envelope lives on between render calls, so many cases first render a loud signal to raise it and
 * then a quiet one to see what gain is left. SafetyLimiter bundles the limiter with the objects it
 * is constructed from, while PlainLimiter repeats the arithmetic in its simplest form.
 */
#include <gtest/gtest.h>

#include "engine/DSPLimiter.h"
#include "tests/engine/BlockResponse.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr int rate = 48000;

// Square wave of the given amplitude on both channels, period 480 samples (100 Hz).
juce::AudioBuffer<float> square (float amplitude, int samples)
{
    juce::AudioBuffer<float> b (2, samples);
    // Half a period is 240 samples and only the sign flips between halves, so the absolute level
    // is constant and the envelope has no ripple to follow.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, (i / 240) % 2 == 0 ? amplitude : -amplitude);
    return b;
}

float peak (const juce::AudioBuffer<float>& b, int from = 0)
{
    float m = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = from; i < b.getNumSamples(); ++i)
            m = std::max (m, std::abs (b.getSample (ch, i)));
    return m;
}

// The processor's safety limiter: 0 ms attack, 2000 ms release.
struct SafetyLimiter
{
    // The order of these members matters: they are initialised from top to bottom, so
    // ceilingParameter is filled before limiter takes its raw pointer, and it is destroyed after
    // limiter.
    TimeInfo timeInfo;
    std::unique_ptr<MPF> ceilingParameter;
    DSPLimiter limiter;

    explicit SafetyLimiter (std::unique_ptr<MPF> ceiling = nullptr)
        : ceilingParameter (std::move (ceiling)), limiter (timeInfo, nullptr, ceilingParameter.get())
    {
        timeInfo.sampleRate = rate;
        limiter.attackMs = 0.0;
        limiter.releaseMs = 2000.0;
    }

    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input)
    {
        return blockresponse::renderInChunks ([this] (auto& b) { limiter.render (b); }, input);
    }
};

// "limiter 1 thres": 20x - 20 dB.
std::unique_ptr<MPF> thresholdAt (float db)
{
    // The inverse of the scaling: -6 dB becomes (-6 + 20) / 20 = 0.7, which maps back to 20 x 0.7
    // - 20 = -6.
    return std::make_unique<MPF> ("limiter 1 thres", 76, (db + 20.0f) / 20.0f, [] (float x) { return 20.0f * x - 20.0f; });
}

struct CeilingCase
{
    const char* what;
    float ceilingDb; // NAN: no ceiling parameter
};

// GoogleTest finds this overload by the argument's namespace and prints the case name instead of
// the raw bytes.
void PrintTo (const CeilingCase& c, std::ostream* os) { *os << c.what; }

class DSPLimiterCeiling : public ::testing::TestWithParam<CeilingCase> {};

TEST_P (DSPLimiterCeiling, HoldsAFullScaleSquareOfAmplitudeTwoAtTheCeiling)
{
    const auto& c = GetParam();
    SafetyLimiter l (std::isnan (c.ceilingDb) ? nullptr : thresholdAt (c.ceilingDb));
    // -6 dB is about 0.501. A ceiling of 0 dB gives 1, the same limit as having no parameter.
    const float ceiling = std::isnan (c.ceilingDb) ? 1.0f : std::pow (10.0f, c.ceilingDb / 20.0f);

    const auto out = l.render (square (2.0f, rate));
    EXPECT_NEAR (peak (out), ceiling, 1e-5f) << c.what;
    // The peak alone could come from a single sample, so the last one is checked too: after a full
    // second the gain must still be right, neither drifting up nor cutting too much.
    EXPECT_NEAR (std::abs (out.getSample (0, rate - 1)), ceiling, 1e-5f) << c.what;
}

INSTANTIATE_TEST_SUITE_P (Cases, DSPLimiterCeiling, ::testing::Values (
    CeilingCase { "no ceiling parameter", NAN },
    CeilingCase { "-6 dB ceiling", -6.0f },
    CeilingCase { "0 dB ceiling", 0.0f }),
    [] (const auto& p) { return blockresponse::caseName (p.param.what); });

TEST (DSPLimiter, GainRecoversWithTheReleaseTime)
{
    SafetyLimiter l;
    l.render (square (2.0f, rate / 2));
    ASSERT_NEAR (l.limiter.getEnvelope(), 2.0, 1e-9);

    // After the peaks stop, the envelope falls from 2 towards the new level 0.5, losing 60 dB
    // of its excess every 2 s; the gain is 1 / envelope until the envelope drops below 1,
    // 2 s x log(3) / log(1000) = 318 ms later.
    const auto out = l.render (square (0.5f, rate));
    // The coefficient is rounded to float and widened again, as PlainLimiter::coefficient does;
    // over so many samples a different rounding would slowly add up.
    const double r = (float) std::pow ((double) 0.001f, 1.0 / (2.0 * rate));

    for (int k : { 0, 1000, 5000, 10000, 14000 })
    {
        // The exponent is k + 1 because the envelope moves before the gain is applied: sample 0
        // has already decayed by one step. At k = 14000 the envelope is about 1.048 and the output
        // about 0.477.
        const double envelope = 0.5 + 1.5 * std::pow (r, k + 1);
        EXPECT_NEAR (std::abs (out.getSample (0, k)), 0.5 / envelope, 1e-4) << k;
    }

    // The excess of 1.5 has to shrink to 0.5, a factor of 3, which takes 15267 samples. 500
    // samples earlier the envelope is still about 1.018 and the output about 0.491; 500 samples
    // later no gain is applied at all.
    const int unity = (int) (2.0 * rate * std::log (3.0) / std::log (1000.0));
    EXPECT_LT (std::abs (out.getSample (1, unity - 500)), 0.4999f);
    EXPECT_FLOAT_EQ (std::abs (out.getSample (1, unity + 500)), 0.5f);
}

TEST (DSPLimiter, PreGainIsAppliedBeforeTheCeiling)
{
    TimeInfo timeInfo;
    timeInfo.sampleRate = rate;
    // "limiter 1 pregain": 40x - 20 dB; 0.65 is +6 dB.
    MPF preGain ("limiter 1 pregain", 75, 0.65f, [] (float x) { return 40.0f * x - 20.0f; });
    DSPLimiter limiter (timeInfo, &preGain, nullptr);

    // With the gain this reaches about 0.499, well below 1, so the result shows the pre-gain
    // alone.
    auto quiet = square (0.25f, 256);
    limiter.render (quiet);
    EXPECT_NEAR (quiet.getSample (0, 0), 0.25f * std::pow (10.0f, 6.0f / 20.0f), 1e-4f);

    // The input is below 1 and exceeds it only after the gain, at about 1.496. If the ceiling came
    // first, the output would keep that height.
    auto loud = square (0.75f, 256 * 8);
    limiter.attackMs = 0.0;
    const auto out = blockresponse::renderInChunks ([&] (auto& b) { limiter.render (b); }, loud);
    EXPECT_LE (peak (out), 1.0f + 1e-6f);
}

TEST (DSPLimiter, SwitchedOffPassesTheSignalUnchanged)
{
    SafetyLimiter l;
    l.limiter.setIsOn (false);
    const auto in = square (3.0f, 1024);
    const auto out = l.render (in);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (out.getSample (0, i), in.getSample (0, i));
}

TEST (DSPLimiter, SwitchedOffAndOnAgainStartsFromAZeroEnvelope)
{
    // Both paths are needed: in the second one no block is rendered while the limiter is off, so
    // the envelope has to be cleared without the help of such a block.
    for (bool renderWhileOff : { true, false })
    {
        SafetyLimiter l;
        l.render (square (2.0f, 4096));
        ASSERT_GT (l.limiter.getEnvelope(), 1.9);

        l.limiter.setIsOn (false);
        if (renderWhileOff)
            l.render (square (0.5f, 256));
        l.limiter.setIsOn (true);

        // With the old envelope of 2 a quiet signal would come out halved for a while.
        const auto out = l.render (square (0.5f, 256));
        EXPECT_FLOAT_EQ (peak (out), 0.5f) << (renderWhileOff ? "rendered while off" : "toggled between renders");
    }
}

TEST (DSPLimiter, StayingOnKeepsTheEnvelope)
{
    SafetyLimiter l;
    l.render (square (2.0f, 4096));
    l.limiter.setIsOn (true);
    const auto out = l.render (square (0.5f, 256));
    // Switching on what is already on must not clear anything. After 256 samples of release the
    // envelope is still about 1.97, so 0.5 comes out near 0.25; a cleared envelope would give 0.5.
    EXPECT_LT (peak (out), 0.3f);
}
}

namespace
{
// The limiter's envelope and gain, one sample at a time, as plainly as they can be written
// (no pre-gain): the block must give the same bits.
struct PlainLimiter
{
    // One envelope for both channels, kept from block to block.
    double envelope = 0.0;

    // The factor that leaves 0.001 of a difference after the given time: 2000 ms is 96000 samples.
    // A time of zero gives 0, which makes the envelope jump straight to the level. The float steps
    // and their order are part of the result, since the comparison is bit for bit.
    static double coefficient (double ms)
    {
        const float product = (float) ms / 1000.0f * (float) rate;
        return product > 0.0f ? (double) (float) std::pow ((double) 0.001f, 1.0 / (double) product) : 0.0;
    }

    void render (juce::AudioBuffer<float>& b, double attackMs, double releaseMs, double ceiling)
    {
        const double attack = coefficient (attackMs), release = coefficient (releaseMs);
        float* left = b.getWritePointer (0);
        // In a mono block both pointers name the same channel, and the check before the second
        // write keeps that channel from being scaled twice.
        float* right = b.getNumChannels() > 1 ? b.getWritePointer (1) : left;
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            // A NaN that entered the envelope would stay there for every later sample, so such
            // input is replaced by silence in the buffer before it is measured.
            if (! std::isfinite (left[i])) left[i] = 0.0f;
            if (! std::isfinite (right[i])) right[i] = 0.0f;
            // The louder channel sets the gain of both, which keeps the stereo balance.
            const double m = std::max (std::abs (left[i]), std::abs (right[i]));
            const double r = m > envelope ? attack : release;
            envelope = envelope * r + (1.0 - r) * m;
            // The envelope is updated first, so with zero attack a sample of 2 is already divided
            // by 2 and lands on a ceiling of 1.
            if (envelope > ceiling)
            {
                left[i] = (float) (left[i] * (ceiling / envelope));
                if (right != left)
                    right[i] = (float) (right[i] * (ceiling / envelope));
            }
        }
    }
};
}

TEST (DSPLimiter, MatchesThePlainPerSampleArithmetic)
{
    struct Case
    {
        const char* name;
        double attackMs, releaseMs;
        float ceilingDb; // NaN: no ceiling parameter, peaks held at 1
        // The two lists repeat independently: lengths 100, 256 with channels 2, 1, 1, 2 give 100
        // stereo, 256 mono, 100 mono, 256 stereo.
        std::vector<int> blockLengths;
        std::vector<int> blockChannels; // repeating
    };
    const float none = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { "the safety limiter in host blocks", 0.0, 2000.0, none, { 256 }, { 2 } },
        { "slow attack, odd blocks", 100.0, 1000.0, none, { 1, 37, 129 }, { 2 } },
        { "a ceiling, blocks longer than a host block", 5.0, 50.0, -6.0f, { 700, 300 }, { 2 } },
        { "mono blocks between stereo ones", 0.0, 200.0, -3.0f, { 100, 256 }, { 2, 1, 1, 2 } },
    };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> signal (2, 8000);
        testsignals::fillNoise (signal, 21, 1.0f);
        for (int i = 0; i < signal.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch) // loud bursts between quieter stretches
                signal.setSample (ch, i, signal.getSample (ch, i) * ((i / 1500) % 2 == 0 ? 3.0f : 0.2f));
        // Both bad samples lie in loud stretches, and they are placed before the copy is made so
        // that both limiters meet them.
        signal.setSample (0, 450, std::numeric_limits<float>::quiet_NaN());
        signal.setSample (1, 3100, -std::numeric_limits<float>::infinity());
        juce::AudioBuffer<float> expected;
        expected.makeCopyOf (signal);

        TimeInfo timeInfo;
        timeInfo.sampleRate = rate;
        auto ceiling = std::isnan (c.ceilingDb) ? nullptr : thresholdAt (c.ceilingDb);
        DSPLimiter limiter (timeInfo, nullptr, ceiling.get());
        limiter.attackMs = c.attackMs;
        limiter.releaseMs = c.releaseMs;
        PlainLimiter plain;
        const double t = ceiling == nullptr ? 1.0 : (double) (float) std::pow (10.0, (double) ceiling->getStaticValueScaled() / 20.0);

        size_t block = 0;
        for (int pos = 0; pos < signal.getNumSamples(); ++block)
        {
            const int n = juce::jmin (c.blockLengths[block % c.blockLengths.size()], signal.getNumSamples() - pos);
            const int channels = c.blockChannels[block % c.blockChannels.size()];
            // These buffers refer to the samples in place, so rendering writes straight into
            // signal and expected. A mono block leaves the second channel as it was in both.
            juce::AudioBuffer<float> a (signal.getArrayOfWritePointers(), channels, pos, n);
            juce::AudioBuffer<float> b (expected.getArrayOfWritePointers(), channels, pos, n);
            limiter.render (a);
            plain.render (b, c.attackMs, c.releaseMs, t);
            pos += n;
        }

        // NaN is not equal to itself, so this also fails if the NaN placed in the first channel
        // survives.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < signal.getNumSamples(); ++i)
                ASSERT_EQ (signal.getSample (ch, i), expected.getSample (ch, i)) << c.name << ", channel " << ch << ", sample " << i;
    }
}
