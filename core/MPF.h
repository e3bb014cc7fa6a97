#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/InterLink.h"
#include "core/LinkRouting.h"
#include "core/ModulatorsState.h"
#include "core/PublishedSnapshot.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// A modulatable parameter: a host parameter stored normalised on 0..1, with a scale function
// into real units, a text function, display data and its incoming modulation links.
class MPF : public juce::AudioParameterFloat
{
public:
    // Reads nested deeper than this (a source whose parameters are modulated by another source)
    // return the unmodulated value, so that no routing can recurse without end.
    static constexpr int maxNestingDepth = ModulatorsState::maxNestingDepth;

    MPF (const juce::String& name, int id, float defaultValue, std::function<float (float)> scaleFunction);
    ~MPF() override;

    // Value in real units without modulation. A value that is not a number (a host can set one)
    // reads as 0, so it never reaches the DSP.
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

    // The display name and the hover help a profile may rewrite on the host's thread: read and
    // written under the model's state lock (setStateLock).
    juce::String getMyName() const;
    void setMyName (juce::String newName);
    juce::String getDescription() const;
    void setDescription (juce::String newDescription);
    void setStateLock (const juce::CriticalSection* lock) noexcept { stateLock = lock; }

    void setQuantizationInterval (float interval) { quantizationInterval.store (interval, std::memory_order_relaxed); }
    float getQuantizationInterval() const { return quantizationInterval.load (std::memory_order_relaxed); }

    // Change gestures for every caller (knobs, sliders, randomisation). The framework asserts
    // when a parameter no processor has adopted starts a gesture; such a parameter has no
    // processor to tell, so it is skipped. Nested begins are folded into one gesture and an end
    // without a begin is ignored, so listeners always see matched pairs. Message thread only.
    void beginGesture();
    void endGesture();

    // Message thread only. The audio thread sees either the old or the new list, whole.
    void addInterLink (InterLink* link);
    void removeInterLink (InterLink* link);
    // Republishes the links after an existing link's amount, polarity or type changed.
    void publishInterLinks();
    const std::vector<InterLink*>& getInterLinks() const { return interLinks; }

    // The model's table of links, which this parameter joins as one row; set once, before any
    // link is made. A parameter on its own keeps a table of its own.
    void setLinkRouting (LinkRouting* sharedRouting);

    float getLastModulatedValue() const { return lastModulatedValue.load (std::memory_order_relaxed); }

    // Text of a normalised value in this parameter's units.
    juce::String textForValue (float normalisedValue) const;
    float scaled (float normalisedValue) const;

    const int id;
    // Set while Parameters is being built and never changed afterwards.
    bool isBasic = false;
    juce::String myName;
    // A profile rewrites it, possibly on the host's thread during a state restore, while the
    // interface reads it.
    std::atomic<float> defaultValue;
    // Text of a normalised value; empty means the default float text of the scaled value.
    std::function<juce::String (float)> textFunction;
    mutable std::atomic<float> lastModulatedValue;
    std::atomic<bool> isLocked { false };
    juce::String eduTitle { "some (optional) title" };
    juce::String eduDescription { "this is a description for a component" };
    juce::String eduNote { "this is a (n optional) helpful note for this component" };
    // Rewritten by profiles like defaultValue; read by texts on the host's and interface threads.
    std::atomic<bool> isBipolar { false };
    std::function<float (float)> scaleFunction;

protected:
    // Every change of a value, whoever makes it (host, interface, undo, a state or profile
    // load), may change what a kept read would give.
    void valueChanged (float newValue) override;

private:
    // The read in full, for whatever getInterModulatedValueScaled does not find kept.
    [[gnu::noinline]] float readThroughLinks (ModulatorsState& state) const;

    // The last read made without links inside an onset batch (ModulatorsState::onsetBatch), the
    // normalised value and the inputs generation it was made from. Audio thread only: only the
    // engine's reads carry a batch.
    struct UnlinkedMemo
    {
        std::uint64_t generation = 0;
        std::uint32_t normalisedBits = 0;
        float clamped = 0.0f;
        float scaled = 0.0f;
    };
    mutable UnlinkedMemo unlinkedMemo { ~std::uint64_t { 0 } };

    // Per voice and nesting depth, the last read inside an onset batch whose links all come
    // from steady sources (LinkRouting::Row::steady): the value then depends on nothing but the
    // voice, the depth (deeper reads see their links cut off sooner), the normalised value, the
    // links and the inputs generation, so the voice's later grains take it as it is until
    // something changes. Audio thread only, like unlinkedMemo.
    struct SteadyMemo
    {
        std::uint64_t generation = ~std::uint64_t { 0 };
        const void* row = nullptr;
        int voiceIndex = 0;
        std::uint32_t normalisedBits = 0;
        float clamped = 0.0f;
        float scaled = 0.0f;
    };
    mutable std::array<SteadyMemo, ModulatorsState::maxVoices * maxNestingDepth> steadyMemos {};
    static std::size_t steadyMemoIndex (const ModulatorsState& state) noexcept
    {
        return (std::size_t) (state.voiceSlot() * maxNestingDepth + state.nestingDepth);
    }

    std::vector<InterLink*> interLinks;
    LinkRouting* routing = nullptr;
    int routingRow = -1;
    std::unique_ptr<LinkRouting> ownRouting;
    std::atomic<float> quantizationInterval { 0.0f };
    const juce::CriticalSection* stateLock = nullptr;
    int gestureDepth = 0;
    bool gestureReported = false;
};

// min/max let NaN through; every clamp of a parameter value goes through this.
inline float clampUnit (float v) noexcept
{
    if (! (v > 0.0f)) return 0.0f; // also catches NaN
    return v < 1.0f ? v : 1.0f;
}
