// One of the ways text from outside reaches the processor: a host's state bytes (then the same
// as a preset's state), a profile or a graph shape as read from a file.
#include "FuzzSupport.h"

#include "core/PluginProcessor.h"
#include "guarded_io/Utf8Text.h"
#include "core/VeskUtils.h"

#include <cstdint>

namespace
{
GranularEffectAudioProcessor& processor()
{
    static auto* instance = new GranularEffectAudioProcessor();
    return *instance;
}

enum class Reader { state, profile, shape };

int run (Reader reader, const std::uint8_t* data, size_t size)
{
    auto& p = processor();
    const auto* bytes = reinterpret_cast<const char*> (data);
    switch (reader)
    {
        case Reader::state:
            p.setStateInformation (bytes, (int) size);
            p.restorePresetState (VeskUtils::parseJson (Utf8Text::fromBytes (bytes, size)));
            break;
        case Reader::profile:
            p.setModeState ("fuzzed", Utf8Text::fromBytes (bytes, size));
            break;
        case Reader::shape:
            p.setTimeWarpShapeFromString (Utf8Text::fromBytes (bytes, size));
            break;
    }

    // Whatever was taken must save and render.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    return 0;
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    startFuzzing();
    processor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    return run (VORTELLE_FUZZ_READER, data, size);
}
