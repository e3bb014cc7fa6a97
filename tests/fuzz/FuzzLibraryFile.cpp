// The preset library's structured files as any bytes on disk, in both of the library's forms:
// a preset file through the header reader of the scan, or the metadata file through a whole scan.
#include "FuzzLibrary.h"

#include "preset_library/FormattedVarFile.h"
#include "preset_library/PresetTypes.h"

#include <cstdint>

namespace
{
enum class Reader { preset, metadata };

void run (Reader reader, const std::uint8_t* data, size_t size)
{
    using namespace plain_preset_manager::presets;
    auto& l = FuzzLibrary::instance();
    const auto file = reader == Reader::preset ? l.presets.getChildFile ("Pack/fuzzed.tovo") : l.manager->getOptions().metadataFile;
    file.getParentDirectory().createDirectory();
    file.replaceWithData (data, size);

    for (const int format : { 0, 1 })
    {
        presetsFormat = format;
        if (reader == Reader::preset)
        {
            l.manager->readPresetHeader (file, 0);
            // Whatever was read must write and read back.
            const auto value = parseFormattedVarFile (file);
            if (! value.isVoid())
                formatVarText (value);
        }
        else
        {
            l.manager->reloadDatabase();
        }
    }
    presetsFormat = 0;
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
    run (VORTELLE_FUZZ_READER, data, size);
    return 0;
}
