// The settings file as any bytes on disk.
#include "FuzzSupport.h"

#include "core/PersistentState.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    startFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // Made at the first input and overwritten by each later one, so a long run leaves one file,
    // not thousands.
    static const auto file = juce::File::createTempFile ("config");
    file.replaceWithData (data, size);

    PersistentState state;
    state.file = file;
    state.deserialize();
    return 0;
}
