// Any bytes as a picture from disk: the header check, the check that the data is whole, and the
// decoder for what passes both.
#include "FuzzSupport.h"

#include "guarded_io/PictureLoader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    startFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    constexpr PictureLoader::Limits limits { size_t { 1 } << 20, 1024, 1 << 20 };
    const auto header = PictureLoader::readHeader (data, size);
    const auto result = PictureLoader::decode (data, size, limits);

    // A picture comes only from a header that was read and kept inside the limits.
    if (result.image.isValid() && (! header || result.image.getWidth() != header->width || result.image.getHeight() != header->height))
        std::abort();
    return 0;
}
