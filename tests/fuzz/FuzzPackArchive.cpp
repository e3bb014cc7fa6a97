// A pack archive as any bytes: unpacked, its packs checked preset by preset and copied into the
// library, which is then scanned.
#include "FuzzLibrary.h"

#include <cstdint>

namespace
{
const juce::File& archive()
{
    static const auto file = FuzzLibrary::instance().root.getChildFile ("fuzzed.ztovo");
    return file;
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    startFuzzing();
    FuzzLibrary::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& l = FuzzLibrary::instance();
    archive().replaceWithData (data, size);
    l.manager->importPackArchives ({ archive() }, {});

    // Each input starts from an empty library.
    for (const auto& entry : juce::RangedDirectoryIterator (l.presets, false, "*", juce::File::findFilesAndDirectories))
        entry.getFile().deleteRecursively (false);
    return 0;
}
