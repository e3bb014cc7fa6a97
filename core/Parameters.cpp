/*
 * Builds the table of modulatable parameters, connects modulation sources to them through links,
 * and draws random settings. buildParameterTable has to run before the constructor body, which
 * uses its pointers to wire curves, modulators and locks, adds the two built-in links and then
 * splits ownership between the host and an internal holder. Raw pointers in the lookup tables stay
 * valid through that split because just the owning pointers move. Links change under the
 * re-entrant stateLock and reach the audio thread as a published table, so an edit to a link
 * record has no effect there until it is published.
 */
#include "core/Parameters.h"
#include "guarded_io/JsonReader.h"
#include "core/MyLogger.h"
#include "core/ScopedTimer.h"
#include "core/VeskUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

namespace
{
float identity (float x) { return x; }
float bipolar (float x) { return 2.0f * x - 1.0f; }
// Exponential around the middle: 0 gives 1/16, 0.5 gives 1 and 1 gives 16, so equal knob travel
// multiplies the rate equally.
float lfoRate (float x) { return std::pow (2.0f, 8.0f * (x - 0.5f)); }
// Runs from 20 Hz at 0 to 20 kHz at 1, evenly in pitch; 0.5 gives about 632 Hz, not the arithmetic
// middle.
float cutoffHz (float x) { return 20.0f * std::pow (1000.0f, x); }
// Gives 0.5 at 0, 1 at 0.25 and 8 at 1.
float filterQ (float x) { return std::pow (2.0f, 4.0f * x - 1.0f); }
// Rounding the exponent leaves five lengths: 2, 4, 8, 16 and 32. The middle, 0.5, gives round(2) +
// 1 = 3 and so 8.
float sequencerLength (float x) { return std::pow (2.0f, std::round (4.0f * x) + 1.0f); }

float timeWarpLengthOfStep (double step)
{
    // Equals 2^(step - 1): step 0 gives 0.5 and step 5 gives 16. It also continues past the table,
    // so step 6 would give 32.
    return (float) (16.0 * std::pow (2.0, 5.0 * (step / 5.0 - 1.0)));
}

// timeWarpLengthOfStep of the steps 0 to 5: the powers of two come out exact.
constexpr std::array<float, 6> timeWarpLengths { 0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f };

// The entry at round(x * (size - 1)), computed in single precision.
float listEntry (const std::vector<float>& list, float x)
{
    // The list must hold at least one entry; an empty one would make last -1 and leave no valid
    // index.
    const int last = (int) list.size() - 1;
    // With six entries, 0.5 gives 2.5, which rounds away from zero to index 3.
    const int index = (int) std::round (clampUnit (x) * (float) last);
    return list[(size_t) juce::jlimit (0, last, index)];
}

// Rounds half away from zero, the rounding of every parameter text.
double roundHalfAway (double v)
{
    // NaN and infinity become 0, so a broken value still has a text and the integer cast in
    // integerText never receives one of them.
    return std::isfinite (v) ? std::round (v) : 0.0;
}

// The framework's default float text: up to six significant digits, no trailing zeros.
juce::String floatText (double v)
{
    return juce::String ((float) v);
}

juce::String integerText (double v)
{
    // Going through an integer also removes a negative zero: -0.4 rounds to -0.0 and prints as
    // "0".
    return juce::String ((juce::int64) roundHalfAway (v));
}

// A fixed number of decimals, rounded half away from zero, never showing "-0.0".
juce::String decimalText (double v, int decimals)
{
    const double scale = std::pow (10.0, decimals);
    const double rounded = roundHalfAway (v * scale) / scale;
    // Adding 0.0 turns -0.0 into +0.0. With one decimal, -0.04 scales to -0.4, rounds to -0.0 and
    // would otherwise print with a minus sign.
    return juce::String (rounded + 0.0, decimals);
}

// The sign follows the number shown, so a value just below zero reads "+0", not "-0".
juce::String signedText (const juce::String& shownNumber)
{
    // Works on the finished text rather than the value, so rounding has already decided whether a
    // minus is left. Pass in text that is already rounded.
    if (shownNumber.startsWithChar ('-'))
        return shownNumber;
    return "+" + shownNumber;
}

juce::String cutoffText (float hz)
{
    // The unit is chosen before rounding: 999.6 still takes this branch and reads "1000 Hz", while
    // 1000 reads "1.0kHz" and 1250 reads "1.3kHz".
    if (hz < 1000.0f)
        return integerText (hz) + " Hz";
    return decimalText (hz / 1000.0, 1) + "kHz";
}

juce::String percentText (float unit)
{
    return integerText (100.0 * unit) + "%";
}

// Text functions receive the normalised value; most describe the real value.
void setRealText (MPF* parameter, std::function<juce::String (float)> textOfRealValue)
{
    // The lambda is stored in the very parameter it captures, so the raw pointer lives as long as
    // the function does. scaled() is called at display time, so scales that depend on another
    // parameter show the current result.
    parameter->textFunction = [parameter, textOfRealValue] (float x) { return textOfRealValue (parameter->scaled (x)); };
}
} // namespace

// The order of the steps below matters: modulators are registered before the first links look them
// up by id, and the basic flags are set before ownership is handed out.
Parameters::Parameters (TimeInfo& timeInfoToUse)
    : timeInfo (timeInfoToUse)
{
    // Held in locals until the end so that these two follow the basic parameters in
    // heldHostParameters. Their raw pointers are taken before the move and remain valid after it.
    auto ownedPitchQuant = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "PitchQuant", 1 }, "Pitch Quantization", true);
    auto ownedPingPong = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "pingpong", 1 }, "Ping Pong", false);
    // Kept apart from the other host parameters, because releaseStepEditorToggle hands it over on
    // its own.
    heldStepEditorToggle = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "StepEditorToggle", 1 }, "Step Editor Toggle", false);
    pitchQuant = ownedPitchQuant.get();
    pingPong = ownedPingPong.get();
    stepEditorToggle = heldStepEditorToggle.get();

    // Curve wiring: grids for snapping and drawing; the time warp wired its skew and amount.
    timeWarp.formula.gridMPF = timeWarpQuantization;
    random1.formula.gridMPF = rand1Quantization;
    random3.formula.gridMPF = rand3Quantization;
    random3.useCache = true;
    sequencer1.formula.gridMPF = grainSequencerQuantization;
    sequencer2.formula.gridMPF = grainSequencer2Quantization;
    drawableLFO1.formula.gridMPF = drawableLFO1Quantization;

    // Registration fills the id lookup that makeLink uses. A modulator left out of this list
    // cannot be the source of a link, and its curve, if it has one, gets neither the lock nor the
    // snapshot store below.
    for (InterModulator* modulator : std::initializer_list<InterModulator*> {
             &timeWarp, &unison1, &unison2, &unison3, &unisonList1, &lfo1, &lfo2, &lfo3, &octaveNoise1,
             &random1, &random2, &random3, &random4, &randomBias1, &sequencer1, &sequencer2, &arpeggiator,
             &timeWarpDerivative, &macro1, &macro2, &macro3, &macro4, &iMacro1, &iMacro2, &iMacro3, &drawableLFO1 })
        addInterModulator (modulator);

    linkRouting.setRetiredSnapshots (&retiredSnapshots);
    // All parameters share one routing table and one lock, and receive both before
    // setLinksBasedOnMode adds the first links.
    for (auto* parameter : allMPFs)
    {
        parameter->setLinkRouting (&linkRouting);
        parameter->setStateLock (&stateLock);
    }
    // Just the modulators that own a curve need this; for the others the cast gives null and they
    // are passed over.
    for (auto* modulator : modulators)
        if (auto* curve = dynamic_cast<CurveModulator*> (modulator))
        {
            curve->formula.setRetiredSnapshots (&retiredSnapshots);
            curve->formula.setStateLock (&stateLock);
        }

    // Spares early reallocations and nothing more: the vector holds owning pointers, so the
    // address of a link does not change when it grows.
    links.reserve (100);
    setLinksBasedOnMode();

    setTextFunctions();
    // randomize leaves a locked parameter alone, so the warp amount keeps its value there until
    // something unlocks it.
    positionDelayBeatsAmount->isLocked = true;
    MyLogger::write ("-- end of parameters construction");
    setDescriptions();

    // Membership in this list decides which parameters go to the host. Its order does not matter,
    // since the host list follows the order of the addMPF calls.
    basicMPFs = { rateHz, pitch, positionRandomMs, feedback,
                  macro1Amount, macro2Amount, macro3Amount, macro4Amount,
                  wetMix, positionDelayBeatsAmount, positionDelayBeatsRange, timeWarpQuantization,
                  timeWarpSkewBiNorm, bandsplitLowCutoff, bandsplitHighCutoff, outGainDb };
    for (auto* parameter : basicMPFs)
        parameter->isBasic = true;

    // Needs the isBasic flags set just above; a parameter flagged later would already have gone to
    // the internal host.
    handOutOwnership();
    heldHostParameters.push_back (std::move (ownedPitchQuant));
    heldHostParameters.push_back (std::move (ownedPingPong));
}

// Creates the parameters and their scale functions, which map a normalised 0..1 value to the real
// one. The order of the addMPF calls becomes the order of allMPFs and of the host list, so moving
// a line reorders what the host receives.
bool Parameters::buildParameterTable()
{
    MyLogger::init();
    MyLogger::write ("-- start of parameters construction");

    const auto grid = [this] (float x) { return listEntry (gridSizes, x); };
    // One snap point per list entry: six entries give steps of 0.2. The list needs at least two
    // entries, or this divides by zero.
    const float gridSnap = 1.0f / (float) (gridSizes.size() - 1);

    positionDelayBeatsAmount = addMPF ("Time Warp Amount", 9, 1.0f, identity);
    positionDelayBeatsRange = addMPF ("Time Warp Length", 8, 0.5f, [] (float x)
    {
        // Whole steps of 5x only, so the length is always exactly 1/2, 1, 2, 4, 8 or 16 beats.
        // Every grain onset reads it twice: the six lengths are worked out once.
        const double step = std::round (5.0 * (double) x);
        // For the default 0.5, 2.5 rounds to step 3 and gives 4 beats. Steps outside the table,
        // NaN included, fall through to the formula instead of indexing out of range.
        return step >= 0.0 && step < (double) timeWarpLengths.size() ? timeWarpLengths[(size_t) step]
                                                                     : timeWarpLengthOfStep (step);
    }, 0.2f);
    positionDelayBeats = addMPF ("position delay beats", 4, 0.0f, [this] (float x)
    {
        // Depends on a second parameter, read on each call: 0.5 with a length of 4 beats gives 2
        // beats, and changing the length changes this result too.
        return x * positionDelayBeatsRange->getStaticValueScaled();
    });
    // From 1 Hz to 1024 Hz; the default 0.9 gives 2^9 = 512 Hz.
    rateHz = addMPF ("Resolution", 1, 0.9f, [] (float x) { return std::pow (2.0f, 10.0f * x); });
    // The real value is in octaves, from -2 to +2, with no shift at 0.5. The display multiplies it
    // by 12 to show semitones.
    pitch = addMPF ("Pitch", 2, 0.5f, [] (float x) { return 4.0f * x - 2.0f; });
    pitch->isBipolar = true;
    pitchMovement = addMPF ("pitch movement", 25, 0.0f, identity);
    reverseHighPitchGrains = addMPF ("rev on pitch up", 31, 0.0f, identity);
    alwaysReverseGrains = addMPF ("always rev", 32, 0.0f, identity);
    sizeFactor = addMPF ("sizeFactor", 3, 0.2f, [] (float x) { return 6.0f * x + 1.0f; });
    timeWarpSkewBiNorm = addMPF ("Time Warp Skew", 30, 0.5f, bipolar);
    // The fourth power spreads small times over much of the range: 0.5 gives 64 ms, while 1 gives
    // 1024 ms.
    positionRandomMs = addMPF ("Scatter", 5, 0.0f, [] (float x) { return 1024.0f * x * x * x * x; });
    // The snap of one seventh lands on the whole numbers 1 to 8; the scale itself does not round,
    // so values between snap points give fractions.
    numVoices = addMPF ("num voices", 6, 0.0f, [] (float x) { return 7.0f * x + 1.0f; }, 1.0f / 7.0f);
    pan0To1 = addMPF ("pan", 7, 0.5f, identity);
    wetMix = addMPF ("Wet Mix", 10, 1.0f, identity);
    timeWarpQuantization = addMPF ("Graph Quantization", 11, 0.0f, grid, gridSnap);
    feedback = addMPF ("Feedback", 12, 0.0f, identity);
    inputPan0To1 = addMPF ("input pan", 27, 0.5f, identity);
    autocorrelate = addMPF ("autocorrelate", 13, 0.0f, identity);
    unisonAmount = addMPF ("unison amount", 14, 1.0f, identity);
    unisonAmount2 = addMPF ("unison amount 2", 28, 1.0f, identity);
    unisonAmount3 = addMPF ("unison amount 3", 29, 1.0f, identity);
    lfo1Amount = addMPF ("lfo1 amount", 15, 1.0f, identity);
    lfo1Rate = addMPF ("lfo1 rate", 16, 0.5f, lfoRate);
    lfo1Phase = addMPF ("lfo1 phase", 26, 0.0f, identity);
    lfo2Amount = addMPF ("lfo2 amount", 50, 1.0f, identity);
    lfo2Rate = addMPF ("lfo2 rate", 51, 0.5f, lfoRate);
    lfo2Phase = addMPF ("lfo2 phase", 52, 0.0f, identity);
    lfo3Amount = addMPF ("lfo3 amount", 53, 1.0f, identity);
    lfo3Rate = addMPF ("lfo3 rate", 54, 0.5f, lfoRate);
    lfo3Phase = addMPF ("lfo3 phase", 55, 0.0f, identity);
    octaveNoiseAmount = addMPF ("octave noise amount", 82, 1.0f, identity);
    // The quarter snaps give 1, 2, 4, 8 and 16 beats, one doubling per step.
    drawableLFO1RateBeats = addMPF ("drawable lfo1 rate", 56, 0.0f, [] (float x) { return 16.0f * std::pow (2.0f, 4.0f * (x - 1.0f)); }, 0.25f);
    drawableLFO1Amount = addMPF ("drawable lfo1 amt", 57, 1.0f, identity);
    drawableLFO1Phase = addMPF ("drawable lfo1 phase", 58, 0.0f, identity);
    // Snaps in quarters although the grid has six entries (so 24 steps cannot be snapped to);
    // kept as the profiles and the interface know it.
    drawableLFO1Quantization = addMPF ("drawable lfo1 quant", 59, 0.0f, grid, 0.25f);
    biquadCutoffHz = addMPF ("biquad cutoff hz", 17, 1.0f, cutoffHz);
    biquadQ = addMPF ("biquad Q", 18, 0.15f, filterQ);
    bandsplitLowCutoff = addMPF ("Bandsplit Low Cutoff", 36, 0.0f, cutoffHz);
    // The low edge is read on each call, so raising it can move this result without touching this
    // parameter. With the low edge at 0.5 and this one at 0.3, the result is the low edge's 632
    // Hz.
    bandsplitHighCutoff = addMPF ("Bandsplit High Cutoff", 37, 1.0f, [this] (float x)
    {
        // The high edge never falls below the low edge.
        return cutoffHz (juce::jmax (x, clampUnit (bandsplitLowCutoff->get())));
    });
    setRealText (bandsplitLowCutoff, cutoffText);
    setRealText (bandsplitHighCutoff, cutoffText);
    ngTimeWarpOnOff = addMPF ("ngTimeWarpOnOff", 84, 0.0f, identity);
    freqShift = addMPF ("freq shift", 20, 0.5f, [] (float x) { return 1000.0f * (2.0f * x - 1.0f); });
    rand1Amount = addMPF ("rand1 amount", 19, 1.0f, identity);
    rand2Amount = addMPF ("rand2 amount", 23, 1.0f, identity);
    rand1Quantization = addMPF ("rand1 quant", 24, 0.0f, grid, gridSnap);
    rand3Amount = addMPF ("rand3 amount", 33, 1.0f, identity);
    rand4Amount = addMPF ("rand4 amount", 35, 1.0f, identity);
    rand3Quantization = addMPF ("rand3 quant", 34, 0.0f, grid, gridSnap);
    macro1Amount = addMPF ("Profile Macro 1", 21, 0.5f, identity);
    macro2Amount = addMPF ("Profile Macro 2", 22, 0.5f, identity);
    macro3Amount = addMPF ("Profile Macro 3", 43, 0.5f, identity);
    macro4Amount = addMPF ("Profile Macro 4", 44, 0.5f, identity);
    iMacro1Amount = addMPF ("iMacro1", 79, 1.0f, identity);
    iMacro2Amount = addMPF ("iMacro2", 80, 1.0f, identity);
    iMacro3Amount = addMPF ("iMacro3", 81, 1.0f, identity);
    // From 2 at 0 to 2048 at 1, doubling with each tenth; the default 0.5 gives 64.
    envelopeFollowerRelease = addMPF ("envF release", 38, 0.5f, [] (float x) { return std::pow (2.0f, 10.0f * x + 1.0f); });
    duckingAmtBiNorm = addMPF ("duck amount", 39, 0.5f, bipolar);
    feedbackTime = addMPF ("feedback time", 40, 1.0f, [this] (float x) { return listEntry (feedbackTimes, x); },
                           1.0f / (float) (feedbackTimes.size() - 1));
    amp = addMPF ("amp", 41, 1.0f, identity);
    // Runs from -60 to +10 dB. The default of 6/7 is the point where 70x equals 60, which is 0 dB.
    outGainDb = addMPF ("Out Gain", 42, 6.0f / 7.0f, [] (float x) { return 70.0f * x - 60.0f; });
    randomBias1Amount = addMPF ("randBias1 amt", 46, 0.0f, identity);
    randomBias1Bias = addMPF ("randBias1 bias", 45, 0.0f, identity);
    grainSequencerAmount = addMPF ("grain seq amt", 47, 1.0f, identity);
    grainSequencerLength = addMPF ("grain seq length", 48, 0.5f, sequencerLength, 0.25f);
    grainSequencerQuantization = addMPF ("grain sequencer quant", 49, 0.0f, grid, gridSnap);
    grainSequencer2Amount = addMPF ("grain seq2 amt", 72, 1.0f, identity);
    grainSequencer2Length = addMPF ("grain seq2 length", 73, 0.5f, sequencerLength, 0.25f);
    grainSequencer2Quantization = addMPF ("grain seq2 quant", 74, 0.0f, grid, gridSnap);
    arpeggiatorNoteIndex = addMPF ("arp note index", 60, 0.0f, identity);
    // Snaps in sixths while the scale index moves in fifths (two snap points give "pent maj");
    // kept as the profiles and the interface know it.
    arpeggiatorScaleType = addMPF ("arp scale", 61, 0.0f, [this] (float x)
    {
        return std::round ((float) (scaleCount - 1) * clampUnit (x));
    }, 1.0f / (float) scaleCount);
    setRealText (arpeggiatorScaleType, [this] (float r)
    {
        return scaleNames[(size_t) juce::jlimit (0, (int) scaleNames.size() - 1, (int) r)];
    });
    // Just two results within 0..1: 1 below the middle and 2 from 0.5 upwards, so the snap points
    // 0.5 and 1 mean the same.
    arpeggiatorOctaveRange = addMPF ("arp oct range", 62, 0.0f, [] (float x) { return std::round (x) + 1.0f; }, 0.5f);
    movingBiquadCutoffHz = addMPF ("mb cutoff hz", 63, 0.5f, identity);
    movingBiquadQ = addMPF ("mb q", 64, 0.5f, filterQ);
    movingBiquadAmount = addMPF ("mb movment", 65, 0.5f, bipolar);
    movingBiquadSkew = addMPF ("mb skew", 66, 0.5f, [] (float x) { return 4.0f * x - 2.0f; });
    movingBiquadCascades = addMPF ("mb cascades", 67, 0.0f, [] (float x) { return std::round (7.0f * x) + 1.0f; });
    movingBiquadMix = addMPF ("mb mix", 68, 1.0f, identity);
    movingBiquadGainComp = addMPF ("mb gain", 69, 0.1f, [] (float x) { return 0.45f * x; });
    sampleRateReduction = addMPF ("sample rate reduction", 70, 0.0f, [] (float x) { return std::pow (2.0f, 12.0f * x); });
    sampleRateReductionMix = addMPF ("srr mix", 71, 1.0f, identity);
    limiter1PreGainDb = addMPF ("limiter 1 pregain", 75, 0.5f, [] (float x) { return 40.0f * x - 20.0f; });
    limiter1ThresholdDb = addMPF ("limiter 1 thres", 76, 1.0f, [] (float x) { return 20.0f * x - 20.0f; });
    // From -1 to 3, with the default 0.5 giving 1.
    rawReadRateParameter = addMPF ("raw read rate", 77, 0.5f, [] (float x) { return 4.0f * x - 1.0f; });
    timeWarpDerivativeAmount = addMPF ("tw deriv amount", 78, 1.0f, bipolar);
    correlationQuality = addMPF ("correlation quality", 83, 1.0f, bipolar);
    return true;
}

Parameters::~Parameters()
{
    // The links point into parameters that the processor may delete after this object.
    detachAllLinks();
}


MPF* Parameters::addMPF (const juce::String& name, int id, float defaultValue,
                         std::function<float (float)> scaleFunction, float snap)
{
    // Ownership stays here until handOutOwnership. The object sits on the heap, so the pointer
    // taken next survives growth of the vector and the later change of owner.
    unplacedMPFs.push_back (std::make_unique<MPF> (name, id, defaultValue, std::move (scaleFunction)));
    auto* parameter = unplacedMPFs.back().get();
    parameter->setQuantizationInterval (snap);

    allMPFs.push_back (parameter);
    // Ids must be unique: a repeated one would replace the earlier entry here, while both
    // parameters stayed in allMPFs.
    mpfsById[id] = parameter;
    return parameter;
}

// Needs the finished table. Functions set through setRealText receive the scaled value; those
// assigned to textFunction directly receive the normalised one.
void Parameters::setTextFunctions()
{
    wetMix->textFunction = [] (float x) { return floatText (std::round (100.0f * x)) + "%"; };

    setRealText (outGainDb, [] (float db) { return signedText (integerText (db)) + "dB"; });

    // Time Warp Amount reads its normalised value.
    positionDelayBeatsAmount->textFunction = [] (float x) { return floatText (std::round (100.0f * x)) + "%"; };

    setRealText (positionDelayBeatsRange, [] (float beats) { return VeskUtils::printFraction (beats); });

    setRealText (timeWarpQuantization, [] (float steps)
    {
        // Zero means no grid and is caught before the division. Otherwise the text is the size of
        // one step, so 16 steps are shown as the fraction 1/16.
        return steps == 0.0f ? juce::String ("0") : VeskUtils::printFraction (1.0f / steps);
    });

    // Unlike the graph grid above, these show the number of steps itself, not its reciprocal, so
    // zero needs no special case.
    for (auto* stepCount : { rand3Quantization, grainSequencerQuantization, grainSequencer2Quantization })
        setRealText (stepCount, [] (float steps) { return VeskUtils::printFraction (steps); });

    // Adding 0.0 clears a negative zero left by rounding, so a skew just under the centre reads
    // "+0%".
    setRealText (timeWarpSkewBiNorm, [] (float r) { return signedText (floatText (roundHalfAway (100.0 * r) + 0.0)) + "%"; });

    setRealText (rateHz, [] (float hz) { return integerText (hz) + " Hz"; });

    setRealText (pitch, [] (float octaves) { return signedText (decimalText (12.0 * octaves, 1)) + " st"; });

    setRealText (positionRandomMs, [] (float ms)
    {
        // The format is picked before rounding, so 9.96 reads "10.0 ms" and 10.4 reads "10 ms".
        return (ms < 10.0f ? decimalText (ms, 1) : integerText (ms)) + " ms";
    });

    setRealText (feedback, percentText);

    // The first two macros follow the profile's polarity; the last two always read 0..100 %.
    for (auto* macro : { macro1Amount, macro2Amount })
        setRealText (macro, [macro] (float r)
        {
            // Polarity is read when the text is made, so a profile can change it later without a
            // new text function. A value of 0.25 reads "25%" when unipolar and "-50%" when
            // bipolar.
            const double p = 100.0 * r;
            return integerText (macro->isBipolar ? 2.0 * p - 100.0 : p) + "%";
        });

    for (auto* macro : { macro3Amount, macro4Amount })
        setRealText (macro, percentText);
}

void Parameters::setDescriptions()
{
    rateHz->eduDescription = "Set the frequency at which new grains are generated";
    pitch->eduDescription = "Shift the processed audio's pitch up or down";
    positionRandomMs->eduDescription = "Introduce randomness to the playback position";
    feedback->eduDescription = "Add some of the grain engine's output signal back to the input";
    for (auto* macro : { macro1Amount, macro2Amount, macro3Amount, macro4Amount })
        macro->eduDescription = "this knob controls a profile-specific value";
    positionDelayBeatsAmount->eduDescription = "Scale the intensity of the time warping effect by shifting breakpoints along the vertical axis";
    positionDelayBeatsRange->eduDescription = "Set the duration of the processing window in beats";
    timeWarpQuantization->eduDescription = "Set the resolution of snap points on the graph and the length of steps in step drawing mode";
    timeWarpSkewBiNorm->eduDescription = "Change the graph shape by scaling its midpoint left or right from the center position";
    wetMix->eduDescription = "Set the blend of dry and processed signal ";
    outGainDb->eduDescription = "Set Vortelle's global output level";
}

// Gives each parameter exactly one owner: the host list for basic ones, the internal host for the
// rest. Call it once, after the isBasic flags are set.
void Parameters::handOutOwnership()
{
    for (auto& parameter : unplacedMPFs)
    {
        if (parameter->isBasic)
            heldHostParameters.push_back (std::move (parameter));
        else
            internalParameterHost.addParameter (parameter.release());
    }

    // Only emptied pointers remain at this point, so clearing deletes no parameter.
    unplacedMPFs.clear();
}

// Returns the basic parameters in creation order, the same order in which handOutOwnership queued
// them, not in the order of basicMPFs.
std::vector<MPF*> Parameters::getHostMPFs() const
{
    std::vector<MPF*> host;
    for (auto* parameter : allMPFs)
        if (std::find (basicMPFs.begin(), basicMPFs.end(), parameter) != basicMPFs.end())
            host.push_back (parameter);
    return host;
}

std::vector<MPF*> Parameters::getNonBasicMPFs() const
{
    std::vector<MPF*> nonBasic;
    for (auto* parameter : allMPFs)
        if (std::find (basicMPFs.begin(), basicMPFs.end(), parameter) == basicMPFs.end())
            nonBasic.push_back (parameter);
    return nonBasic;
}

MPF* Parameters::getMPFById (int id) const
{
    const auto it = mpfsById.find (id);
    return it != mpfsById.end() ? it->second : nullptr;
}

// A linear search by exact name; if two parameters shared a name, the one created first would be
// found.
MPF* Parameters::getMPFByName (const juce::String& displayName) const
{
    for (auto* parameter : allMPFs)
        if (parameter->name == displayName)
            return parameter;
    return nullptr;
}

// The caller becomes the owner. The held list is left empty, so a second call returns nothing.
std::vector<std::unique_ptr<juce::AudioProcessorParameter>> Parameters::releaseHostParameters()
{
    return std::exchange (heldHostParameters, {});
}

std::unique_ptr<juce::AudioParameterBool> Parameters::releaseStepEditorToggle()
{
    // A second call returns null, while the raw stepEditorToggle pointer keeps its value.
    return std::move (heldStepEditorToggle);
}

//==============================================================================
void Parameters::addInterModulator (InterModulator* modulator)
{
    modulators.push_back (modulator);
    modulatorsById[modulator->id] = modulator;
}

InterModulator* Parameters::getModulatorById (int id) const
{
    const auto it = modulatorsById.find (id);
    return it != modulatorsById.end() ? it->second : nullptr;
}

// Tells whether linking the source onto the destination would make the source depend on itself. If
// A already modulates an input of B, a link from B onto an input of A is found by walking from B
// to A and meeting that input.
bool Parameters::wouldFormLoop (const InterModulator& source, const MPF& destination) const
{
    const juce::ScopedLock locked (stateLock);
    // Walk everything a solve of the source reads: its parameters, the sources linked onto
    // them, their parameters, and so on. Reaching the destination closes a loop.
    std::vector<const InterModulator*> pending { &source };
    // Keeps a source that is reachable by several routes from being walked again, and guarantees
    // an end to the walk.
    std::vector<const InterModulator*> visited;

    while (! pending.empty())
    {
        const auto* modulator = pending.back();
        pending.pop_back();

        if (std::find (visited.begin(), visited.end(), modulator) != visited.end())
            continue;
        visited.push_back (modulator);

        for (const auto* input : modulator->getModulatedInputs())
        {
            if (input == &destination)
                return true;

            for (const auto* link : input->getInterLinks())
                if (link->source != nullptr)
                    pending.push_back (link->source);
        }
    }

    return false;
}

// Shared by the single and the batch path. Callers hold stateLock and send the change notification
// themselves. A null result means nothing was changed: an unknown id, a non-finite amount, a full
// list or a loop.
InterLink* Parameters::makeLink (int linkId, int sourceId, int destinationId, float amount, bool isBipolar, int linkType)
{
    auto* source = getModulatorById (sourceId);
    auto* destination = getMPFById (destinationId);

    if (source == nullptr || destination == nullptr || ! std::isfinite (amount) || (int) links.size() >= maxLinks)
        return nullptr;

    // Tested before the link exists, so a refusal leaves nothing to undo.
    if (wouldFormLoop (*source, *destination))
        return nullptr;

    auto link = std::make_unique<InterLink>();
    link->source = source;
    link->destination = destination;
    link->amount = amount;
    link->isBipolar = isBipolar;
    link->linkType = linkType;
    link->id = linkId;

    // The destination keeps a raw pointer. Moving the owner into links afterwards does not change
    // the address.
    destination->addInterLink (link.get());
    links.push_back (std::move (link));
    return links.back().get();
}

int Parameters::addInterLink (int sourceId, int destinationId, float amount, bool isBipolar, LinkType linkType)
{
    const juce::ScopedLock locked (stateLock);
    // The id is taken before the link is tried, so a refused link leaves a gap and a number is not
    // handed out twice.
    const int linkId = nextLinkId++;

    if (makeLink (linkId, sourceId, destinationId, amount, isBipolar, (int) linkType) == nullptr)
        return -1;

    notifyModMatrixChanged();
    return linkId;
}

int Parameters::addInterLinkBatch (const std::vector<juce::var>& elements)
{
    const juce::ScopedLock locked (stateLock);
    // Gathers the routing changes into one publication instead of one per link. Declared after the
    // lock, so it ends while the lock is still held.
    const LinkRouting::ScopedBatch batch (linkRouting);
    ScopedTimer timer ("addInterLinkBatch");

    // Capped at maxLinks, so a very long list cannot ask for a huge reservation; the outer max
    // keeps the request from falling below the current size.
    links.reserve (std::max (links.size(), std::min (links.size() + elements.size(), (size_t) maxLinks)));
    int made = 0;

    for (const auto& element : elements)
    {
        const auto read = [&element] (const char* key, const juce::var& fallback)
        {
            const auto* object = element.getDynamicObject();
            return object != nullptr && object->hasProperty (key) ? object->getProperty (key) : fallback;
        };

        // A number that could be an id, or nothing: a text would read as 0 (a real source), and
        // casting a number beyond the int range (1e10, NaN) is undefined.
        const auto readInt = [&read] (const char* key, int whenMissing) -> std::optional<int>
        {
            const auto number = JsonReader::finiteNumber (read (key, whenMissing));
            // The bound lies well inside the int range, so the cast below is defined; it drops
            // fractions, making 2.9 into 2.
            if (! number || std::abs (*number) > 1.0e9)
                return std::nullopt;
            return (int) *number;
        };

        const auto sourceId = readInt ("sourceID", -1);
        const auto destinationId = readInt ("destinationID", -1);
        const auto linkType = readInt ("linkType", 0);
        // Beyond the float range the narrowing would be undefined as well.
        const auto amount = (double) read ("amount", 0.0);
        const bool isBipolar = (bool) read ("isBipolar", true);

        // The link id is taken even for an element that names no link, as for every refusal.
        const int linkId = nextLinkId++;
        // Written as a negated comparison so that NaN, for which every comparison is false, is
        // refused together with values that are too large.
        if (! sourceId || ! destinationId || ! linkType || ! (std::abs (amount) <= (double) std::numeric_limits<float>::max()))
            continue;

        if (makeLink (linkId, *sourceId, *destinationId, (float) amount, isBipolar, *linkType) != nullptr)
            ++made;
    }

    // One notification for the whole batch, sent even when no element made a link.
    notifyModMatrixChanged();
    return made;
}

void Parameters::detachAllLinks()
{
    const juce::ScopedLock locked (stateLock);
    const LinkRouting::ScopedBatch batch (linkRouting);
    // The destinations drop their raw pointers before clear() frees the links they point to.
    for (auto& link : links)
        link->destination->removeInterLink (link.get());

    // The table without these links is published once, at the end of the batch (or of the
    // caller's, a profile switch); the records themselves were never read by the audio thread,
    // which reads the published table.
    links.clear();
}

void Parameters::clearInterLinks()
{
    // detachAllLinks takes the same lock again, which works because a juce::CriticalSection is
    // re-entrant.
    const juce::ScopedLock locked (stateLock);
    detachAllLinks();
    notifyModMatrixChanged();
}

void Parameters::removeModulation (int linkId)
{
    const juce::ScopedLock locked (stateLock);
    const auto it = std::find_if (links.begin(), links.end(), [linkId] (const auto& link) { return link->id == linkId; });
    if (it == links.end())
        return;

    (*it)->destination->removeInterLink (it->get());
    // Erasing frees the link, so it has to come after the destination has let go of it.
    links.erase (it);
    notifyModMatrixChanged();
}

// The lock ends with the call, so a returned pointer is valid only until its link is removed.
// getInterLinkCopies gives records that outlast that.
std::vector<InterLink*> Parameters::getInterLinks() const
{
    const juce::ScopedLock locked (stateLock);
    std::vector<InterLink*> result;
    result.reserve (links.size());
    for (const auto& link : links)
        result.push_back (link.get());
    return result;
}

std::vector<InterLink> Parameters::getInterLinkCopies() const
{
    const juce::ScopedLock locked (stateLock);
    std::vector<InterLink> result;
    result.reserve (links.size());
    for (const auto& link : links)
        result.push_back (*link);
    return result;
}

template <typename Edit>
bool Parameters::editInterLink (int linkId, Edit&& edit)
{
    const juce::ScopedLock locked (stateLock);
    const auto it = std::find_if (links.begin(), links.end(), [linkId] (const auto& link) { return link->id == linkId; });
    if (it == links.end())
        return false;

    // The change is made to the record under the lock and then published, since the audio thread
    // reads the published table. Unlike adding or removing a link, an edit does not run the change
    // callbacks.
    edit (**it);
    (*it)->destination->publishInterLinks();
    return true;
}

bool Parameters::setInterLinkAmount (int linkId, float amount)
{
    // Refuses NaN and infinity, as makeLink does, before they can reach the published table.
    if (! std::isfinite (amount))
        return false;
    return editInterLink (linkId, [amount] (InterLink& link) { link.amount = amount; });
}

bool Parameters::setInterLinkBipolar (int linkId, bool isBipolar)
{
    return editInterLink (linkId, [isBipolar] (InterLink& link) { link.isBipolar = isBipolar; });
}

bool Parameters::setInterLinkType (int linkId, int linkType)
{
    return editInterLink (linkId, [linkType] (InterLink& link) { link.linkType = linkType; });
}

// Stores the address, not a copy: the function object must stay alive until it is removed.
// Registering the same address twice gets it called twice, and each removal takes out one entry.
void Parameters::addModMatrixChangeCallback (std::function<void()>* callback)
{
    modMatrixChangeCallbacks.push_back (callback);
}

void Parameters::removeModMatrixChangeCallback (std::function<void()>* callback)
{
    const auto it = std::find (modMatrixChangeCallbacks.begin(), modMatrixChangeCallbacks.end(), callback);
    if (it != modMatrixChangeCallbacks.end())
        modMatrixChangeCallbacks.erase (it);
}

void Parameters::notifyModMatrixChanged()
{
    // The callbacks belong to the interface. A profile applied by a host restoring state on its
    // own thread tells them later, on the message thread, instead of touching components there.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager != nullptr && ! messageManager->isThisTheMessageThread())
    {
        // Captures a weak reference rather than this, so a call that arrives after the object is
        // gone finds no anchor and does nothing.
        juce::MessageManager::callAsync ([anchor = std::weak_ptr<Parameters*> (asyncAnchor)]
        {
            if (const auto parameters = anchor.lock())
                (*parameters)->notifyModMatrixChanged();
        });
        return;
    }

    // A copy: a callback may unregister itself. One that holds no function is skipped rather
    // than thrown out of a profile load.
    const auto callbacks = modMatrixChangeCallbacks;
    // The copy still contains callbacks unregistered during this loop, so their function objects
    // must stay alive until the loop has finished.
    for (auto* callback : callbacks)
        if (callback != nullptr && *callback)
            (*callback)();
}

void Parameters::setLinksBasedOnMode()
{
    const juce::ScopedLock locked (stateLock);
    // Sources 0 and 1 are looked up by id, so both must be registered by now; a refusal would pass
    // unnoticed because the result is not checked.
    addInterLink (0, positionDelayBeats->id, 1.0f, false, LinkType::additive);
    addInterLink (1, pan0To1->id, 1.0f, true, LinkType::additive);
}

namespace
{
// The C library generator is fine here: randomisation runs on the message thread only.
double randomDraw()
{
    return (double) std::rand() / 2147483647.0;
}

// The thresholds are single-precision constants compared against double draws.
bool drawAtMost (float threshold)
{
    return randomDraw() <= (double) threshold;
}

template <size_t size>
float pickFrom (const float (&table)[size])
{
    // Rounding gives the two end entries half the chance of an inner one. With four entries and
    // even draws, the ends come up 1/6 of the time each and the inner two 1/3 each.
    const auto index = (size_t) std::round ((double) (size - 1) * randomDraw());
    return table[std::min (index, size - 1)];
}
} // namespace

void Parameters::randomize()
{
    const juce::ScopedLock locked (stateLock);
    // Graph grids 0, 0, 0, 16, 16, 16, 16, 24, 24, 32, 32, 32, 48, 64, 64.
    static constexpr float gridTable[] = { 0.0f, 0.0f, 0.0f, 0.2f, 0.2f, 0.2f, 0.2f, 0.4f, 0.4f, 0.6f, 0.6f, 0.6f, 0.8f, 1.0f, 1.0f };
    // -2, -1, +1 and +2 octaves.
    static constexpr float pitchJumps[] = { 0.0f, 0.25f, 0.75f, 1.0f };

    // Values are normalised, not real ones. The value function runs just for unlocked parameters,
    // so a locked one uses up no random draws.
    const auto setUnlocked = [] (MPF* parameter, const std::function<double()>& value)
    {
        if (! parameter->isLocked)
            parameter->setValueNotifyingHost ((float) value());
    };

    setUnlocked (rateHz, randomDraw);
    setUnlocked (feedback, randomDraw);
    setUnlocked (positionDelayBeatsRange, randomDraw);
    setUnlocked (timeWarpQuantization, [] { return (double) pickFrom (gridTable); });

    for (auto* macro : { macro1Amount, macro2Amount, macro3Amount, macro4Amount })
        setUnlocked (macro, randomDraw);

    // Either clearly mixed or nearly all wet, never in between.
    setUnlocked (wetMix, []
    {
        const double a = randomDraw();
        const double b = randomDraw();
        // The first branch gives 0 to 0.6, with the square root favouring the upper part (0.25
        // becomes 0.3); the second gives 0.8 to 1.
        return a > 0.5 ? 0.6 * std::sqrt (b) : 0.8 + 0.2 * b;
    });

    setUnlocked (positionDelayBeatsAmount, [] { return drawAtMost (0.85f) ? 1.0 : randomDraw(); });
    setUnlocked (timeWarpSkewBiNorm, [] { return drawAtMost (0.85f) ? 0.5 : randomDraw(); });

    setUnlocked (positionRandomMs, []
    {
        // About two thirds of the draws give no scatter at all. For the rest, half take a square
        // root, which leans towards larger values.
        if (drawAtMost (0.68f))
            return 0.0;
        const double a = randomDraw();
        const double b = randomDraw();
        return a <= 0.5 ? std::sqrt (b) : b;
    });

    setUnlocked (pitch, []
    {
        // 62 % of the draws leave the pitch unshifted. The remaining 38 % split evenly between a
        // whole-octave jump and any value in the range.
        if (drawAtMost (0.62f))
            return 0.5;
        return randomDraw() <= 0.5 ? (double) pickFrom (pitchJumps) : randomDraw();
    });

    // The two edges move together so that the high edge never lies below the low one; the low
    // edge's lock holds both.
    if (! bandsplitLowCutoff->isLocked)
    {
        if (drawAtMost (0.65f))
        {
            bandsplitLowCutoff->setValueNotifyingHost (0.0f);
            bandsplitHighCutoff->setValueNotifyingHost (1.0f);
        }
        else
        {
            // The exponent favours low values and the factor keeps the edge at or below 0.8: a
            // draw of 0.25 gives 0.8 * 0.125 = 0.1.
            const auto low = (float) ((double) 0.8f * std::pow (randomDraw(), 1.5));
            bandsplitLowCutoff->setValueNotifyingHost (low);
            // Places the high edge in the space left above the low one: with low at 0.1, a draw of
            // 0.25 gives 0.1 + 0.9 * 0.5 = 0.55.
            bandsplitHighCutoff->setValueNotifyingHost ((float) (low + (1.0 - low) * std::sqrt (randomDraw())));
        }
    }

    // Comes last so that the new curve is generated for the grid drawn above. It uses plain
    // setPoints, unlike the two pattern methods below, which go through the undo manager.
    if (! timeWarp.formula.isLocked)
        timeWarp.formula.setPoints (generator.generate (currentGraphGrid()));
}

// Does not look at the curve's isLocked flag, so a locked curve is replaced as well; the same
// holds for randomizePatternWiggly.
void Parameters::randomizePatternSteppy()
{
    const juce::ScopedLock locked (stateLock);
    timeWarp.formula.setPointsNotifyingUndoManager (generator.generateSteppy (currentGraphGrid()));
}

void Parameters::randomizePatternWiggly()
{
    const juce::ScopedLock locked (stateLock);
    timeWarp.formula.setPointsNotifyingUndoManager (generator.generateWiggly (currentGraphGrid()));
}

int Parameters::currentGraphGrid() const
{
    // The scaled value is an entry of gridSizes, where 0 stands for no grid, so the generator must
    // accept zero.
    return (int) timeWarpQuantization->getStaticValueScaled();
}
