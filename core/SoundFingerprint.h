#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

class Grain;
class InterModulator;
class MPF;
class Parameters;

// Everything the preset comparison text is made of (parameter values, switches, curves, links,
// the profile's macros, effect switches and name), read without building the text: curves by
// how often their points were published, the rest by value. Two equal fingerprints stand for
// the same comparison text, so the text need only be built again when the fingerprint moved.
// Message thread, under the model's state lock, as the comparison itself.
class SoundFingerprint
{
public:
    static SoundFingerprint take (const Parameters& parameters, const Grain& grain,
                                  const juce::String& profileFolder, const juce::String& profileName);

    bool operator== (const SoundFingerprint&) const = default;

private:
    struct Link
    {
        const InterModulator* source = nullptr;
        const MPF* destination = nullptr;
        float amount = 0.0f;
        bool isBipolar = false;
        int linkType = 0;

        bool operator== (const Link&) const = default;
    };

    std::vector<float> values;
    std::vector<std::uint64_t> curvePublications;
    std::vector<Link> links;
    std::vector<juce::String> texts;
    std::vector<int> effectSwitches;
};
