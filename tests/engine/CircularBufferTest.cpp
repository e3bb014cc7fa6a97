/*
 * Exercises a circular audio history: writing input and delayed feedback into its rings, reading
 * it back through a sinc kernel at varying speeds, and choosing grain positions by correlation.
 * Small fixtures build a prepared buffer, feed it known noise, sines or silence, and then check
 * either the stored samples or what a read returns. The reader is measured against closed-form
 * sines and against a plain reference reader written out here, to the last bit or within a
 * rounding bound. Order matters throughout: the buffer is prepared before it is fed, a chunk is
 * fed before its feedback is written, and feedback reaches the live ring only when later input
 * passes over its place.
 */
#include <gtest/gtest.h>

#include "engine/CircularBuffer.h"
#include "tests/engine/BlockResponse.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iomanip>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr float nanF = std::numeric_limits<float>::quiet_NaN();
constexpr float infF = std::numeric_limits<float>::infinity();

// Equal-power gain for one channel: balance 0 to 1 sweeps a quarter circle, cosine for the left
// and sine for the right. At 0.5 both are about 0.7071, which is the factor that most expected
// values here carry.
float balanceGain (float balance, bool right)
{
    return right ? std::sin (balance * 1.570796327f) : std::cos (balance * 1.570796327f);
}

// A history as the processor builds it, with the history limiter's parameters at their
// defaults (0 dB pre-gain, 0 dB threshold).
struct History
{
    // These three stand ahead of buffer because members are initialised in declaration order and
    // the buffer's initialiser names them. Moving buffer up would hand it objects that are not yet
    // constructed.
    TimeInfo timeInfo;
    // The default values land on 0 dB through the mappings: 40 * 0.5 - 20 = 0 here, and 20 * 1 -
    // 20 = 0 for the threshold below.
    MPF preGain { "limiter 1 pregain", 75, 0.5f, [] (float x) { return 40.0f * x - 20.0f; } };
    MPF threshold { "limiter 1 thres", 76, 1.0f, [] (float x) { return 20.0f * x - 20.0f; } };
    CircularBuffer buffer { timeInfo, preGain, threshold };

    explicit History (int rate = 44100)
    {
        timeInfo.sampleRate = rate;
        buffer.prepare (rate);
    }

    // Feeds a signal in processor-sized chunks.
    void feed (const juce::AudioBuffer<float>& signal, float balance = 0.5f)
    {
        blockresponse::renderInChunks ([&] (auto& chunk) { buffer.feed (chunk, balance); }, signal);
    }

    // Advances the write position by exactly the given count, which also lets pending feedback
    // arrive. The last chunk is cut short: 1256 samples go in as four chunks of 256 and one of
    // 232.
    void feedSilence (int samples)
    {
        juce::AudioBuffer<float> silence (2, 256);
        silence.clear();
        for (int done = 0; done < samples; done += 256)
        {
            // A view onto the silent block's memory, not a copy, so a shorter last chunk needs no
            // allocation.
            juce::AudioBuffer<float> part (silence.getArrayOfWritePointers(), 2, std::min (256, samples - done));
            buffer.feed (part, 0.5f);
        }
    }

    // Reads the stored sample at any index, counted in laps if need be. The double remainder
    // handles negatives, since C++ keeps the sign: with a length of 882000, -1 % l is -1, adding l
    // gives 881999. The index is 64 bits wide so that a start plus a full lap cannot overflow.
    float live (int channel, int64_t index) const
    {
        const int64_t l = buffer.getLength();
        return buffer.getLiveBuffer().getSample (channel, (int) (((index % l) + l) % l));
    }

    // The speed comes before the pitch here, while readSinc takes the pitch before the speed; keep
    // the two orders apart when adding arguments. The new position goes out through after when the
    // caller passes a pointer.
    juce::AudioBuffer<float> read (double position, int n, double readRate = 1.0, double pitchStart = 0.0,
                                   double pitchSlope = 0.0, bool reverse = false, double* after = nullptr)
    {
        // JUCE leaves a new buffer's samples undefined, so whatever the tests see in it must have
        // been written or cleared by readSinc.
        juce::AudioBuffer<float> out (2, n);
        const double end = buffer.readSinc (out, position, pitchStart, readRate, reverse, pitchSlope);
        if (after != nullptr)
            *after = end;
        return out;
    }
};

juce::AudioBuffer<float> noise (int samples, uint32_t seed)
{
    juce::AudioBuffer<float> b (2, samples);
    testsignals::fillNoise (b, seed);
    return b;
}

// --- Reading -------------------------------------------------------------------------------

TEST (CircularBufferRead, FeedThenReadAtIntegerPositionsGivesTheInputBack)
{
    History h;
    const auto input = noise (4096, 1);
    h.feed (input);

    const auto out = h.read (1000.0, 256);
    // The balance gain is applied when the input is stored, so a read returns the input times this
    // factor. At whole positions and unit speed the neighbouring taps must contribute nothing, or
    // the noise around each sample would leak in.
    const float g = balanceGain (0.5f, false);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR (out.getSample (ch, i), input.getSample (ch, 1000 + i) * g, 1e-6f) << ch << " " << i;
}

struct SineCase
{
    // The fraction is added to a whole start position and sets how far between two samples the
    // read begins. The error bound is absolute, for a sine of amplitude 0.5.
    double frequency, fraction, readRate;
    float maxError;
};

// googletest finds PrintTo by argument-dependent lookup, so it has to live in the same namespace
// as the type. Without it a failing case would be shown as raw bytes.
void PrintTo (const SineCase& c, std::ostream* os) { *os << c.frequency << " Hz at +" << c.fraction << ", rate " << c.readRate; }

class CircularBufferSincReader : public ::testing::TestWithParam<SineCase> {};

TEST_P (CircularBufferSincReader, ReproducesABandLimitedSineBetweenSamples)
{
    const auto& c = GetParam();
    const double rate = 44100.0;
    History h;
    juce::AudioBuffer<float> sine (2, 20000);
    testsignals::fillSine (sine, c.frequency, rate, 0.5f);
    h.feed (sine, 0.0f); // left at unit gain

    const double start = 5000.0 + c.fraction;
    const auto out = h.read (start, 256, c.readRate);
    float worst = 0.0f;
    for (int i = 0; i < 256; ++i)
    {
        // The expected value is the sine evaluated at the true fractional time, so no
        // interpolation enters the reference. With fraction 0.3 and rate 0.5, sample 2 lies at
        // 5000.3 + 1.0 = 5001.3.
        const double t = start + i * c.readRate;
        worst = std::max (worst, std::abs (out.getSample (0, i) - (float) (0.5 * std::sin (twoPi * c.frequency * t / rate))));
    }
    EXPECT_LT (worst, c.maxError);
}

// Largest error for an amplitude of 0.5. At full speed the 8-tap kernel is within about
// -70 dB up to 3 kHz; a slower read narrows the kernel with the speed, which costs accuracy.
INSTANTIATE_TEST_SUITE_P (Cases, CircularBufferSincReader, ::testing::Values (
    SineCase { 441.0, 0.25, 1.0, 2e-5f },
    SineCase { 441.0, 0.5, 1.0, 2e-5f },
    SineCase { 1000.0, 0.73, 1.0, 5e-5f },
    SineCase { 3000.0, 0.5, 1.0, 5e-4f },
    SineCase { 441.0, 0.1, 0.75, 1e-4f },
    SineCase { 1000.0, 0.3, 0.5, 4e-3f }),
    [] (const auto& p) { return blockresponse::caseName (std::to_string ((int) p.param.frequency) + "Hz" + std::to_string ((int) (p.param.fraction * 100))
                                                         + "Rate" + std::to_string ((int) (p.param.readRate * 100))); });

TEST (CircularBufferRead, ReadsAcrossTheEndOfTheRing)
{
    History h;
    const int length = h.buffer.getLength();
    // The last 100 samples overwrite the first 100, so ring index 0 now holds input sample length.
    // The signal is therefore continuous across the seam, which is what the read below depends on.
    const auto input = noise (length + 100, 2);
    h.feed (input);
    ASSERT_EQ (h.buffer.getWriteIndex(), 100);

    // Samples length-4 .. length+3 of the input sit at the end and the start of the ring.
    const auto out = h.read ((double) length - 4.0, 8);
    const float g = balanceGain (0.5f, false);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (out.getSample (0, i), input.getSample (0, length - 4 + i) * g, 1e-6f) << i;
}

TEST (CircularBufferRead, PositionsOutsideTheRingReadTheWrappedPosition)
{
    History h;
    const int length = h.buffer.getLength();
    h.feed (noise (length, 3));

    // A rate that is exact in binary keeps the positions exact at every magnitude.
    const auto reference = h.read ((double) length - 3.5, 64, 1.25);
    // Whole laps are added in both directions. The samples must match the reference exactly,
    // because all these starts name the same place in the ring.
    for (double laps : { -1.0, 1.0, -3.0, 2.0 })
    {
        double after = 0.0;
        const auto out = h.read ((double) length - 3.5 + laps * length, 64, 1.25, 0.0, 0.0, false, &after);
        // The returned position is not wrapped: it is the given start plus the distance travelled.
        // With 882000 samples and one lap, 1763996.5 + 80 = 1764076.5.
        EXPECT_EQ (after, (double) length - 3.5 + laps * length + 64 * 1.25) << laps;
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (out.getSample (1, i), reference.getSample (1, i)) << laps << " " << i;
    }
}

TEST (CircularBufferRead, WrappingKeepsAPositionInsideTheRingToTheLastBit)
{
    // A position inside the ring must come back exactly: one rounding step past the write
    // position is a read of audio not yet written.
    const double length = 960000.0;
    // The largest double below the length. It must stay as it is while the length itself becomes
    // 0, so the valid range is half open: 0 is in it, the length is not.
    const double justBelowEnd = std::nextafter (length, 0.0);
    struct Case { double position, wrapped; };
    const Case cases[] = {
        { 0.0, 0.0 },
        { 123456.789, 123456.789 },
        { 959994.0000000001, 959994.0000000001 },
        { justBelowEnd, justBelowEnd },
        { length, 0.0 },
        { length + 2.5, 2.5 },
        { -2.5, length - 2.5 },
        { -1.0e-300, 0.0 }, // rounds to the length itself, which is the start again
        { -3.0 * length + 7.0, 7.0 },
    };

    // Compared exactly, since a tolerance would hide the single rounding step this is about.
    // Seventeen significant digits are enough to tell neighbouring doubles apart in a failure
    // message.
    for (const auto& c : cases)
        EXPECT_EQ (CircularBuffer::wrapInto (c.position, length), c.wrapped) << std::setprecision (17) << c.position;
}

TEST (CircularBufferRead, CountsReadsThatReachPastTheWritePosition)
{
    History h;
    h.feed (noise (4096, 5));
    // 4096 here, with no wrap yet. The counter is not reset between the reads below, so the
    // expected values 0, 1, 2, 2 are running totals, and a read counts once however many of its
    // samples reach too far.
    const double write = h.buffer.getWriteIndex();

    // The right-hand taps reach four samples past the read position; a read of 64 samples at
    // the input's speed ending readOffset behind the write position touches the last written
    // sample and no further.
    const double behind = CircularBuffer::readOffset;
    // Sample 63 is the last one, 63 steps after the start, so it falls exactly readOffset behind
    // the write position. Starting one sample later, as the next read does, puts it one too far.
    h.read (write - behind - 63.0, 64);
    EXPECT_EQ (h.buffer.getReadsAheadOfInput(), 0);

    h.read (write - behind - 62.0, 64);
    EXPECT_EQ (h.buffer.getReadsAheadOfInput(), 1);

    // Starts well behind at 3896 but moves four samples at a time, so its last sample lies at 3896
    // + 63 * 4 = 4148, past the write position 4096. The end of the path matters, not the start.
    h.read (write - 200.0, 64, 4.0); // a fast read that overtakes the input
    EXPECT_EQ (h.buffer.getReadsAheadOfInput(), 2);

    h.read (write - 100.0, 64, 4.0, 0.0, 0.0, true); // backwards: it moves away from the input
    EXPECT_EQ (h.buffer.getReadsAheadOfInput(), 2);
}

TEST (CircularBufferRead, ReverseAndNegativeRatesReadBackwards)
{
    History h;
    const auto input = noise (8192, 4);
    h.feed (input);
    const float g = balanceGain (0.5f, false);

    // All three combinations go backwards: the reverse flag forces a negative step rather than
    // flipping the sign, so reversing a negative rate does not turn it forwards again.
    for (auto [rate, reverse] : { std::pair { 1.0, true }, std::pair { -1.0, false }, std::pair { -1.0, true } })
    {
        double after = 0.0;
        const auto out = h.read (6000.0, 16, rate, 0.0, 0.0, reverse, &after);
        // The first sample is read at 6000 itself and the position moves after each sample, so
        // sixteen samples end at 5984, one step beyond the last one read.
        EXPECT_DOUBLE_EQ (after, 6000.0 - 16.0);
        for (int i = 0; i < 16; ++i)
            ASSERT_NEAR (out.getSample (0, i), input.getSample (0, 6000 - i) * g, 1e-6f);
    }
}

TEST (CircularBufferRead, PitchSlopeChangesTheSpeedAlongTheWindow)
{
    History h;
    h.feed (noise (8192, 5));
    double after = 0.0;
    h.read (1000.0, 100, 1.0, 0.0, 0.01, false, &after);

    // Sums the speed at each sample before the move, from 2^0 for the first to 2^0.99 for the
    // last. The total is about 143.77, so the read ends near 1143.77 rather than at 1100.
    double expected = 1000.0;
    for (int i = 0; i < 100; ++i)
        expected += std::exp2 (i * 0.01);
    EXPECT_NEAR (after, expected, 1e-9);
}

// --- Against the plain reader ------------------------------------------------------------------

// The reader as first written, kept plain: an exp2 per sample for the speed, each sample's
// weights from the two tables (kept while the fraction and speed repeat), a float weight sum
// and a double reciprocal, the eight taps of each channel summed in ring order.
struct PlainRead
{
    // One entry per sample for both channels, even when the output under test is mono. The end is
    // the unwrapped position one step past the last sample, in the same form as readSinc returns
    // it.
    std::vector<float> left, right;
    double end = 0.0;
};

// How the speed of a glide is taken: an exp2 per sample, or as the reader carries it, an exp2
// every 64 samples (every sample where the exponent lies beyond +-1000) and products with
// 2^slope in between.
enum class Glide
{
    exp2EverySample,
    carried
};

// Reference for readSinc. Each sample takes its step, folds the speed into a kernel scale, weighs
// the taps around the position, normalises the sum and then moves on. The types and the order of
// the sums belong to the result, as the exactness tests compare bits; rearranging them can change
// the last one. The position must be finite, because its floor is cast to an integer.
PlainRead plainReadSinc (const CircularBuffer& buffer, int n, double position, double pitchStart, double readRate,
                         bool reverse, double pitchSlope, Glide glide = Glide::exp2EverySample)
{
    constexpr int taps = Shapes::SINC_BUFFER_LENGTH;
    const int length = buffer.getLength();
    const float* ringLeft = buffer.getLiveBuffer().getReadPointer (0);
    const float* ringRight = buffer.getLiveBuffer().getReadPointer (1);

    double power = 0.0;
    int nextExp2 = 0;
    // Carries state between calls, so it has to be called once per sample with i rising from 0.
    // Skipping or repeating an index would put the carried product out of step with the exponent.
    const auto powerOf = [&] (int i)
    {
        if (glide == Glide::exp2EverySample || pitchSlope == 0.0)
            return std::exp2 (i * pitchSlope + pitchStart);
        if (i == nextExp2)
        {
            const double exponent = i * pitchSlope + pitchStart;
            // The exponent at the last sample of a 64-sample stretch. As the exponent is linear in
            // i, both ends below 1000 in magnitude means the whole stretch is.
            const double lastExponent = (i + 63) * pitchSlope + pitchStart;
            power = std::exp2 (exponent);
            // Outside that range, or with a NaN, the power is taken afresh at the next sample. A
            // product that has reached infinity or zero stays there, even if the exponent comes
            // back into range.
            nextExp2 = i + (std::abs (exponent) < 1000.0 && std::abs (lastExponent) < 1000.0 ? 64 : 1);
        }
        else
        {
            power *= std::exp2 (pitchSlope);
        }
        return power;
    };

    const auto move = [&] (int i)
    {
        double step = powerOf (i) * readRate;
        // Has to come before the clamp: a NaN would pass through the clamp unchanged and spoil
        // every later position, and an infinity would become a jump of a full lap. Here both make
        // the read stand still for that sample.
        if (! std::isfinite (step))
            step = 0.0;
        // At most one lap per sample, which bounds how far the position can run. An exponent of
        // 1005 still gives a finite power, and this brings the resulting step down to the ring
        // length.
        step = std::clamp (step, -(double) length, (double) length);
        return reverse ? -std::abs (step) : step;
    };

    PlainRead read;
    float weights[2 * taps];
    float norm = 0.0f;
    // Impossible values, since a fraction lies in 0 to 1 and a scale is not negative. The first
    // sample therefore always computes its weights.
    double weightsDl = -1.0, weightsScale = -1.0;

    for (int i = 0; i < n; ++i)
    {
        const double m = move (i);
        const double speed = std::abs (m);
        // Folds the speed about 1, so double and half speed share the scale 0.5 and unit speed
        // gives 1. Standing still is handled apart to avoid dividing by zero.
        const double scale = speed == 0.0 ? 0.0 : std::min (speed, 1.0 / speed);
        const double k0 = std::floor (position);
        const double dl = position - k0;

        // The weights depend on nothing but these two values, so they are kept while both repeat,
        // as at unit speed.
        if (dl != weightsDl || scale != weightsScale)
        {
            const double dr = k0 + 1.0 - position;
            for (int t = 0; t < taps; ++t)
            {
                // The weights are laid out in ring order, oldest sample first. With four taps a
                // side and a fraction of 0.25, the left distances 0.25, 1.25, 2.25, 3.25 fill
                // slots 3 down to 0 and the right distances 0.75 to 3.75 fill slots 4 to 7.
                weights[taps - 1 - t] = Shapes::kernelWeight (scale, dl + t);
                weights[taps + t] = Shapes::kernelWeight (scale, dr + t);
            }
            float weightSum = 0.0f;
            for (float w : weights)
                weightSum += w;
            // Makes the taps add up to unity gain. When the weights sum to zero or less the factor
            // is 0, giving a silent sample instead of a division by zero.
            norm = weightSum > 0.0f ? (float) (1.0 / weightSum) : 0.0f;
            weightsDl = dl;
            weightsScale = scale;
        }

        float sumLeft = 0.0f, sumRight = 0.0f;
        for (int j = 0; j < 2 * taps; ++j)
        {
            // Wraps each tap on its own, so a window may straddle the seam from either side. At
            // position -0.3 the floor is -1 and, with four taps a side, the first tap is at -4,
            // which lands on 159996 in a ring of 160000.
            const auto index = (int) ((((int64_t) k0 - (taps - 1) + j) % length + length) % length);
            sumLeft += weights[j] * ringLeft[index];
            sumRight += weights[j] * ringRight[index];
        }
        read.left.push_back (sumLeft * norm);
        read.right.push_back (sumRight * norm);
        position += m;
    }

    read.end = position;
    return read;
}

// A ring at 8 kHz (160000 samples) filled all round, so reads across its end hear signal, with
// the write position at 1000.
struct FullHistory
{
    History h { 8000 };

    explicit FullHistory (bool sines)
    {
        juce::AudioBuffer<float> signal (2, h.buffer.getLength() + 1000);
        if (sines)
        {
            testsignals::fillSine (signal, 440.0, 8000.0, 0.5f);
            juce::AudioBuffer<float> right (1, signal.getNumSamples());
            // The channels differ in frequency and level, so a reader that swapped them or read
            // one twice could not match the reference.
            testsignals::fillSine (right, 1234.5, 8000.0, 0.3f);
            signal.copyFrom (1, 0, right, 0, 0, signal.getNumSamples());
        }
        else
        {
            testsignals::fillNoise (signal, 27);
        }
        h.feed (signal);
    }
};

// Both rings are built on the first call and then shared by the cases, which saves refilling
// 160000 samples for each. Every case must leave them unwritten, as a change would carry over to
// those that follow.
const FullHistory& fullHistory (bool sines)
{
    static const FullHistory noiseRing (false), sineRing (true);
    return sines ? sineRing : noiseRing;
}

struct ReadCase
{
    // Doubles as the googletest case name, so it has to be letters and digits only and unique
    // within its suite.
    const char* name;
    bool sines;
    // Pitch is in octaves and the slope in octaves per sample: the speed at sample i is the read
    // rate times 2^(pitchStart + i * pitchSlope).
    double position, readRate, pitchStart, pitchSlope;
    bool reverse;
    int samples, channels;
};

void PrintTo (const ReadCase& c, std::ostream* os) { *os << c.name; }

class CircularBufferReadExactness : public ::testing::TestWithParam<ReadCase> {};

// Whatever path a read takes (eight samples at a time, one at a time, the filter at the input's
// speed), each sample is the plain reader's to the last bit, and so is the position it ends on.
// Read in pieces shorter than eight, every sample goes the one-at-a-time way.
TEST_P (CircularBufferReadExactness, GivesThePlainReadersSamplesToTheBit)
{
    const auto& c = GetParam();
    // The shared ring is handed out as const, and the cast is there only to call readSinc. Nothing
    // here may feed or clear it.
    auto& buffer = const_cast<CircularBuffer&> (fullHistory (c.sines).h.buffer);

    // Runs the window whole, then in pieces of seven: 256 samples become 36 full pieces and one of
    // four. Each piece starts from pitchStart again, so a glide restarts there for both readers
    // alike.
    for (int piece : { c.samples, 7 })
    {
        double position = c.position, expectedPosition = c.position;
        for (int done = 0; done < c.samples; done += piece)
        {
            const int n = std::min (piece, c.samples - done);
            const auto expected = plainReadSinc (buffer, n, expectedPosition, c.pitchStart, c.readRate, c.reverse, c.pitchSlope,
                                                 Glide::carried);

            juce::AudioBuffer<float> out (c.channels, n);
            // Filled with a value the signal does not reach, so a sample that readSinc skipped or
            // added to shows up as a mismatch.
            for (int ch = 0; ch < c.channels; ++ch)
                juce::FloatVectorOperations::fill (out.getWritePointer (ch), 7.0f, n);
            position = buffer.readSinc (out, position, c.pitchStart, c.readRate, c.reverse, c.pitchSlope);

            // The position is compared before the samples, because both readers continue from
            // their own end and a drift here would explain every later difference.
            ASSERT_EQ (position, expected.end) << piece << " " << done;
            for (int i = 0; i < n; ++i)
            {
                ASSERT_EQ (out.getSample (0, i), expected.left[(size_t) i]) << piece << " " << done + i;
                if (c.channels > 1)
                {
                    ASSERT_EQ (out.getSample (1, i), expected.right[(size_t) i]) << piece << " " << done + i;
                }
            }
            expectedPosition = expected.end;
        }
    }
}

// The ring is 160000 long with its write position at 1000. A pitch of 0.58496 is a factor of 1.5,
// and 3.0 a factor of 8. The seam cases start close enough to cross it: 159900.45 + 256 * 1.3 =
// 160233.25 runs 233.25 samples into the next lap.
INSTANTIATE_TEST_SUITE_P (Cases, CircularBufferReadExactness, ::testing::Values (
    ReadCase { "NoiseAtAnOddSpeed", false, 5000.25, 1.37, 0.0, 0.0, false, 256, 2 },
    ReadCase { "NoiseSlower", false, 7000.7, 0.71, 0.0, 0.0, false, 256, 2 },
    ReadCase { "SinesAFifthUp", true, 3000.1, 1.0, 0.5849625007211562, 0.0, false, 256, 2 },
    ReadCase { "SinesAtTheInputsSpeed", true, 3000.3, 1.0, 0.0, 0.0, false, 256, 2 },
    ReadCase { "NoiseAtTwiceTheSpeed", false, 9000.5, 2.0, 0.0, 0.0, false, 256, 2 },
    ReadCase { "StandingStill", false, 4000.6, 0.0, 0.0, 0.0, false, 256, 2 },
    ReadCase { "Reverse", false, 8000.8, 1.25, 0.0, 0.0, true, 256, 2 },
    ReadCase { "NegativeRate", true, 8000.2, -0.8, 0.0, 0.0, false, 256, 2 },
    ReadCase { "EightTimesTheSpeed", false, 20000.4, 1.0, 3.0, 0.0, false, 256, 2 },
    ReadCase { "FarFasterThanTheKernel", false, 30000.9, 100.0, 0.0, 0.0, false, 256, 2 },
    ReadCase { "ForwardsAcrossTheRingsEnd", false, 159900.45, 1.3, 0.0, 0.0, false, 256, 2 },
    ReadCase { "BackwardsAcrossTheRingsStart", true, 40.35, 1.1, 0.0, 0.0, true, 256, 2 },
    ReadCase { "JustBelowZero", false, -0.3, 1.0, 0.0, 0.0, false, 64, 2 },
    ReadCase { "JustBelowZeroAtTwiceTheSpeed", false, -1.0e-7, 2.0, 0.0, 0.0, false, 64, 2 },
    ReadCase { "MonoOutput", false, 6000.6, 1.37, 0.0, 0.0, false, 256, 1 },
    ReadCase { "MonoOutputAtTheInputsSpeed", true, 6000.6, 1.0, 0.0, 0.0, false, 256, 1 },
    ReadCase { "ShorterThanEightSamples", false, 6000.6, 0.9, 0.0, 0.0, false, 7, 2 },
    ReadCase { "NotAMultipleOfEight", true, 159990.5, 0.9, 0.0, 0.0, false, 61, 2 },
    ReadCase { "NotAMultipleOfEightInsideTheRing", false, 7000.7, 1.37, 0.0, 0.0, false, 250, 2 },
    ReadCase { "NotAMultipleOfEightAtTheInputsSpeed", true, 3000.3, 1.0, 0.0, 0.0, false, 61, 2 },
    ReadCase { "ThirteenSamplesAtTheInputsSpeed", false, 9000.6, 1.0, 0.0, 0.0, false, 13, 1 },
    ReadCase { "GlideNotAMultipleOfEight", false, 12000.45, 1.0, -0.5, 0.0003, false, 203, 2 },
    ReadCase { "NoiseGlidingUp", false, 5000.25, 1.0, -1.0, 0.0005, false, 256, 2 },
    ReadCase { "SinesGlidingDownOverManyStretches", true, 60000.7, 1.0, 1.5, -0.0007, false, 1001, 2 },
    ReadCase { "ReverseGlide", true, 150000.6, 1.0, 0.0, -0.0003, true, 256, 2 },
    ReadCase { "NegativeRateGlide", false, 90000.3, -1.2, 0.1, 0.0002, false, 256, 2 },
    ReadCase { "GlideAcrossTheRingsEnd", false, 159900.35, 1.0, 0.0, 0.0002, false, 256, 2 },
    ReadCase { "GlideBackwardsAcrossTheRingsStart", true, 100.35, 1.0, 0.0, 0.0004, true, 256, 2 },
    ReadCase { "GlidePastTheFirstTwoThousandSamples", false, 1900.45, 1.0, 0.0, 0.001, false, 256, 2 },
    ReadCase { "GlideBeyondTheExponentRange", false, 5000.5, 1.0, 1005.0, 0.01, false, 64, 2 },
    ReadCase { "MonoGlide", false, 70000.5, 0.8, 0.2, 0.0004, false, 200, 1 }),
    [] (const auto& p) { return std::string (p.param.name); });

class CircularBufferGlideAccuracy : public ::testing::TestWithParam<ReadCase> {};

// A glide's speed is carried from sample to sample by a product, taken exactly again every so
// often: positions stay within 1e-9 samples of an exp2 per sample, and the output within 1e-6 of
// its peak, over a grain of many chunks, each chunk starting where the last one ended.
TEST_P (CircularBufferGlideAccuracy, StaysWithinRoundingOfAnExp2PerSample)
{
    const auto& c = GetParam();
    auto& buffer = const_cast<CircularBuffer&> (fullHistory (c.sines).h.buffer);

    // Each reader keeps its own position from chunk to chunk, so errors add up over the whole
    // grain instead of being reset at each chunk.
    double position = c.position, expectedPosition = c.position;
    double pitch = c.pitchStart;
    float worst = 0.0f, peak = 0.0f;
    for (int chunk = 0; chunk < 16; ++chunk)
    {
        // Leaves the glide argument at its default, an exp2 for every sample, unlike the exactness
        // test, which asks for the carried form.
        const auto expected = plainReadSinc (buffer, c.samples, expectedPosition, pitch, c.readRate, c.reverse, c.pitchSlope);
        juce::AudioBuffer<float> out (c.channels, c.samples);
        position = buffer.readSinc (out, position, pitch, c.readRate, c.reverse, c.pitchSlope);

        ASSERT_NEAR (position, expected.end, 1e-9) << chunk;
        for (int i = 0; i < c.samples; ++i)
        {
            peak = std::max (peak, std::abs (expected.left[(size_t) i]));
            worst = std::max (worst, std::abs (out.getSample (0, i) - expected.left[(size_t) i]));
            if (c.channels > 1)
            {
                peak = std::max (peak, std::abs (expected.right[(size_t) i]));
                worst = std::max (worst, std::abs (out.getSample (1, i) - expected.right[(size_t) i]));
            }
        }

        expectedPosition = expected.end;
        // The next chunk begins at the pitch where this one stopped. A slope of 0.0005 adds 0.128
        // octaves per 256 samples, so sixteen chunks climb from -1 to about 1.05.
        pitch += c.pitchSlope * c.samples;
    }

    // The bound below is relative to the peak, so this makes sure that real signal was read; two
    // silent outputs would agree and prove nothing.
    ASSERT_GT (peak, 0.1f);
    EXPECT_LE (worst, 1e-6f * peak);
}

INSTANTIATE_TEST_SUITE_P (Cases, CircularBufferGlideAccuracy, ::testing::Values (
    ReadCase { "NoiseGlidingUp", false, 5000.25, 1.0, -1.0, 0.0005, false, 256, 2 },
    ReadCase { "SinesGlidingDown", true, 60000.7, 1.0, 1.5, -0.0007, false, 256, 2 },
    ReadCase { "SteepGlideUp", false, 10000.3, 1.0, -2.0, 0.001, false, 256, 2 },
    ReadCase { "ReverseGlide", true, 150000.6, 1.0, 0.0, -0.0003, true, 256, 2 },
    ReadCase { "GlideAcrossTheRingsEnd", false, 159000.35, 1.0, 0.0, 0.0002, false, 250, 2 },
    ReadCase { "MonoGlide", false, 70000.5, 0.8, 0.2, 0.0004, false, 200, 1 }),
    [] (const auto& p) { return std::string (p.param.name); });

// --- Silence ---------------------------------------------------------------------------------

TEST (CircularBufferSilence, ASilentPathGivesAClearedWindowAndTheSamePositionAsARealRead)
{
    struct Motion { double rate, pitch, slope; bool reverse; };
    for (auto m : { Motion { 1.0, 0.0, 0.0, false }, Motion { 1.5, 0.3, 0.002, false }, Motion { 0.7, 0.0, -0.001, true } })
    {
        // The silent history is prepared but not fed, while the loud one has signal along the
        // whole path, so the two reads take different branches with the same arguments.
        History silent, loud;
        loud.feed (noise (20000, 6));

        double afterSilent = 0.0, afterLoud = 0.0;
        const auto quiet = silent.read (5000.5, 256, m.rate, m.pitch, m.slope, m.reverse, &afterSilent);
        loud.read (5000.5, 256, m.rate, m.pitch, m.slope, m.reverse, &afterLoud);

        // Asks for JUCE's cleared flag, not just for zeros. Taking a write pointer drops the flag,
        // so this holds only if the window was cleared and then left alone.
        EXPECT_TRUE (quiet.hasBeenCleared());
        // A silent stretch must still move the grain on. Otherwise it would resume at the wrong
        // place once signal returns.
        EXPECT_DOUBLE_EQ (afterSilent, afterLoud) << m.rate;
    }
}

TEST (CircularBufferSilence, OneSampleNearThePathMakesTheWindowBeRead)
{
    // A read from 1000 at rate 2 over 100 samples passes 1000 .. 1198; its taps reach 4 further.
    for (int index : { 996, 1100, 1202 })
    {
        History h;
        juce::AudioBuffer<float> signal (2, 2048);
        signal.clear();
        // Set in the right channel alone, so a test that looked only at the left would miss it.
        signal.setSample (1, index, 0.5f);
        h.feed (signal);

        double position = 1000.0;
        // The position is an in-out argument: it stays at 1000 when signal is found, so the caller
        // can do the real read from there, and moves on by the whole window when the path is
        // silent.
        EXPECT_FALSE (h.buffer.isReadEmptySinc (position, 0.0, 2.0, false, 0.0, 100)) << index;
        EXPECT_EQ (position, 1000.0);
    }

    History h;
    juce::AudioBuffer<float> signal (2, 2048);
    signal.clear();
    // Six samples past the last read position of 1198, beyond the reach of the taps. The window
    // counts as empty and the position becomes 1000 + 100 * 2 = 1200.
    signal.setSample (1, 1204, 0.5f);
    h.feed (signal);
    double position = 1000.0;
    EXPECT_TRUE (h.buffer.isReadEmptySinc (position, 0.0, 2.0, false, 0.0, 100));
    EXPECT_EQ (position, 1200.0);
}

TEST (CircularBufferSilence, TheFirstSampleTestWrapsNegativePositions)
{
    // Position -0.5 starts on the last sample of the ring.
    History h;
    const int length = h.buffer.getLength();
    juce::AudioBuffer<float> signal (2, length);
    signal.clear();
    signal.setSample (0, length - 1, 0.5f);
    h.feed (signal);

    double position = -0.5;
    // With no samples to read, only the check at the starting position can find the signal. The
    // floor of -0.5 is -1, which wraps to the last index; truncation towards zero would look at
    // index 0 and miss it.
    EXPECT_FALSE (h.buffer.isReadEmptySinc (position, 0.0, 1.0, false, 0.0, 0));

    const auto out = h.read (-1.0, 1);
    EXPECT_NEAR (out.getSample (0, 0), 0.5f * balanceGain (0.5f, false), 1e-6f);
}

TEST (CircularBufferSilence, UnusableReadArgumentsGiveSilenceNotNaN)
{
    History h;
    h.feed (noise (4096, 7));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct Args { double position, pitch, rate, slope; };
    // Each entry breaks one argument. A pitch of 5000 is finite itself, but 2^5000 overflows to
    // infinity, and -1e300 is finite but far too large for an integer index. The history holds
    // noise, so a silent path cannot hide a bad value.
    for (auto a : { Args { nan, 0, 1, 0 }, Args { inf, 0, 1, 0 }, Args { 1000, nan, 1, 0 }, Args { 1000, 0, inf, 0 },
                    Args { 1000, 0, 1, nan }, Args { 1000, 5000, 1, 0 }, Args { -1.0e300, 0, 1, 0 } })
    {
        const auto out = h.read (a.position, 256, a.rate, a.pitch, a.slope);
        EXPECT_TRUE (testsignals::allFinite (out)) << a.position << " " << a.pitch << " " << a.rate << " " << a.slope;
    }
}

// --- Input and feedback ----------------------------------------------------------------------

struct BalanceCase
{
    float balance, left, right;
};

void PrintTo (const BalanceCase& c, std::ostream* os) { *os << "balance " << c.balance; }

class CircularBufferBalance : public ::testing::TestWithParam<BalanceCase> {};

TEST_P (CircularBufferBalance, WeightsTheChannelsOnAQuarterCircle)
{
    const auto& c = GetParam();
    History h;
    // With ones as input, the stored samples are the gains themselves.
    juce::AudioBuffer<float> ones (2, 64);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, 64);
    h.buffer.feed (ones, c.balance);

    // The tolerance is needed at the ends of the range, where the cosine of a quarter turn in
    // float is a tiny nonzero number rather than 0.
    EXPECT_NEAR (h.live (0, 10), c.left, 1e-6f);
    EXPECT_NEAR (h.live (1, 10), c.right, 1e-6f);
}

// A NaN balance behaves like the centre, and 7 like the upper limit 1. NaN gets a name of its own,
// because converting it to an integer for the name would be undefined.
INSTANTIATE_TEST_SUITE_P (Cases, CircularBufferBalance, ::testing::Values (
    BalanceCase { 0.5f, 0.70710677f, 0.70710677f },
    BalanceCase { 1.0f, 0.0f, 1.0f },
    BalanceCase { 0.0f, 1.0f, 0.0f },
    BalanceCase { nanF, 0.70710677f, 0.70710677f },
    BalanceCase { 7.0f, 0.0f, 1.0f }),
    [] (const auto& p) { return std::isnan (p.param.balance) ? std::string ("NaN") : blockresponse::caseName (std::to_string ((int) (p.param.balance * 10))); });

TEST (CircularBufferFeed, NonFiniteInputEntersAsSilence)
{
    History h;
    juce::AudioBuffer<float> bad (2, 256);
    testsignals::fillNoise (bad, 8);
    bad.setSample (0, 10, nanF);
    bad.setSample (1, 11, infF);
    bad.setSample (0, 12, -infF);
    h.buffer.feed (bad, 0.5f);

    EXPECT_EQ (h.live (0, 10), 0.0f);
    EXPECT_EQ (h.live (1, 11), 0.0f);
    EXPECT_EQ (h.live (0, 12), 0.0f);
    // The read runs from 5 to 68, over the three replaced samples. A single NaN left in the ring
    // would spread through the taps to the outputs around it.
    EXPECT_TRUE (testsignals::allFinite (h.read (5.0, 64)));
}

// One chunk of input, then a grain sum fed back with the given delay and feedback 0.5.
struct FeedbackRun
{
    History h;
    juce::AudioBuffer<float> processedSum { 2, 256 };
    int start = 0;

    explicit FeedbackRun (int delay, int chunk = 256)
    {
        // Moves the write position to 4096, so the chunk under test does not start at index 0 and
        // a forgotten start offset would show.
        h.feedSilence (4096);
        juce::AudioBuffer<float> in (2, chunk);
        in.clear();
        h.buffer.feed (in, 0.5f);
        // Has to be read after the feed, which sets it to the first index of the chunk just
        // written. Feedback delays count from here, not from the write position at the chunk's
        // end.
        start = h.buffer.getLiveBufferStartIndex();

        processedSum.setSize (2, chunk);
        testsignals::fillNoise (processedSum, 9, 0.25f);
        h.buffer.delayFeed (processedSum, delay, 0.5); // cleaned in place: this is what is fed back
    }

    // The feedback expected at ring index start + effectiveDelay + i: swapped and halved.
    void expectArrivedAt (int effectiveDelay) const
    {
        for (int i = 0; i < processedSum.getNumSamples(); ++i)
        {
            // Exact equality works because halving a float loses no bits at these levels. The
            // balance gain does not appear, so feedback joins the ring without it. The live ring
            // shows it only after later input has passed these indices.
            ASSERT_EQ (h.live (0, (int64_t) start + effectiveDelay + i), processedSum.getSample (1, i) * 0.5f) << i;
            ASSERT_EQ (h.live (1, (int64_t) start + effectiveDelay + i), processedSum.getSample (0, i) * 0.5f) << i;
        }
    }
};

TEST (CircularBufferFeedback, ComesBackAtTheDelaySwappedAndScaled)
{
    FeedbackRun run (1000);
    // The write position is at 4352 and the feedback occupies 5096 to 5351. Feeding 1256 more
    // samples ends at 5608, past all of it.
    run.h.feedSilence (1000 + 256);
    run.expectArrivedAt (1000);

    // Nothing arrived early.
    for (int i = 256; i < 1000; ++i)
        ASSERT_EQ (run.h.live (0, run.start + i), 0.0f);
}

TEST (CircularBufferFeedback, ConsumedFeedbackIsZeroedAndNotHeardALapLater)
{
    FeedbackRun run (1000);
    run.h.feedSilence (1000 + 256);

    const auto& ring = run.h.buffer.getFeedbackBuffer();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (ring.getSample (0, run.start + 1000 + i), 0.0f);

    // A full lap of silence overwrites the live ring, so any sound left at these indices could
    // only come from feedback that had not been zeroed when it was used.
    run.h.feedSilence (run.h.buffer.getLength());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (run.h.live (0, run.start + 1000 + i), 0.0f) << "re-injected a lap later at " << i;
}

struct DelayCase
{
    int requested;
    int effective; // -1: the ring length
};

void PrintTo (const DelayCase& c, std::ostream* os) { *os << "delay " << c.requested; }

class CircularBufferFeedbackDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P (CircularBufferFeedbackDelay, IsHeldBetweenTheChunkAndTheRingLength)
{
    FeedbackRun run (GetParam().requested);
    // The ring length is known only once the buffer is prepared, so the table marks it with -1 and
    // it is filled in here.
    const int effective = GetParam().effective < 0 ? run.h.buffer.getLength() : GetParam().effective;
    // Enough input for the whole chunk to arrive. With a delay of one full lap the feedback lands
    // on the indices it started from, and the lookup wraps back to them.
    run.h.feedSilence (effective + 256);
    run.expectArrivedAt (effective);
}

// A delay shorter than the chunk would land behind the write position and be heard a whole
// lap (20 s) late; it is heard right after the chunk instead.
INSTANTIATE_TEST_SUITE_P (Cases, CircularBufferFeedbackDelay, ::testing::Values (
    DelayCase { -5, 256 }, DelayCase { 0, 256 }, DelayCase { 10, 256 }, DelayCase { 256, 256 },
    DelayCase { 5000, 5000 }, DelayCase { INT_MAX, -1 }),
    [] (const auto& p) { return p.param.requested < 0 ? std::string ("Negative") : std::to_string (p.param.requested); });

TEST (CircularBufferFeedback, AroundTheEndOfTheRing)
{
    History h;
    const int length = h.buffer.getLength();
    h.feedSilence (length - 100); // the next chunk starts 100 before the end

    juce::AudioBuffer<float> in (2, 256);
    in.clear();
    h.buffer.feed (in, 0.5f);
    ASSERT_EQ (h.buffer.getLiveBufferStartIndex(), length - 100);

    juce::AudioBuffer<float> sum (2, 256);
    testsignals::fillNoise (sum, 10, 0.25f);
    h.buffer.delayFeed (sum, 300, 1.0);
    h.feedSilence (600);

    // Length - 100 + 300 is ring index 200, so the feedback has crossed the seam. With an amount
    // of 1 the samples return unscaled, swapped between the channels.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (h.live (1, (int64_t) length - 100 + 300 + i), sum.getSample (0, i)) << i;
}

TEST (CircularBufferFeedback, NonFiniteFeedbackAmountWritesNothing)
{
    History h;
    juce::AudioBuffer<float> in (2, 256);
    in.clear();
    h.buffer.feed (in, 0.5f);
    juce::AudioBuffer<float> sum (2, 256);
    testsignals::fillNoise (sum, 11, 0.25f);
    // The fresh history's chunk starts at index 0, so a delay of 1000 would write from index 1000
    // on, the range checked below.
    h.buffer.delayFeed (sum, 1000, std::numeric_limits<double>::quiet_NaN());

    const auto& ring = h.buffer.getFeedbackBuffer();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (ring.getSample (0, 1000 + i), 0.0f);
}

// --- Correlation search ----------------------------------------------------------------------

// A history of 30000 samples, the first grain of voice 0 at 10000 and time 0, so that a grain
// 500 samples later is predicted at 10500.
struct Correlated
{
    History h;
    ModulatorsState voice;
    static constexpr double predicted = 10500.0;

    explicit Correlated (const juce::AudioBuffer<float>& history)
    {
        h.feed (history);
        voice.voiceIndex = 0;
        // The first grain has no predecessor to match, so it keeps its position and is remembered
        // for the next one. EXPECT is used because a fatal ASSERT returns, which does not compile
        // in a constructor.
        EXPECT_EQ (h.buffer.correlatedPositionSolve (voice, 10000.0, 0.0, 0.0, 512.0, 1.0, true), 10000.0);
    }

    // Asks for a grain 500 samples after the first. At pitch 0 the speed is 1, so the first grain
    // would by then be reading at 10000 + 500, the predicted position.
    double solve (double position, double quality = 1.0, bool useBest = true)
    {
        return h.buffer.correlatedPositionSolve (voice, position, 0.0, 500.0, 512.0, quality, useBest);
    }
};

// Noise repeated with the given period, identical in every period.
juce::AudioBuffer<float> tiled (int samples, int period)
{
    // The value at i is that of i % period, so any two places a whole number of periods apart
    // match perfectly.
    const auto one = noise (period, 12);
    juce::AudioBuffer<float> b (2, samples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, one.getSample (ch, i % period));
    return b;
}

TEST (CircularBufferCorrelation, FindsTheOffsetOfTheBestMatchInNoise)
{
    Correlated c (noise (30000, 13));
    // The start is 37 samples late. Noise resembles itself only at zero offset, so the one good
    // match is 37 samples back, exactly at 10500.
    EXPECT_EQ (c.solve (Correlated::predicted + 37.0), Correlated::predicted);
}

TEST (CircularBufferCorrelation, FindsAKnownOffsetInAPeriodicSignal)
{
    Correlated c (tiled (30000, 300));
    const double found = c.solve (Correlated::predicted + 37.0);
    // The search goes back from the start, by fewer than 1024 samples, and not forwards. Offsets
    // of 37, 337, 637 and 937 all match equally well, so any of 10500, 10200, 9900 and 9600 is
    // accepted.
    EXPECT_LE (found, Correlated::predicted + 37.0);
    EXPECT_GT (found, Correlated::predicted + 37.0 - 1024.0);
    // Adding 3000, a multiple of the period, keeps the argument positive without changing the
    // remainder, because fmod takes the sign of its first argument.
    EXPECT_EQ (std::fmod (found - Correlated::predicted + 3000.0, 300.0), 0.0) << found;
}

TEST (CircularBufferCorrelation, LeastSimilarLagIsInAntiPhase)
{
    juce::AudioBuffer<float> sine (2, 30000);
    testsignals::fillSine (sine, 441.0, 44100.0); // period 100 samples
    Correlated c (sine);
    const double found = c.solve (Correlated::predicted + 37.0, 1.0, false);
    // With useBest off the least similar place is chosen, which for a sine lies half a period
    // away: 50 of 100 samples, give or take one.
    EXPECT_NEAR (std::fmod (found - Correlated::predicted + 3000.0, 100.0), 50.0, 1.0) << found;
}

TEST (CircularBufferCorrelation, NoSearchWithoutQualityOrSignal)
{
    Correlated withoutQuality (noise (30000, 14));
    // A quality of 0 turns the search off, and a silent reference has nothing to compare. In both
    // cases the requested start comes back unchanged.
    EXPECT_EQ (withoutQuality.solve (Correlated::predicted + 37.0, 0.0), Correlated::predicted + 37.0);

    juce::AudioBuffer<float> silence (2, 30000);
    silence.clear();
    Correlated silent (silence);
    EXPECT_EQ (silent.solve (Correlated::predicted + 37.0), Correlated::predicted + 37.0);
}

TEST (CircularBufferCorrelation, EachVoiceKeepsItsOwnPreviousGrain)
{
    Correlated c (noise (30000, 15));
    ModulatorsState other;
    other.voiceIndex = 3;
    // Voice 3 has no previous grain, so it keeps its start although voice 0 has one. Were the
    // memory shared, this call would replace it and voice 0 would no longer find 10500.
    EXPECT_EQ (c.h.buffer.correlatedPositionSolve (other, 20037.0, 0.0, 500.0, 512.0, 1.0, true), 20037.0);
    EXPECT_EQ (c.solve (Correlated::predicted + 37.0), Correlated::predicted);
}

TEST (CircularBufferCorrelation, WindowsWrapAroundTheRingEnd)
{
    // The predicted position sits just after the start of the ring, so the reference and
    // candidate windows reach back over its end.
    History h;
    const int length = h.buffer.getLength();
    // The extra 2000 samples refill the start of the ring, so the noise runs on unbroken from the
    // last index to index 0 and a window across the seam can match.
    h.feed (noise (length + 2000, 16));

    ModulatorsState voice;
    const double first = (double) length - 400.0;
    EXPECT_EQ (h.buffer.correlatedPositionSolve (voice, first, 0.0, 0.0, 512.0, 1.0, true), first);
    // 500 samples later the previous grain reads at length + 100, ring index 100.
    EXPECT_EQ (h.buffer.correlatedPositionSolve (voice, 100.0 + 37.0, 0.0, 500.0, 512.0, 1.0, true), 100.0);
}

TEST (CircularBufferCorrelation, ANegativeStartIsWrappedAndRemembered)
{
    History h;
    h.feed (noise (30000, 17));
    ModulatorsState voice;
    const double wrapped = h.buffer.correlatedPositionSolve (voice, -1.0, 0.0, 0.0, 512.0, 1.0, true);
    // Index -1 becomes 881999. The wrapped value is what gets remembered, so the next prediction
    // starts from a position inside the ring.
    EXPECT_EQ (wrapped, (double) h.buffer.getLength() - 1.0);
    EXPECT_EQ (h.buffer.getCorrelationCache (0).lastPosition, wrapped);
}

TEST (CircularBufferCorrelation, ThePitchOfThePreviousGrainSetsThePrediction)
{
    History h;
    h.feed (noise (30000, 18));
    ModulatorsState voice;
    h.buffer.correlatedPositionSolve (voice, 10000.0, 1.0, 0.0, 512.0, 1.0, true); // one octave up: rate 2
    // The prediction is 10000 + 500 * 2 = 11000. It uses the pitch of the earlier grain; this
    // grain's own pitch of 0 would have predicted 10500.
    EXPECT_EQ (h.buffer.correlatedPositionSolve (voice, 11000.0 + 20.0, 0.0, 500.0, 512.0, 1.0, true), 11000.0);
}

// Voices whose grains start together ask the same question and get the remembered answer; any
// difference in the question, or a write to the history in between, must give a fresh search.
// Each case is compared with a buffer in the same state on which only the second voice searched.
struct SharedSearchCase
{
    const char* name;
    // The first voice always asks with length 512, quality 1 and the best match. These are what
    // the second voice asks with, so each case changes one of them or the history.
    double lengthB = 512.0, qualityB = 1.0;
    bool useBestB = true;
    bool clearReferenceBetween = false;
};

void PrintTo (const SharedSearchCase& c, std::ostream* os) { *os << c.name; }

class CircularBufferSharedSearch : public ::testing::TestWithParam<SharedSearchCase> {};

TEST_P (CircularBufferSharedSearch, GivesWhatAFreshSearchGives)
{
    const auto& c = GetParam();
    const auto signal = noise (30000, 19);
    const double start = Correlated::predicted + 37.0;

    History shared, fresh;
    shared.feed (signal);
    fresh.feed (signal);
    ModulatorsState a, b;
    a.voiceIndex = 0;
    b.voiceIndex = 1;
    // Gives the second voice the same previous grain in both buffers, so its later answers can be
    // compared. The first voice is set up in the shared buffer alone.
    for (auto* h : { &shared, &fresh })
        h->buffer.correlatedPositionSolve (b, 10000.0, 0.0, 0.0, 512.0, 1.0, true);
    shared.buffer.correlatedPositionSolve (a, 10000.0, 0.0, 0.0, 512.0, 1.0, true);

    // This search leaves an answer behind in the shared buffer. The second voice then meets it
    // with the same start and time.
    const double first = shared.buffer.correlatedPositionSolve (a, start, 0.0, 500.0, 512.0, 1.0, true);
    EXPECT_EQ (first, Correlated::predicted);
    // Cleared in both buffers, so they still hold the same audio. The range 10000 to 10599
    // includes the predicted position 10500, which silences the reference.
    if (c.clearReferenceBetween)
        for (auto* h : { &shared, &fresh })
            h->buffer.clearRange (10000, 600);

    const double expected = fresh.buffer.correlatedPositionSolve (b, start, 0.0, 500.0, c.lengthB, c.qualityB, c.useBestB);
    const double got = shared.buffer.correlatedPositionSolve (b, start, 0.0, 500.0, c.lengthB, c.qualityB, c.useBestB);
    EXPECT_EQ (got, expected);
    if (c.clearReferenceBetween)
    {
        EXPECT_EQ (got, start); // a silent reference leaves the start where it was
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, CircularBufferSharedSearch, ::testing::Values (
    SharedSearchCase { "SameQuestion" },
    SharedSearchCase { "LeastSimilar", 512.0, 1.0, false },
    SharedSearchCase { "ShorterWindow", 100.0 },
    SharedSearchCase { "FewerLags", 512.0, 0.01 },
    SharedSearchCase { "HistoryClearedBetween", 512.0, 1.0, true, true }),
    [] (const auto& p) { return std::string (p.param.name); });

// --- Length and clearing ---------------------------------------------------------------------

struct LengthCase
{
    // Twenty seconds of samples: 44100 * 20 = 882000. Zero and negative rates get 160000, the
    // length that 8000 Hz gives.
    int sampleRate, length;
};

void PrintTo (const LengthCase& c, std::ostream* os) { *os << c.sampleRate << " Hz"; }

class CircularBufferLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P (CircularBufferLength, HoldsTwentySecondsAndWrapsAtItsEnd)
{
    const auto& c = GetParam();
    History h (c.sampleRate);
    ASSERT_EQ (h.buffer.getLength(), c.length);
    ASSERT_EQ (h.buffer.getLiveBuffer().getNumSamples(), c.length);
    ASSERT_EQ (h.buffer.getFeedbackBuffer().getNumSamples(), c.length);

    // One lap and 300 samples more, so the write position has wrapped once and stands at 300.
    h.feedSilence (c.length + 300);
    EXPECT_EQ (h.buffer.getWriteIndex(), 300);
}

INSTANTIATE_TEST_SUITE_P (Rates, CircularBufferLength, ::testing::Values (
    LengthCase { 44100, 882000 }, LengthCase { 48000, 960000 }, LengthCase { 96000, 1920000 },
    LengthCase { 0, 160000 }, LengthCase { -48000, 160000 }),
    [] (const auto& p) { return p.param.sampleRate < 0 ? std::string ("Negative") : std::to_string (p.param.sampleRate); });

TEST (CircularBufferLength, PreparingForANewRateStartsFromAClearedHistory)
{
    History h (44100);
    h.feed (noise (5000, 19));
    // Preparing again must not drop audio unless the rate really changes; only the second call, at
    // 48000, clears the history and returns the write position to 0.
    h.buffer.prepare (44100); // the same rate keeps the history
    EXPECT_NE (h.live (0, 100), 0.0f);
    EXPECT_EQ (h.buffer.getWriteIndex(), 5000);

    h.buffer.prepare (48000);
    EXPECT_EQ (h.buffer.getWriteIndex(), 0);
    EXPECT_EQ (h.live (0, 100), 0.0f);
}

TEST (CircularBufferClearing, ResetReturnsToTheStartingAnalysisState)
{
    Correlated c (noise (30000, 20));
    c.h.buffer.resetAnalysisState();

    EXPECT_EQ (c.h.buffer.getWriteIndex(), 0);
    EXPECT_EQ (c.h.buffer.getLiveBufferStartIndex(), 0);
    for (int v = 0; v < CircularBuffer::numVoices; ++v)
    {
        const auto& cache = c.h.buffer.getCorrelationCache (v);
        // The starting values mark a voice without a previous grain, which is why the last check
        // gets 10537 back, where a remembered grain would have pulled it to 10500.
        EXPECT_EQ (cache.lastPosition, -1.0);
        EXPECT_EQ (cache.lastRate, 1.0);
        EXPECT_EQ (cache.lastTime, -1.0);
    }
    // The next grain is a first grain again and keeps its position.
    EXPECT_EQ (c.solve (Correlated::predicted + 37.0), Correlated::predicted + 37.0);
}

TEST (CircularBufferClearing, ClearsARangeOfBothRingsAndNothingElse)
{
    // With this delay the feedback waits from index 7096 on, while the noise fed next stops at
    // 6352. It is still in the feedback ring when the clearing starts, so both rings have
    // something to lose.
    FeedbackRun run (3000);
    run.h.feed (noise (2000, 21));
    const int length = run.h.buffer.getLength();

    run.h.buffer.clearRange (0, length); // the whole ring, as the processor does slice by slice
    run.h.buffer.clearRange (-100, 50);  // outside: nothing
    run.h.buffer.clearRange (length - 10, 1000);

    for (const auto* ring : { &run.h.buffer.getLiveBuffer(), &run.h.buffer.getFeedbackBuffer() })
        for (int ch = 0; ch < 2; ++ch)
        {
            // A minimum and maximum of zero together prove that every sample in the channel is
            // zero.
            const auto range = juce::FloatVectorOperations::findMinAndMax (ring->getReadPointer (ch), length);
            EXPECT_EQ (range.getStart(), 0.0f);
            EXPECT_EQ (range.getEnd(), 0.0f);
        }

    History partial;
    partial.feed (noise (4096, 22));
    // The arguments are a start and a count, not a start and an end: samples 1000 to 1015 are
    // cleared, and 999 and 1016 on either side must survive.
    partial.buffer.clearRange (1000, 16);
    EXPECT_NE (partial.live (0, 999), 0.0f);
    EXPECT_EQ (partial.live (0, 1000), 0.0f);
    EXPECT_EQ (partial.live (1, 1015), 0.0f);
    EXPECT_NE (partial.live (1, 1016), 0.0f);
}
}
