#pragma once

class Parameters;

// How long the effect can go on sounding after its input falls silent, for hosts that end an
// offline render or put a plug-in to sleep once its tail has passed. Grains read the history up
// to one time-warp pattern (plus scatter) behind the input, and each lap of feedback returns the
// grain sum one feedback time later, scaled by the feedback amount: the tail is the reach of one
// read plus as many laps as the feedback needs to fall below silenceRatio, held to
// maximumSeconds. Reads only atomics: any thread may ask.
class TailLength
{
public:
    // Feedback that never falls silent still reports a finite tail: a host would otherwise
    // render or process the plug-in for ever.
    static constexpr double maximumSeconds = 60.0;
    // -80 dB below the input: a full-scale input's echo is inaudible from there on.
    static constexpr double silenceRatio = 1.0e-4;
    // Filters, the limiter's look-back and the band split ring on a little after the grains end.
    static constexpr double settleSeconds = 0.1;

    struct Settings
    {
        double bpm = 130.0;
        double feedback = 0.0;          // 0..1 per lap
        double feedbackBeats = 1.0;     // from a grain's output to its echo entering the history
        double patternBeats = 4.0;      // the longest delay the time warp reads at
        double scatterMs = 0.0;         // random extra delay per grain
        double grainSeconds = 0.0;      // the longest grain
        double fastestSpeed = 1.0;      // read speed of the fastest grain: faster ones start further back
    };

    // The settings in force: the knobs, and for the values a profile modulates the larger (or,
    // for the grain rate, the smaller) of the knob and the last modulated value.
    static Settings fromParameters (const Parameters& parameters, double bpm);

    static double seconds (const Settings& settings);
};
