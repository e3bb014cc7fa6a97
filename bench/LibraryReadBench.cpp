// What reading the preset library's files costs at the readers' caps: the metadata file is read
// on every scan and again inside the lock other instances wait on, and a preset on every scan.
#include <benchmark/benchmark.h>

#include "preset_library/FormattedVarFile.h"
#include "preset_library/PresetTypes.h"

#include <string>

namespace
{
// A metadata file with `entries` colour-tag entries, in the form given.
juce::File metadataFile (int entries, int format)
{
    auto* presets = new juce::DynamicObject();
    for (int i = 0; i < entries; ++i)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("colourTag", "red");
        presets->setProperty (juce::String::toHexString ((juce::int64) i * 7919 + 0x1234567890ll), juce::var (entry));
    }
    auto* root = new juce::DynamicObject();
    root->setProperty ("packs", juce::var (new juce::DynamicObject()));
    root->setProperty ("presets", juce::var (presets));

    plain_preset_manager::presets::presetsFormat = format;
    const auto file = juce::File::createTempFile ("metadata");
    plain_preset_manager::presets::writeFormattedVarFile (file, juce::var (root));
    return file;
}

void BM_MetadataRead (benchmark::State& state)
{
    const auto file = metadataFile ((int) state.range (0), (int) state.range (1));
    for (auto _ : state)
        benchmark::DoNotOptimize (plain_preset_manager::presets::parseFormattedVarFile (file, plain_preset_manager::presets::metadataFileLimits));
    plain_preset_manager::presets::presetsFormat = 0;
    file.deleteFile();
}
}

BENCHMARK (BM_MetadataRead)
    ->Args ({ 1000, 0 })->Args ({ 20000, 0 })->Args ({ 1000, 1 })->Args ({ 20000, 1 })
    ->Unit (benchmark::kMillisecond);
