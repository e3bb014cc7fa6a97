#pragma once

// Kinds of second-order section the solver knows. The values are stored nowhere but are kept
// stable because the per-grain filters select them by number.
enum class BiquadType : int
{
    LowPass = 0,
    HighPass = 1,
    BandPass = 2, // constant 0 dB peak gain
    Notch = 3
};

// Coefficients of one biquad with a0 normalised to 1. The default is the identity filter.
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    bool operator== (const BiquadCoefficients&) const = default;
};
