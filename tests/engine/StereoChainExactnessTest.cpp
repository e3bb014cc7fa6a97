// The chain's recursive filters run both channels at once and several sections per pass. Here
// each is held against a plain per-channel, pass-per-section version of the same arithmetic,
// on reference signals in chunks of several lengths: the outputs must be identical to the bit.
#include <gtest/gtest.h>

#include "engine/Bandsplit.h"
#include "engine/BiquadSolver.h"
#include "engine/DCOffsetRemoval.h"
#include "engine/LR4.h"
#include "engine/SafetyHighpass.h"
#include "tests/support/TestSignals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The plain arithmetic, channel by channel, one pass over the float buffer per section.
namespace plain
{
// Kept as one value so that a single assignment clears all four delays of a channel after a bad
// sample.
struct BiquadState
{
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

struct Biquad
{
    BiquadCoefficients c;
    BiquadState state[2];

    // Runs one section over the whole block and writes the result back as float. A following
    // section therefore reads rounded samples, and a kernel that runs several sections per pass
    // has to round between them in the same way to give the same bits.
    void process (juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            auto& s = state[ch];
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const double x = data[i];
                const double y = c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2;
                // The reset covers this section and this channel. A later section gets the 0
                // written here as ordinary input and keeps its own history.
                if (! std::isfinite (y))
                {
                    s = {};
                    data[i] = 0.0f;
                    continue;
                }
                data[i] = (float) y;
                // Moves the inputs and outputs back by one, oldest first. The output is kept as
                // the unrounded double y, not as the float just stored.
                s.x2 = s.x1;
                s.x1 = x;
                s.y2 = s.y1;
                s.y1 = y;
            }
        }
    }
};

// Sections in series, each working on what the one before it left in the buffer.
struct Cascade
{
    std::vector<Biquad> sections;

    // Each set of coefficients becomes two neighbouring sections with separate states. A list of a
    // high-pass and a low-pass thus gives four passes: high, high, low, low.
    Cascade (std::initializer_list<BiquadCoefficients> each)
    {
        for (const auto& c : each)
        {
            // A Linkwitz-Riley section is the same biquad twice.
            sections.push_back ({ c, {} });
            sections.push_back ({ c, {} });
        }
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        for (auto& s : sections)
            s.process (buffer);
    }
};

// Low-pass at the low cut-off on a copy, high-pass at the high one on another, summed.
struct Outside
{
    // Two independent cascades, both fed with the unfiltered input and not with each other's
    // output.
    Cascade lower, upper;

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::AudioBuffer<float> a, b;
        // Both copies are made before any filtering, as process overwrites its buffer and the
        // second band would otherwise filter the first one's result.
        a.makeCopyOf (buffer);
        b.makeCopyOf (buffer);
        lower.process (a);
        upper.process (b);
        // The sum replaces the input and is made in float, after both bands have been rounded to
        // float.
        for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
            juce::FloatVectorOperations::add (buffer.getWritePointer (ch), a.getReadPointer (ch), b.getReadPointer (ch),
                                              buffer.getNumSamples());
    }
};

// A one-pole blocker with its state and arithmetic in float, unlike the biquads above. For a step
// to a constant 1 it gives 1, then 1 - 1 + 0.999 = 0.999, then about 0.998, and so decays towards
// 0.
struct DCBlocker
{
    float previousInput[2] = {}, previousOutput[2] = {};

    void process (juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float x = data[i];
                const float y = x - previousInput[ch] + 0.999f * previousOutput[ch];
                // A bad sample clears the channel's input and output history together with the
                // sample, so the next one is treated as the first after silence.
                if (! std::isfinite (y))
                {
                    previousInput[ch] = previousOutput[ch] = data[i] = 0.0f;
                    continue;
                }
                data[i] = y;
                previousInput[ch] = x;
                previousOutput[ch] = y;
            }
        }
    }
};
}

using Render = std::function<void (juce::AudioBuffer<float>&)>;

// A signal as a list of chunks, each with its own channel count, so that state carried across
// chunks and mono chunks between stereo ones are covered.
struct SignalCase
{
    std::string name;
    // Called once for the optimised render and once for the reference, so it must return the same
    // samples each time.
    std::function<juce::AudioBuffer<float>()> make;
    // Used in rotation until the signal ends. The list must not be empty and its lengths must be
    // above 0, or the loop in renderCase could not pick a chunk or move on.
    std::vector<int> chunkLengths;
    std::vector<int> chunkChannels; // per chunk, repeating; 2 when empty
};

// The fixed seed makes repeated calls give the same noise, which the comparison of two separate
// renders depends on.
juce::AudioBuffer<float> noise (int samples, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> b (2, samples);
    testsignals::fillNoise (b, 5, amplitude);
    return b;
}

std::vector<SignalCase> signalCases()
{
    return {
        { "noise in host blocks", [] { return noise (4096); }, { 256 }, {} },
        { "noise in odd chunks", [] { return noise (4000); }, { 1, 37, 256, 5, 129 }, {} },
        { "sine and chirp", [] {
              juce::AudioBuffer<float> b (2, 6000);
              testsignals::fillSine (b, 997.0, 48000.0, 0.8f);
              // The phase grows with the square of i, so the pitch rises from 0 to about 917 Hz at
              // 48 kHz. The product is formed in double from the left, so i * i is never computed
              // as an int.
              for (int i = 0; i < b.getNumSamples(); ++i)
                  b.setSample (1, i, (float) std::sin (1.0e-5 * i * i));
              return b;
          }, { 256 }, {} },
        { "impulse then silence", [] {
              juce::AudioBuffer<float> b (2, 5000);
              b.clear();
              // The impulses differ in place and sign, so swapped or mixed channels would show.
              // The long silence after them lets the filters' tails be compared.
              b.setSample (0, 3, 1.0f);
              b.setSample (1, 700, -1.0f);
              return b;
          }, { 256 }, {} },
        { "non-finite samples on one channel at a time", [] {
              auto b = noise (3000);
              // The left channel goes bad first, then the right one, and at sample 1500 both do at
              // once: resets of one lane and of both lanes are covered.
              b.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
              b.setSample (1, 900, std::numeric_limits<float>::infinity());
              b.setSample (0, 1500, -std::numeric_limits<float>::infinity());
              b.setSample (1, 1500, std::numeric_limits<float>::quiet_NaN());
              return b;
          }, { 256 }, {} },
        { "loud noise near the float limit", [] { return noise (2000, 1.0e37f); }, { 256 }, {} },
        { "mono chunks between stereo ones", [] { return noise (3000); }, { 100, 256 }, { 2, 1, 1, 2 } },
        { "non-finite samples in chunks longer than a host block", [] {
              auto b = noise (5000);
              // With chunks of 1500 and 3 samples, these two fall inside the first and the third
              // chunk, well past the first 256 samples of each.
              b.setSample (0, 700, std::numeric_limits<float>::infinity());
              b.setSample (1, 2900, std::numeric_limits<float>::quiet_NaN());
              return b;
          }, { 1500, 3 }, {} },
    };
}

// Renders a signal chunk by chunk; a mono chunk carries only the left channel.
juce::AudioBuffer<float> renderCase (const SignalCase& c, const Render& render)
{
    auto signal = c.make();
    int chunk = 0;
    for (int pos = 0; pos < signal.getNumSamples(); ++chunk)
    {
        // Lengths and channel counts rotate separately. Lengths of 100 and 256 with channels 2, 1,
        // 1, 2 give 100 stereo, 256 mono, 100 mono and 256 stereo samples; the last chunk is cut
        // to what is left.
        const int n = juce::jmin (c.chunkLengths[(size_t) chunk % c.chunkLengths.size()], signal.getNumSamples() - pos);
        const int channels = c.chunkChannels.empty() ? 2 : c.chunkChannels[(size_t) chunk % c.chunkChannels.size()];
        // In a mono chunk the second pointer is not used: the right channel keeps its input there,
        // and its filter state has to wait unchanged for the next stereo chunk.
        float* pointers[2] = { signal.getWritePointer (0, pos), signal.getWritePointer (1, pos) };
        juce::AudioBuffer<float> part (pointers, channels, n);
        // The chunk refers to the signal's own memory, so the render changes it in place and
        // nothing has to be copied back.
        render (part);
        pos += n;
    }
    return signal;
}

// The wide kernels where the processor has them, then the two-lane path they stand in for; a
// Render made for one pass must not carry state into the other, so each pass makes its own.
void forEachKernel (const std::function<void()>& check)
{
    for (const bool wide : { true, false })
    {
        SCOPED_TRACE (wide ? "wide kernels" : "two-lane path");
        stereobiquad::allowWideKernels (wide);
        check();
    }
    // The setting outlives the test, so it is put back for whatever runs next.
    stereobiquad::allowWideKernels (true);
}

// Renders the whole signal through one side and then through the other, so each callable must own
// its state and start fresh.
void expectIdentical (const SignalCase& c, const Render& optimised, const Render& reference)
{
    const auto a = renderCase (c, optimised);
    const auto b = renderCase (c, reference);
    // Counts all differing samples but prints the first three. The counter stands after the && and
    // so moves only when the bits differ.
    int differing = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp (a.getReadPointer (ch) + i, b.getReadPointer (ch) + i, sizeof (float)) != 0 && differing++ < 3)
                ADD_FAILURE() << c.name << ": channel " << ch << " sample " << i << ": " << a.getSample (ch, i)
                              << " instead of " << b.getSample (ch, i);
    EXPECT_EQ (differing, 0) << c.name;
}

// Used both for solving the reference coefficients and, as an int, for the TimeInfo given to the
// filters; the two must agree for the bits to match.
constexpr double rate = 48000.0;

TEST (StereoChainExactness, ABiquadOfEveryKindMatchesThePerChannelArithmetic)
{
    forEachKernel ([&]
    {
        for (auto type : { BiquadType::LowPass, BiquadType::HighPass, BiquadType::BandPass, BiquadType::Notch })
            for (const auto& c : signalCases())
            {
                const auto coefficients = BiquadSolver::solve (type, rate, 1200.0, 3.0);
                // Built anew for each signal, since state left from the one before would differ
                // from that of the fresh reference.
                BiquadDF1 filter;
                filter.setCoefficients (coefficients);
                plain::Biquad reference { coefficients, {} };
                expectIdentical (c, [&] (auto& b) { filter.process (b); }, [&] (auto& b) { reference.process (b); });
            }
    });
}

TEST (StereoChainExactness, ALinkwitzRileySectionMatchesTwoPasses)
{
    forEachKernel ([&]
    {
        // One section of each kind, with the low-pass at 300 Hz and the high-pass at 25 Hz.
        for (auto [type, hz] : { std::pair { BiquadType::LowPass, 300.0 }, std::pair { BiquadType::HighPass, 25.0 } })
            for (const auto& c : signalCases())
            {
                LR4 section;
                section.configure (type, rate, hz);
                // The single set of coefficients expands to two passes, which is what the one call
                // to the section has to reproduce.
                plain::Cascade reference { BiquadSolver::solve (type, rate, hz, LR4::butterworthQ) };
                expectIdentical (c, [&] (auto& b) { section.process (b); }, [&] (auto& b) { reference.process (b); });
            }
    });
}

TEST (StereoChainExactness, TheSafetyHighPassMatchesItsTwoPasses)
{
    forEachKernel ([&]
    {
        for (const auto& c : signalCases())
        {
            TimeInfo timeInfo;
            // Set before the filter is built from it, so the rate is already right if the filter
            // reads it on construction.
            timeInfo.sampleRate = (int) rate;
            SafetyHighpass filter (timeInfo);
            // The cut-off of 25 Hz is written out here, so the test also pins the filter to that
            // frequency.
            plain::Cascade reference { BiquadSolver::solve (BiquadType::HighPass, rate, 25.0, LR4::butterworthQ) };
            expectIdentical (c, [&] (auto& b) { filter.render (b); }, [&] (auto& b) { reference.process (b); });
        }
    });
}

// The cut-off mapping of the band-split parameters: 20 x 1000^x Hz.
float cutoffHz (float x) { return 20.0f * std::pow (1000.0f, x); }

TEST (StereoChainExactness, BothBandSplitsMatchTheirPassesAndCopies)
{
    forEachKernel ([&]
    {
        // The defaults (20 Hz and 20 kHz), a usual band and a narrow one.
        for (auto [lowNormalised, highNormalised] : { std::pair { 0.0f, 1.0f }, std::pair { 0.35f, 0.8f }, std::pair { 0.5f, 0.52f } })
            for (const auto& c : signalCases())
            {
                TimeInfo timeInfo;
                timeInfo.sampleRate = (int) rate;
                MPF low ("Bandsplit Low Cutoff", 36, lowNormalised, cutoffHz), high ("Bandsplit High Cutoff", 37, highNormalised, cutoffHz);
                const double top = BiquadSolver::maxFrequencyRatio * rate;
                // The reference needs its cut-offs in Hz and within the solver's range. A
                // normalised 0.35 maps to about 224 Hz and 0.8 to about 5024 Hz.
                const double f1 = std::clamp ((double) low.getStaticValueScaled(), BiquadSolver::minFrequency, top);
                double f2 = std::clamp ((double) high.getStaticValueScaled(), BiquadSolver::minFrequency, top);
                // A band that is too narrow is widened upwards: f1 stays and f2 moves, though not
                // beyond the top. The narrow case has its cut-offs at about 632 and 726 Hz, some
                // 94 Hz apart before this step.
                if (f2 - f1 < Bandsplit::minimumBandwidth)
                    f2 = std::min (f1 + Bandsplit::minimumBandwidth, top);
                const auto solve = [] (BiquadType t, double hz) { return BiquadSolver::solve (t, rate, hz, LR4::butterworthQ); };

                Bandsplit inside (timeInfo, low, high, BandsplitTarget::Inside);
                // High-pass first, then low-pass. The other order would have nearly the same
                // response but not the same bits, because of the rounding between the passes.
                plain::Cascade insideReference { solve (BiquadType::HighPass, f1), solve (BiquadType::LowPass, f2) };
                expectIdentical (c, [&] (auto& b) { inside.render (b); }, [&] (auto& b) { insideReference.process (b); });

                Bandsplit outside (timeInfo, low, high, BandsplitTarget::Outside);
                plain::Outside outsideReference { { solve (BiquadType::LowPass, f1) }, { solve (BiquadType::HighPass, f2) } };
                expectIdentical (c, [&] (auto& b) { outside.render (b); }, [&] (auto& b) { outsideReference.process (b); });
            }
    });
}

// The dry Outside band takes the wet one's output when its sections and input are the wet
// one's to the bit. Whatever the wet one was given, the dry one's output stays that of its own
// passes and copies.
TEST (StereoChainExactness, AnOutsideSplitTakingAnothersOutputMatchesItsOwnPassesAndCopies)
{
    forEachKernel ([&]
    {
        // Describes how the leader's settings, input or history may depart from the follower's.
        // The follower's own cut-offs stay at 0.35 and 0.8 in all cases.
        struct LeaderCase
        {
            const char* name;
            // In the second case only the low cut-off moves, from about 224 to 240 Hz, so the
            // upper sections still agree while the lower ones do not.
            float lowNormalised, highNormalised; // the leader's cut-offs
            bool otherInput;
            int resetEvery, skipEvery; // chunks; 0: never
        };
        const LeaderCase leaderCases[] = {
            { "the same input and cut-offs", 0.35f, 0.8f, false, 0, 0 },
            { "other cut-offs", 0.36f, 0.8f, false, 0, 0 },
            { "another input", 0.35f, 0.8f, true, 0, 0 },
            { "a leader reset every third chunk", 0.35f, 0.8f, false, 3, 0 },
            { "a leader that skips every other chunk", 0.35f, 0.8f, false, 0, 2 },
        };

        for (const auto& leaderCase : leaderCases)
            for (const auto& c : signalCases())
            {
                TimeInfo timeInfo;
                timeInfo.sampleRate = (int) rate;
                MPF low ("Bandsplit Low Cutoff", 36, 0.35f, cutoffHz), high ("Bandsplit High Cutoff", 37, 0.8f, cutoffHz);
                MPF leaderLow ("Bandsplit Low Cutoff", 36, leaderCase.lowNormalised, cutoffHz);
                MPF leaderHigh ("Bandsplit High Cutoff", 37, leaderCase.highNormalised, cutoffHz);
                // Takes the cut-offs as they are, without the clamping and widening of the test
                // above. Values near the ends of the range or close together would need those
                // steps here as well.
                const auto solve = [] (BiquadType t, MPF& m) { return BiquadSolver::solve (t, rate, m.getStaticValueScaled(), LR4::butterworthQ); };

                Bandsplit leader (timeInfo, leaderLow, leaderHigh, BandsplitTarget::Outside);
                Bandsplit follower (timeInfo, low, high, BandsplitTarget::Outside);
                // Linked before the first chunk, so the follower may take the leader's output from
                // the start.
                follower.takeOutputFrom (leader);
                plain::Outside reference { { solve (BiquadType::LowPass, low) }, { solve (BiquadType::HighPass, high) } };

                int chunk = 0;
                juce::AudioBuffer<float> other (2, 256);
                const auto optimised = [&] (juce::AudioBuffer<float>& b)
                {
                    // Counts from 1: a reset every third chunk comes at 3, 6 and 9, and a leader
                    // that skips every other chunk renders 1, 3 and 5.
                    ++chunk;
                    if (leaderCase.resetEvery > 0 && chunk % leaderCase.resetEvery == 0)
                        leader.reset();
                    if (leaderCase.skipEvery == 0 || chunk % leaderCase.skipEvery != 0)
                    {
                        // The leader works on a copy because render overwrites its buffer, and the
                        // follower must still find the unfiltered input in b.
                        juce::AudioBuffer<float> copy;
                        copy.makeCopyOf (b);
                        // The seed changes with the chunk, so the leader's input differs from one
                        // chunk to the next.
                        if (leaderCase.otherInput)
                            testsignals::fillNoise (copy, (uint32_t) chunk + 100);
                        leader.render (copy);
                    }
                    // Runs after the leader has had its turn with the chunk, and also when the
                    // leader skipped it.
                    follower.render (b);
                };
                SCOPED_TRACE (leaderCase.name);
                // The reference knows nothing of the leader, so any output wrongly taken over from
                // it shows as a difference.
                expectIdentical (c, optimised, [&] (auto& b) { reference.process (b); });
            }
    });
}

// Goes through the signals once, without switching kernels. The blocker and its reference are new
// for each signal, so both start with no history.
TEST (StereoChainExactness, TheDCBlockerMatchesThePerChannelArithmetic)
{
    for (const auto& c : signalCases())
    {
        DCOffsetRemoval blocker;
        plain::DCBlocker reference;
        expectIdentical (c, [&] (auto& b) { blocker.render (b); }, [&] (auto& b) { reference.process (b); });
    }
}
}
