#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/InterLink.h"
#include "core/ModulatorsState.h"

#include <atomic>
#include <functional>
#include <vector>

class RetiredSnapshots;

// A modulatable parameter: a host parameter stored normalised on 0..1, with a scale function
// into real units, a text function, display data and its incoming modulation links.
class MPF : public juce::AudioParameterFloat
{
public:
    // Reads nested deeper than this (a source whose parameters are modulated by another source)
    // return the unmodulated value, so that no routing can recurse without end.
    static constexpr int maxNestingDepth = 4;

    MPF (const juce::String& name, int id, float defaultValue, std::function<float (float)> scaleFunction);
    ~MPF() override;

    // Value in real units without modulation.
    float getStaticValueScaled() const;

    // Value in real units with every incoming link applied in order, then clamped to 0..1.
    // Audio thread safe: no locks, no allocation.
    float getInterModulatedValueScaled (ModulatorsState& state) const;

    // Text of the value asked about, for hosts (automation lanes, generic editors).
    juce::String getText (float normalisedValue, int maximumLength) const override;
    // Typed host text, read back through the same units as the text.
    float getValueForText (const juce::String& text) const override;
    // Text of the current value, for the interface.
    juce::String getCurrentText() const;

    juce::String getMyName() const { return myName; }

    void setQuantizationInterval (float interval) { quantizationInterval = interval; }
    float getQuantizationInterval() const { return quantizationInterval; }

    // Message thread only. The audio thread sees either the old or the new list, whole.
    void addInterLink (InterLink* link);
    void removeInterLink (InterLink* link);
    // Republishes the links after an existing link's amount, polarity or type changed.
    void publishInterLinks();
    const std::vector<InterLink*>& getInterLinks() const { return interLinks; }

    // Where replaced link lists go until the audio thread has moved past them; without one
    // they are kept until the parameter is destroyed.
    void setRetiredSnapshots (RetiredSnapshots* retired) { retiredSnapshots = retired; }

    float getLastModulatedValue() const { return lastModulatedValue.load (std::memory_order_relaxed); }

    // Text of a normalised value in this parameter's units.
    juce::String textForValue (float normalisedValue) const;
    float scaled (float normalisedValue) const { return scaleFunction (normalisedValue); }

    const int id;
    bool isBasic = false;
    juce::String myName;
    float defaultValue;
    // Text of a normalised value; empty means the default float text of the scaled value.
    std::function<juce::String (float)> textFunction;
    mutable std::atomic<float> lastModulatedValue;
    std::atomic<bool> isLocked { false };
    juce::String eduTitle { "some (optional) title" };
    juce::String eduDescription { "this is a description for a component" };
    juce::String eduNote { "this is a (n optional) helpful note for this component" };
    bool isBipolar = false;
    std::function<float (float)> scaleFunction;

private:
    struct LinkEntry
    {
        InterModulator* source;
        float amount;
        bool isBipolar;
        int linkType;
    };

    struct PublishedLinks
    {
        std::vector<LinkEntry> entries;
    };

    std::vector<InterLink*> interLinks;
    std::atomic<const PublishedLinks*> publishedLinks { nullptr };
    std::vector<std::unique_ptr<const PublishedLinks>> keptUntilDestruction;
    RetiredSnapshots* retiredSnapshots = nullptr;
    float quantizationInterval = 0.0f;
};

// min/max let NaN through; every clamp of a parameter value goes through this.
inline float clampUnit (float v) noexcept
{
    if (! (v > 0.0f)) return 0.0f; // also catches NaN
    return v < 1.0f ? v : 1.0f;
}
