#include "core/TailLength.h"

#include "core/Parameters.h"
#include "engine/CircularBuffer.h"

#include <algorithm>
#include <cmath>

namespace
{
// The knob, or the last value the modulation gave it when that is further along.
double furthest (const MPF& parameter)
{
    const float knob = clampUnit (parameter.get());
    const float modulated = clampUnit (parameter.getLastModulatedValue());
    return (double) parameter.scaled (std::max (knob, modulated));
}

double nearest (const MPF& parameter)
{
    const float knob = clampUnit (parameter.get());
    const float modulated = clampUnit (parameter.getLastModulatedValue());
    return (double) parameter.scaled (std::min (knob, modulated));
}

double finiteAtLeast (double value, double floor)
{
    return std::isfinite (value) ? std::max (value, floor) : floor;
}
}

TailLength::Settings TailLength::fromParameters (const Parameters& p, double bpm)
{
    Settings s;
    s.bpm = bpm;
    s.feedback = furthest (*p.feedback);
    s.feedbackBeats = furthest (*p.feedbackTime);
    s.patternBeats = (double) p.positionDelayBeatsRange->getStaticValueScaled();
    s.scatterMs = furthest (*p.positionRandomMs);

    // A grain lasts its size in periods of the grain rate.
    const double rate = nearest (*p.rateHz);
    s.grainSeconds = rate > 0.0 ? furthest (*p.sizeFactor) / rate : 0.0;

    const double octaves = furthest (*p.pitch) + std::abs (furthest (*p.pitchMovement));
    s.fastestSpeed = std::exp2 (octaves) * std::abs (furthest (*p.rawReadRateParameter));
    return s;
}

double TailLength::seconds (const Settings& s)
{
    const double bpm = std::isfinite (s.bpm) && s.bpm > 0.0 ? s.bpm : 130.0;
    const double secondsPerBeat = 60.0 / bpm;
    const double history = CircularBuffer::historySeconds;

    const double grain = std::min (finiteAtLeast (s.grainSeconds, 0.0), history);

    // The furthest behind the input a grain starts reading. A grain faster than the input is
    // moved back so that it ends where it would have started.
    double reach = finiteAtLeast (s.patternBeats, 0.0) * secondsPerBeat + finiteAtLeast (s.scatterMs, 0.0) / 1000.0;
    reach += grain * std::max (0.0, finiteAtLeast (s.fastestSpeed, 0.0) - 1.0);
    reach = std::min (reach, history);

    const double once = reach + grain + settleSeconds;
    const double feedback = std::isfinite (s.feedback) ? std::clamp (s.feedback, 0.0, 1.0) : 0.0;

    if (feedback <= 0.0)
        return std::min (once, maximumSeconds);
    if (feedback >= 1.0)
        return maximumSeconds;

    // One lap: the echo enters the history a feedback time after the grain that made it, and
    // a grain reads it back at most one reach later and spreads it over its length.
    const double lap = finiteAtLeast (s.feedbackBeats, 0.0) * secondsPerBeat + reach + grain;
    const double laps = std::ceil (std::log (silenceRatio) / std::log (feedback));
    return std::min (once + laps * lap, maximumSeconds);
}
