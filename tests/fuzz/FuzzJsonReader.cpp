// Any bytes through the shared reader; whatever it accepts must be written and read back.
#include "guarded_io/JsonReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto value = JsonReader::parse (reinterpret_cast<const char*> (data), size);
    if (value.isVoid())
        return 0;

    const auto text = juce::JSON::toString (value, true, 15);
    if (JsonReader::parse (text).isVoid())
        std::abort();
    return 0;
}
