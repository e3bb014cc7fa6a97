#include <gtest/gtest.h>

#include "engine/Rendered_AmpProcess.h"
#include "engine/Rendered_PanProcess.h"
#include "engine/TDReadProcess.h"
#include "tests/engine/GrainRig.h"

#include <cmath>

namespace
{
juce::AudioBuffer<float> constant (float left, float right, int n = 64)
{
    juce::AudioBuffer<float> b (2, n);
    juce::FloatVectorOperations::fill (b.getWritePointer (0), left, n);
    juce::FloatVectorOperations::fill (b.getWritePointer (1), right, n);
    return b;
}

// A grain whose window holds the given phases.
Rendered_Grain grainAt (std::initializer_list<float> phases, float length = 1000.0f)
{
    Rendered_Grain g;
    g.length = length;
    std::copy (phases.begin(), phases.end(), g.phases.begin());
    return g;
}

// The read process of a rig whose history holds ten thousand samples of noise.
struct ReadRig : GrainRig
{
    TDReadProcess& read = static_cast<TDReadProcess&> (*engine.grain.audioProcesses.front());
    Rendered_Grain grain;

    ReadRig()
    {
        setNeutral();
        juce::AudioBuffer<float> chunk (2, 256);
        for (int i = 0; i < 40; ++i)
        {
            testsignals::fillNoise (chunk, (uint32_t) i + 1);
            history.feed (chunk, 0.5f);
        }
        grain.exactOffset = 19.5;
        grain.startInChunk = 20;
        grain.length = 400.0f;
    }

    // Where a grain at the input's speed with no delay starts.
    double now() const { return history.getLiveBufferStartIndex() + 20.0 - CircularBuffer::readOffset; }

    Rendered_TDReadProcess& freeze() { return *static_cast<Rendered_TDReadProcess*> (read.freeze (&grain, *engine.phasors[0])); }
};
}

// --- Pan ----------------------------------------------------------------------------------

TEST (PanProcess, IsConstantPowerFromLeftToRight)
{
    for (const auto& [pan, left, right] : { std::tuple { 0.0, 1.0f, 0.0f }, std::tuple { 0.5, 0.70710678f, 0.70710678f },
                                            std::tuple { 1.0, 0.0f, 1.0f } })
    {
        Rendered_PanProcess p;
        p.pan = pan;
        auto window = constant (1.0f, 1.0f);
        p.process (window);
        EXPECT_NEAR (window.getSample (0, 10), left, 1e-6f) << pan;
        EXPECT_NEAR (window.getSample (1, 10), right, 1e-6f) << pan;
    }
}

// A pooled snapshot serves grain after grain: every chunk must be panned by the pan it has now,
// each sample the product the plain arithmetic gives.
TEST (PanProcess, ASnapshotFollowsEachNewPanItIsGiven)
{
    Rendered_PanProcess p;
    for (const double pan : { 0.25, 0.25, 0.8, 0.0, 1.0, 0.25 })
    {
        p.pan = pan;
        juce::AudioBuffer<float> window (2, 37);
        testsignals::fillNoise (window, 5u);
        const juce::AudioBuffer<float> source (window);
        p.process (window);

        const float angle = (float) pan * 1.5707963705062866f;
        for (int i = 0; i < window.getNumSamples(); ++i)
        {
            ASSERT_EQ (window.getSample (0, i), source.getSample (0, i) * std::cos (angle)) << pan << " at " << i;
            ASSERT_EQ (window.getSample (1, i), source.getSample (1, i) * std::sin (angle)) << pan << " at " << i;
        }
    }
}

// --- Amplitude ----------------------------------------------------------------------------

TEST (AmpProcess, SpansSixtyDecibelsAtTheWindowPeak)
{
    for (const auto& [amp, gain] : { std::pair { 1.0, 1.0f }, std::pair { 0.5, 0.031622777f }, std::pair { 0.0, 0.001f } })
    {
        auto g = grainAt ({ 0.5f });
        Rendered_AmpProcess a;
        a.grain = &g;
        a.amp = amp;
        auto window = constant (1.0f, -1.0f, 1);
        a.process (window);
        EXPECT_NEAR (window.getSample (0, 0), gain, gain * 1e-5f) << amp;
        EXPECT_NEAR (window.getSample (1, 0), -gain, gain * 1e-5f) << amp;
    }
}

TEST (AmpProcess, AppliesAHannWindowOverTheGrainsPhase)
{
    Rendered_Grain g;
    g.length = 300.0f;
    for (int i = 0; i < 256; ++i)
        g.phases[(size_t) i] = (float) ((i + 17.25) / 300.0);

    Rendered_AmpProcess a;
    a.grain = &g;
    auto window = constant (1.0f, 1.0f, 256);
    a.process (window);

    for (int i = 0; i < 256; ++i)
    {
        const double w = 0.5 + 0.5 * std::cos ((g.phases[(size_t) i] - 0.5) * 6.2831854820251465);
        ASSERT_NEAR (window.getSample (0, i), w, 1e-6) << i;
        ASSERT_NEAR (window.getSample (1, i), w, 1e-6) << i;
    }
}

TEST (AmpProcess, WindowsASourceOnTheRightAlone)
{
    auto g = grainAt ({ 0.0f, 0.0f });
    Rendered_AmpProcess a;
    a.grain = &g;
    auto window = constant (0.0f, 0.8f, 2);
    a.process (window);
    EXPECT_NEAR (window.getSample (1, 0), 0.0f, 1e-6f); // phase 0: the window's edge
    EXPECT_EQ (window.getSample (0, 0), 0.0f);
}

namespace
{
// The window as it was first computed, sample by sample in four interleaved rotations: the
// arithmetic every faster path of the amplitude step must give to the bit.
void referenceWindow (float* left, float* right, int n, const Rendered_Grain& g, double amp)
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
    if (peak <= 1e-20f)
        return;

    const auto level = (float) std::pow (10.0, (60.0 * amp - 60.0) / 20.0);
    constexpr double twoPi = 6.2831854820251465;
    const double delta = twoPi / (double) g.length;
    const double theta = ((double) g.phases[0] - 0.5) * twoPi;
    const double stepCos = std::cos (4 * delta), stepSin = std::sin (4 * delta);
    double c[4], s[4];
    for (int l = 0; l < 4; ++l)
    {
        c[l] = std::cos (theta + l * delta);
        s[l] = std::sin (theta + l * delta);
    }
    for (int i = 0; i < n; i += 4)
        for (int l = 0; l < 4; ++l)
        {
            if (i + l < n)
            {
                const float w = (float) (0.5 + 0.5 * c[l]) * level;
                left[i + l] *= w;
                right[i + l] *= w;
            }
            const double nextC = c[l] * stepCos - s[l] * stepSin;
            s[l] = s[l] * stepCos + c[l] * stepSin;
            c[l] = nextC;
        }
}

struct WindowCase
{
    float length;
    double firstPhase;
    int n;
    double amp;
    float leftLevel, rightLevel; // of the noise in the window
};

void expectSameBits (const float* a, const float* b, int n, const std::string& what)
{
    for (int i = 0; i < n; ++i)
        ASSERT_EQ (a[i], b[i]) << what << " at " << i;
}
}

TEST (AmpProcess, WindowsAndAddsExactlyAsTheSampleBySampleArithmetic)
{
    const WindowCase cases[] {
        { 300.0f, 17.25 / 300.0, 256, 1.0, 0.5f, 0.5f },
        { 40.5f, 0.0, 41, 0.73, 1.0f, 0.25f },        // a short grain, odd length
        { 1.0e5f, 0.4999, 255, 0.5, 0.5f, 0.5f },     // a long grain near its peak
        { 1000.0f, 0.9, 3, 0.0, 0.5f, 0.5f },         // fewer samples than one rotation step
        { 777.7f, 0.123, 130, 0.2, 0.0f, 0.8f },      // the right channel alone
        { 512.0f, 0.25, 128, 0.9, 1.0e-21f, 0.0f },   // below the silence line: left as it is
    };

    for (const auto& c : cases)
    {
        const std::string name = "length " + std::to_string (c.length) + ", n " + std::to_string (c.n);
        Rendered_Grain g;
        g.length = c.length;
        for (int i = 0; i < c.n; ++i)
            g.phases[(size_t) i] = (float) (c.firstPhase + i / (double) c.length);

        juce::AudioBuffer<float> source (2, c.n);
        testsignals::fillNoise (source, 7u);
        source.applyGain (0, 0, c.n, c.leftLevel * 2.0f);
        source.applyGain (1, 0, c.n, c.rightLevel * 2.0f);

        juce::AudioBuffer<float> expected (source);
        referenceWindow (expected.getWritePointer (0), expected.getWritePointer (1), c.n, g, c.amp);

        Rendered_AmpProcess a;
        a.grain = &g;
        a.amp = c.amp;
        for (int pass = 0; pass < 2; ++pass) // the second grain reuses the level and step the first kept
        {
            a.startGrain();
            juce::AudioBuffer<float> windowed (source);
            a.process (windowed);
            expectSameBits (windowed.getReadPointer (0), expected.getReadPointer (0), c.n, name + " left");
            expectSameBits (windowed.getReadPointer (1), expected.getReadPointer (1), c.n, name + " right");
        }

        // Added into a running sum at a gain: each sample rounded as the windowing, the gain and
        // the addition were, one after the other.
        const float gain = 0.37f;
        juce::AudioBuffer<float> sum (2, c.n), expectedSum (2, c.n);
        testsignals::fillNoise (sum, 11u);
        expectedSum.makeCopyOf (sum);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.n; ++i)
                expectedSum.getWritePointer (ch)[i] += expected.getSample (ch, i) * gain;

        juce::AudioBuffer<float> window (source);
        a.startGrain();
        a.addWindowedTo (window, gain, sum.getWritePointer (0), sum.getWritePointer (1));
        expectSameBits (sum.getReadPointer (0), expectedSum.getReadPointer (0), c.n, name + " sum left");
        expectSameBits (sum.getReadPointer (1), expectedSum.getReadPointer (1), c.n, name + " sum right");
        expectSameBits (window.getReadPointer (0), source.getReadPointer (0), c.n, name + " window kept");
    }
}

// A grain's window is the same to the bit however its life is cut into chunks: with feedback, a
// rounding that depends on where the host's blocks begin grows into a different sound.
TEST (AmpProcess, WindowIsTheSameWhereverTheChunksBegin)
{
    constexpr int total = 1000;
    const struct { const char* name; std::vector<int> chunks; bool fused; } cases[] {
        { "chunks of 1", { 1 }, false },
        { "chunks of 17", { 17 }, false },
        { "chunks of 3, 5, 250 and 7", { 3, 5, 250, 7 }, false },
        { "chunks of 17, added into a sum", { 17 }, true },
        { "chunks of 2, 1, 6, added into a sum", { 2, 1, 6 }, true },
    };

    Rendered_Grain g;
    g.length = 1000.0f;
    juce::AudioBuffer<float> source (2, total);
    testsignals::fillNoise (source, 5u);
    // A silent stretch: the window moves on over it all the same.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::clear (source.getWritePointer (ch) + 300, 40);

    // The window over [from, from + n) of the grain: its phases are those of that stretch.
    const auto render = [&g, &source] (Rendered_AmpProcess& a, int from, int n, bool fused, juce::AudioBuffer<float>& out)
    {
        for (int i = 0; i < n; ++i)
            g.phases[(size_t) i] = (float) ((from + i) / (double) g.length);
        juce::AudioBuffer<float> window (2, n);
        for (int ch = 0; ch < 2; ++ch)
            window.copyFrom (ch, 0, source, ch, from, n);
        if (fused)
        {
            a.addWindowedTo (window, 1.0f, out.getWritePointer (0) + from, out.getWritePointer (1) + from);
            return;
        }
        a.process (window);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, from, window, ch, 0, n);
    };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> whole (2, total), cut (2, total);
        whole.clear();
        cut.clear();

        Rendered_AmpProcess a;
        a.grain = &g;
        a.amp = 0.8;
        for (int from = 0; from < total; from += Rendered_Grain::maxChunk)
            render (a, from, std::min (Rendered_Grain::maxChunk, total - from), c.fused, whole);

        Rendered_AmpProcess b;
        b.grain = &g;
        b.amp = 0.8;
        for (int from = 0, k = 0; from < total; ++k)
        {
            const int n = std::min (c.chunks[(size_t) k % c.chunks.size()], total - from);
            render (b, from, n, c.fused, cut);
            from += n;
        }

        expectSameBits (cut.getReadPointer (0), whole.getReadPointer (0), total, std::string (c.name) + " left");
        expectSameBits (cut.getReadPointer (1), whole.getReadPointer (1), total, std::string (c.name) + " right");
    }
}

// --- Read ---------------------------------------------------------------------------------

TEST (TDReadProcess, AGrainWithNoDelayStartsFiveSamplesBehindItsInputSample)
{
    ReadRig rig;
    auto& r = rig.freeze();
    EXPECT_DOUBLE_EQ (r.readPosition, rig.now());
    EXPECT_FALSE (r.reverse);
    EXPECT_EQ (r.grain, &rig.grain);
}

TEST (TDReadProcess, DelayBeatsMoveTheStartBackAndScatterOnlyFurther)
{
    ReadRig rig;
    rig.set (rig.parameters.positionDelayBeatsRange, 0.4f); // 2 beats
    rig.set (rig.parameters.positionDelayBeats, 0.25f);      // half a beat: 11025 samples at 120 BPM
    // The start wraps below index 0 to the end of the history.
    EXPECT_NEAR (rig.freeze().readPosition, rig.history.wrapPosition (rig.now() - 11025.0), 1e-6);

    rig.set (rig.parameters.positionRandomMs, 0.5f); // 64 ms
    for (int i = 0; i < 50; ++i)
    {
        const double behind = rig.history.wrapPosition (rig.now() - rig.freeze().readPosition);
        EXPECT_GE (behind, 11025.0 - 1e-6);
        EXPECT_LE (behind, 11025.0 + 64.0 * 44.1 + 1e-6);
    }
}

TEST (TDReadProcess, ADelayLongerThanTheHistoryIsHeldWhereTheReadStaysWritten)
{
    ReadRig rig;
    rig.timeInfo.bpm = 30.0;
    rig.set (rig.parameters.positionDelayBeatsRange, 1.0f); // 16 beats: 32 s at 30 BPM
    rig.set (rig.parameters.positionDelayBeats, 1.0f);
    rig.set (rig.parameters.positionRandomMs, 1.0f);
    rig.setPitchOctaves (-2.0); // a slow grain falls back further while it plays

    const double behind = rig.history.wrapPosition (rig.now() - rig.freeze().readPosition);
    const double fallBack = (1.0 - 0.25) * rig.grain.length;
    EXPECT_LE (behind + fallBack, rig.history.getMaximumReadDelay() + 1.0);
    EXPECT_GT (behind, 0.5 * rig.history.getLength());
}

struct FastReadCase
{
    double octaves, rate;
    float reverseOnPitchUp;
    bool reversed;
    double movedBack; // in grain lengths
};

class TDReadFast : public ::testing::TestWithParam<FastReadCase> {};

TEST_P (TDReadFast, AFastGrainIsMovedBackOrReversedSoItNeverPassesTheInput)
{
    const auto c = GetParam();
    ReadRig rig;
    rig.setPitchOctaves (c.octaves);
    rig.setReadRate (c.rate);
    rig.set (rig.parameters.reverseHighPitchGrains, c.reverseOnPitchUp);

    auto& r = rig.freeze();
    const double speed = std::exp2 (c.octaves) * c.rate;
    const double start = rig.now() + (speed - 1.0) * 0.5; // the half sample before the first one
    EXPECT_EQ (r.reverse, c.reversed);
    EXPECT_NEAR (start - r.readPosition, c.movedBack * rig.grain.length, 1e-3);
}

INSTANTIATE_TEST_SUITE_P (Cases, TDReadFast, ::testing::Values (
    FastReadCase { 1.0, 1.0, 0.0f, false, 1.0 },   // speed 2: back by one grain length
    FastReadCase { 1.0, 1.0, 1.0f, true, 0.0 },    // reversed instead
    FastReadCase { 0.4, 2.0, 1.0f, false, 0.0 },   // fast but pitched up too little to reverse
    FastReadCase { 0.0, 1.0, 0.0f, false, 0.0 })); // the input's speed never overtakes

TEST (TDReadProcess, AlwaysReverseAndNegativeRatesReadBackwards)
{
    ReadRig rig;
    rig.set (rig.parameters.alwaysReverseGrains, 1.0f);
    EXPECT_TRUE (rig.freeze().reverse);

    rig.set (rig.parameters.alwaysReverseGrains, 0.0f);
    rig.setReadRate (-1.0);
    auto& r = rig.freeze();
    EXPECT_FALSE (r.reverse);
    const double before = r.readPosition;
    for (int i = 0; i < 64; ++i)
        rig.grain.phases[(size_t) i] = (float) i / 400.0f;
    juce::AudioBuffer<float> window (2, 64);
    r.process (window);
    EXPECT_NEAR (r.readPosition, before - 64.0, 1e-9);
}

TEST (TDReadProcess, ARateOfZeroFreezesTheReadHead)
{
    ReadRig rig;
    rig.setReadRate (0.0);
    auto& r = rig.freeze();
    for (int i = 0; i < 64; ++i)
        rig.grain.phases[(size_t) i] = (float) i / 400.0f;
    juce::AudioBuffer<float> window (2, 64);
    r.process (window);
    for (int i = 1; i < 64; ++i)
        ASSERT_EQ (window.getSample (0, i), window.getSample (0, 0));
    EXPECT_NE (window.getSample (0, 0), 0.0f);
}

TEST (TDReadProcess, ListsItsEditableParameters)
{
    ReadRig rig;
    const auto& p = rig.parameters;
    EXPECT_EQ (rig.read.getAllMPFs(), (std::vector<MPF*> { p.pitch, p.positionDelayBeats, p.positionRandomMs, p.autocorrelate }));
}

TEST (TDReadProcess, AStartMovedBelowTheRingsBeginningReadsFromItsEnd)
{
    // Just after the history's first chunk, the overshoot correction of a fast grain takes its
    // start below index 0: it must read the end of the ring, as the wrapped position does.
    GrainRig rig;
    rig.setNeutral();
    juce::AudioBuffer<float> chunk (2, 256);
    for (int i = 0; i < 3447; ++i) // a lap and 432 samples: the last chunk starts at 176
    {
        testsignals::fillNoise (chunk, (uint32_t) i + 1);
        rig.history.feed (chunk, 0.5f);
    }
    ASSERT_EQ (rig.history.getLiveBufferStartIndex(), 3446 * 256 - 882000);

    auto& read = static_cast<TDReadProcess&> (*rig.engine.grain.audioProcesses.front());
    Rendered_Grain grain;
    grain.exactOffset = 0.0;
    grain.startInChunk = 0;
    grain.length = 1000.0f;
    rig.setPitchOctaves (1.0);
    auto& r = *static_cast<Rendered_TDReadProcess*> (read.freeze (&grain, *rig.engine.phasors[0]));
    ASSERT_LT (r.readPosition, 0.0);

    for (int i = 0; i < 64; ++i)
        grain.phases[(size_t) i] = (float) i / 1000.0f;
    const double wrapped = r.readPosition + rig.history.getLength();
    juce::AudioBuffer<float> window (2, 64), expected (2, 64);
    r.process (window);
    rig.history.readSinc (expected, wrapped, 1.0, 1.0, false, 0.0);

    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (window.getSample (0, i), expected.getSample (0, i)) << i;
    EXPECT_GT (window.getMagnitude (0, 64), 0.0f);
}
