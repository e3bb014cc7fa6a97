/*
 * Loads the factory presets from disk, plays test signals through a fresh processor set to a
 * preset's state, and reduces the result to single figures. A test takes a preset's state, builds
 * an input with one of the signal makers, passes both to render and hands the returned buffer to a
 * measure such as rmsDb or bandShareNear. Renders work on a copy, so the input stays available for
 * comparison. The signal makers and the measures count time at the fixed sampleRate, whatever rate
 * a render ran at. The measures read two channels and leave it to the caller to pass ranges that
 * lie inside the buffer.
 */
#include "tests/resources/FactorySoundRig.h"
#include "tests/support/ProcessorRender.h"
#include "tests/support/SteadyPlayHead.h"
#include "tests/support/TestSignals.h"

#include "core/PluginProcessor.h"

#include <cmath>
#include <cctype>
#include <complex>

namespace factorysound
{
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FactoryPreset.
void PrintTo (const FactoryPreset& preset, std::ostream* os)
{
    *os << preset.pack << "/" << preset.name;
}

std::string presetTestName (const ::testing::TestParamInfo<FactoryPreset>& info)
{
    std::string name;
    // GoogleTest accepts only letters, digits and underscores in parameter names, and they must be
    // unique: "Basic Glitch" in pack "Glitch" becomes "Glitch_BasicGlitch". The cast matters
    // because isalnum is undefined for a negative char, which a UTF-8 byte can be.
    for (auto c : (info.param.pack + "_" + info.param.name).toStdString())
        if (std::isalnum ((unsigned char) c) || c == '_')
            name += c;
    return name;
}

juce::File contentFolder()
{
    return juce::File (VORTELLE_FACTORY_CONTENT);
}

std::vector<FactoryPreset> loadFactoryPresets()
{
    std::vector<FactoryPreset> presets;
    const juce::StringArray packOrder { "Glitch", "Harmonic", "Texture", "Rhythmic", "Space", "Extreme" };
    const auto root = contentFolder().getChildFile ("presets").getChildFile ("Vortelle");

    for (const auto& pack : packOrder)
    {
        auto files = root.getChildFile (pack).findChildFiles (juce::File::findFiles, false, "*.tovo");
        // The order of a directory search depends on the file system; sorting keeps the test order
        // the same on every machine.
        files.sort();
        for (const auto& file : files)
        {
            const auto text = file.loadFileAsString();
            // Text that fails to parse gives a void var, so the preset is still listed.
            presets.push_back ({ pack, file.getFileNameWithoutExtension(), file, text, juce::JSON::parse (text) });
        }
    }
    return presets;
}

juce::AudioBuffer<float> render (const juce::var& presetState, const juce::AudioBuffer<float>& input, bool safetyLimiter,
                                 double rate, int blocks)
{
    GranularEffectAudioProcessor processor;
    processor.restorePresetState (presetState);
    processor.setUseSafetyLimiter (safetyLimiter);
    return renderThrough (processor, input, rate, blocks);
}

std::string HostPlay::describe() const
{
    return std::to_string ((int) rate) + " Hz, " + (tempo ? std::to_string ((int) *tempo) + " BPM" : std::string ("no play head"));
}

juce::AudioBuffer<float> render (const juce::var& presetState, const juce::AudioBuffer<float>& input, const HostPlay& host)
{
    // Without a tempo no play head is attached, and the other overload does the whole render.
    if (! host.tempo)
        return render (presetState, input, true, host.rate, blockSize);

    GranularEffectAudioProcessor processor;
    processor.restorePresetState (presetState);
    SteadyPlayHead head (host.rate, *host.tempo);
    processor.setPlayHead (&head);
    processor.setPlayConfigDetails (2, 2, host.rate, blockSize);
    processor.prepareToPlay (host.rate, blockSize);

    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < output.getNumSamples(); pos += blockSize)
    {
        // A view into output's own memory, so processing it writes the result in place. The last
        // block may be shorter: 48000 samples end in one of 128.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, pos, std::min (blockSize, output.getNumSamples() - pos));
        // Set before the block is processed, so that the play head reports the position of this
        // block's first sample.
        head.samplePosition = pos;
        processor.processBlock (block, midi);
    }
    // head is declared after processor and so destroyed before it; detaching it keeps the
    // processor from holding a dangling pointer.
    processor.setPlayHead (nullptr);
    return output;
}

juce::AudioBuffer<float> pinkNoiseThenSilence (double noiseSeconds, double silenceSeconds, bool mono)
{
    const int noise = (int) (noiseSeconds * sampleRate);
    juce::AudioBuffer<float> buffer (2, noise + (int) (silenceSeconds * sampleRate));
    buffer.clear();
    juce::AudioBuffer<float> pink (2, noise);
    testsignals::fillPinkNoise (pink, 1234u, 0.5f);
    // Mono copies the left noise to both sides, which makes the input's correlation exactly 1.
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, pink, mono ? 0 : ch, 0, noise);
    return buffer;
}

juce::AudioBuffer<float> sine (double frequency, double seconds)
{
    juce::AudioBuffer<float> buffer (2, (int) (seconds * sampleRate));
    testsignals::fillSine (buffer, frequency, sampleRate, 0.5f);
    return buffer;
}

juce::AudioBuffer<float> whiteNoise (double seconds)
{
    juce::AudioBuffer<float> buffer (2, (int) (seconds * sampleRate));
    testsignals::fillNoise (buffer, 4321u, 0.5f);
    return buffer;
}

juce::AudioBuffer<float> sineAt (double frequency, double seconds, double peakDb)
{
    juce::AudioBuffer<float> buffer (2, (int) (seconds * sampleRate));
    testsignals::fillSine (buffer, frequency, sampleRate, (float) juce::Decibels::decibelsToGain (peakDb));
    return buffer;
}

juce::AudioBuffer<float> drumLoop (double seconds)
{
    juce::AudioBuffer<float> buffer (2, (int) (seconds * sampleRate));
    testsignals::fillDrumLoop (buffer, sampleRate, bpm, 0.5f);
    return buffer;
}

juce::AudioBuffer<float> clickPerBeat (double seconds)
{
    juce::AudioBuffer<float> buffer (2, (int) (seconds * sampleRate));
    buffer.clear();
    juce::AudioBuffer<float> burst (2, (int) (0.01 * sampleRate));
    testsignals::fillNoise (burst, 99u, 0.7f);
    // 22153.85 samples at 130 BPM. The position stays a double and is cut to a sample only when
    // copying, so the fractions don't add up to a drift.
    const double beat = sampleRate * 60.0 / bpm;
    for (double pos = 0.0; pos + burst.getNumSamples() < buffer.getNumSamples(); pos += beat)
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, (int) pos, burst, ch, 0, burst.getNumSamples());
    return buffer;
}

double rmsDb (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    double sum = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = start; i < start + length; ++i)
            sum += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
    // Both channels are pooled, hence twice the length, which must not be zero. The tiny offset
    // keeps the logarithm finite: silence reads -300 dB.
    return 10.0 * std::log10 (sum / (2.0 * length) + 1.0e-30);
}

double peakDb (const juce::AudioBuffer<float>& buffer)
{
    return juce::Decibels::gainToDecibels ((double) buffer.getMagnitude (0, buffer.getNumSamples()), -200.0);
}

double tailSeconds (const juce::AudioBuffer<float>& buffer, int start)
{
    const int frame = (int) (0.05 * sampleRate);
    // Holds the end of the last loud frame, so quiet gaps before it count as tail. The result
    // moves in steps of 0.05 s and is 0 when no frame is loud.
    int lastLoud = start;
    for (int pos = start; pos + frame <= buffer.getNumSamples(); pos += frame)
        if (rmsDb (buffer, pos, frame) > -60.0)
            lastLoud = pos + frame;
    return (lastLoud - start) / sampleRate;
}

double stereoCorrelation (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (int i = start; i < start + length; ++i)
    {
        const double l = buffer.getSample (0, i), r = buffer.getSample (1, i);
        lr += l * r;
        ll += l * l;
        rr += r * r;
    }
    // Means are not removed. Equal channels give 1, inverted ones -1, and a silent channel 0
    // thanks to the offset.
    return lr / std::sqrt (ll * rr + 1.0e-30);
}

double bandShareNear (const juce::AudioBuffer<float>& buffer, int start, const std::vector<double>& frequencies)
{
    // The range covers 131072 samples, about 2.73 s, and the bins lie about 0.37 Hz apart.
    constexpr int order = 17, n = 1 << order;
    std::vector<std::complex<double>> bins ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / n);
        bins[(size_t) i] = window * 0.5 * (buffer.getSample (0, start + i) + buffer.getSample (1, start + i));
    }

    // Reorders the samples by bit-reversed index for the in-place transform below. j counts up
    // from its top bit: for n = 8 it runs 4, 2, 6 and so on. Testing i < j swaps each pair once;
    // swapping twice would undo it.
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (bins[(size_t) i], bins[(size_t) j]);
    }
    // Each pass merges neighbouring transforms of half the length into one of full length, until a
    // single one spans all n.
    for (int length = 2; length <= n; length <<= 1)
    {
        const auto step = std::polar (1.0, -juce::MathConstants<double>::twoPi / length);
        for (int i = 0; i < n; i += length)
        {
            std::complex<double> w (1.0);
            for (int k = 0; k < length / 2; ++k, w *= step)
            {
                const auto u = bins[(size_t) (i + k)], v = bins[(size_t) (i + k + length / 2)] * w;
                bins[(size_t) (i + k)] = u + v;
                bins[(size_t) (i + k + length / 2)] = u - v;
            }
        }
    }

    double total = 0.0, near = 0.0;
    const double semitone = std::pow (2.0, 1.0 / 12.0);
    // Skips the constant offset, and the upper half, which mirrors the lower for real input.
    for (int k = 1; k < n / 2; ++k)
    {
        const double power = std::norm (bins[(size_t) k]);
        const double f = k * sampleRate / n;
        total += power;
        for (const auto centre : frequencies)
            if (f >= centre / semitone && f <= centre * semitone)
            {
                near += power;
                // Semitone bands of close frequencies can overlap; stopping at the first match
                // counts a bin once and keeps the share at 1 or below.
                break;
            }
    }
    return total > 0.0 ? near / total : 0.0;
}

double onsetsPerSecond (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    const int frame = (int) (0.005 * sampleRate);
    std::vector<double> levels;
    for (int pos = start; pos + frame <= start + length; pos += frame)
        levels.push_back (rmsDb (buffer, pos, frame));

    int onsets = 0;
    size_t last = 0;
    bool any = false;
    // Two frames back is 10 ms and eight frames are 40 ms. The gap runs from the last counted
    // onset, and any lets the first one through without a gap.
    for (size_t i = 2; i < levels.size(); ++i)
        if (levels[i] > -40.0 && levels[i] - levels[i - 2] >= 12.0 && (! any || i - last >= 8))
        {
            ++onsets;
            last = i;
            any = true;
        }
    return onsets / (length / sampleRate);
}

std::vector<double> envelope (const juce::AudioBuffer<float>& buffer, int frameSamples)
{
    std::vector<double> result;
    // An incomplete last frame is dropped: 10 s in frames of 240 samples give 2000 values.
    for (int pos = 0; pos + frameSamples <= buffer.getNumSamples(); pos += frameSamples)
    {
        double sum = 0.0;
        for (int i = pos; i < pos + frameSamples; ++i)
        {
            const double m = 0.5 * (buffer.getSample (0, i) + buffer.getSample (1, i));
            sum += m * m;
        }
        result.push_back (std::sqrt (sum / frameSamples));
    }
    return result;
}

double correlation (const std::vector<double>& a, size_t aStart, const std::vector<double>& b, size_t bStart, size_t length)
{
    double ma = 0.0, mb = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        ma += a[aStart + i];
        mb += b[bStart + i];
    }
    // Removing each range's own mean leaves only the shape to compare: a louder copy still gives
    // 1, while a flat range gives 0.
    ma /= (double) length;
    mb /= (double) length;

    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        const double x = a[aStart + i] - ma, y = b[bStart + i] - mb;
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return ab / std::sqrt (aa * bb + 1.0e-30);
}
}
