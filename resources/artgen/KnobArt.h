#pragma once

#include <juce_graphics/juce_graphics.h>

// The animated knob faces. Everything that does not turn (shadow, cap, lighting) is drawn once
// per face into a base image; each frame only adds the turning pointer, so a whole sequence costs
// little more than its encoding.
class KnobArt
{
public:
    static constexpr int size = 246;
    // Odd, so that the frame a knob shows at its middle value (index n / 2) points straight up.
    static constexpr int framesPerSequence = 49;

    enum class Face
    {
        warp,
        macro
    };

    KnobArt (Face, juce::Colour profileColour);

    // Frame k of n points 2*pi*k/(n-1) clockwise from straight down.
    juce::Image frame (int k, int n = framesPerSequence) const;

    static float frameAngle (int k, int n);

private:
    juce::Image base;
    Face face;
    juce::Colour colour;
};
