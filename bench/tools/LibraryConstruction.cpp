// What the preset library costs an instance: CPU of constructing a processor on a library of 30,
// 5,000 and 20,000 presets (a first instance, then a second one beside it, as a host session
// holds several), the CPU of one colour-tag edit (an edit rescans the library), and the same
// for 30 presets beside a pack of 20 hostile presets (4 MiB of nested empty objects each: cheap
// to ship in an archive, costly to parse), and what 60 files of 4 MiB cost an instance in each
// catalogue folder of files (graph shapes, profiles, the presets catalogue).
//   vortelle_library_construction [presets ...]
// Every figure is CPU time of the process (all its threads), in ms. Each library lives in a
// temporary XDG_DATA_HOME of its own, written before the clock starts and left to settle.
#include <juce_events/juce_events.h>

#include "core/PluginProcessor.h"

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
double processCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

double residentMegabytes()
{
    long pages = 0, resident = 0;
    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (statm);
    }
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// A preset file as the plug-in writes it, with the state of a processor at its defaults.
juce::String ordinaryPresetText()
{
    GranularEffectAudioProcessor processor;
    return juce::JSON::toString (processor.presetManager->createPresetObject ("Preset"), true, 15);
}

// {"plugin": "Vortelle", "state": {"a": [{}, {}, ...]}} just under the 4 MiB a preset may hold.
std::string hostilePresetText()
{
    std::string text = R"({"plugin": "Vortelle", "state": {"a": [)";
    const std::string tail = "]}}";
    const size_t cap = size_t { 4 } << 20;
    text.reserve (cap);
    while (text.size() + 3 + tail.size() < cap)
        text += text.back() == '[' ? "{}" : ",{}";
    return text + tail;
}

juce::File makeDataFolder (const char* label)
{
    auto folder = juce::File::createTempFile (label);
    folder.createDirectory();
    return folder;
}

juce::File packsRoot (const juce::File& dataFolder)
{
    return dataFolder.getChildFile ("TOVO Audio/presets/Vortelle");
}

// `count` presets in packs of 100.
void writeLibrary (const juce::File& dataFolder, int count, const juce::String& presetText)
{
    for (int i = 0; i < count; ++i)
    {
        const auto pack = packsRoot (dataFolder).getChildFile ("Pack " + juce::String (i / 100));
        pack.createDirectory();
        pack.getChildFile ("Preset " + juce::String (i) + ".tovo").replaceWithText (presetText.replace ("\"Preset\"", "\"Preset " + juce::String (i) + "\""));
    }
}

void writeHostilePack (const juce::File& dataFolder)
{
    const auto text = hostilePresetText();
    const auto pack = packsRoot (dataFolder).getChildFile ("Hostile");
    pack.createDirectory();
    for (int i = 0; i < 20; ++i)
        pack.getChildFile ("Bomb " + juce::String (i) + ".tovo").replaceWithData (text.data(), text.size());
}

// `count` files of just under 4 MiB: a small text padded with spaces.
void writeBigFiles (const juce::File& folder, const char* extension, const juce::String& text, int count = 60)
{
    folder.createDirectory();
    std::string padded (text.toStdString());
    padded.append ((size_t { 4 } << 20) - 16 - padded.size(), ' ');
    for (int i = 0; i < count; ++i)
        folder.getChildFile ("Big " + juce::String (i) + extension).replaceWithData (padded.data(), padded.size());
}

struct Figures
{
    double firstMs, secondMs, tagEditMs, residentMb, residentSecondMb;
};

Figures measure (const juce::File& dataFolder)
{
    setenv ("XDG_DATA_HOME", dataFolder.getFullPathName().toRawUTF8(), 1);
    // Files younger than a few seconds are read again whatever their stamp says.
    std::this_thread::sleep_for (std::chrono::milliseconds (3500));

    Figures figures {};
    const double memoryBefore = residentMegabytes();
    auto start = processCpuMs();
    auto first = std::make_unique<GranularEffectAudioProcessor>();
    figures.firstMs = processCpuMs() - start;
    figures.residentMb = residentMegabytes() - memoryBefore;

    start = processCpuMs();
    auto second = std::make_unique<GranularEffectAudioProcessor>();
    figures.secondMs = processCpuMs() - start;
    figures.residentSecondMb = residentMegabytes() - memoryBefore;

    const plain_preset_manager::presets::PresetInfo* tagged = nullptr;
    for (const auto& pack : second->presetManager->getPacks())
        if (! pack.presets.empty() && pack.isUserPack && tagged == nullptr)
            tagged = &pack.presets.front();
    start = processCpuMs();
    if (tagged != nullptr)
        second->presetManager->setPresetColourTag (*tagged, plain_preset_manager::presets::PresetColourTag::red);
    figures.tagEditMs = processCpuMs() - start;
    return figures;
}

void print (const char* label, const Figures& f)
{
    std::printf ("%-28s %10.1f %10.1f %10.1f %10.1f %10.1f\n", label, f.firstMs, f.secondMs, f.tagEditMs, f.residentMb, f.residentSecondMb);
}
}

int main (int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back (juce::jlimit (0, 100000, juce::String (argv[i]).getIntValue()));
    if (sizes.empty())
        sizes = { 30, 5000, 20000 };

    juce::ScopedJuceInitialiser_GUI juce;

    // What the process pays once, whatever the library: an instance on an empty one.
    const auto empty = makeDataFolder ("library-empty");
    setenv ("XDG_DATA_HOME", empty.getFullPathName().toRawUTF8(), 1);
    const auto warmStart = processCpuMs();
    const auto presetText = ordinaryPresetText();
    std::printf ("first instance of the process, empty library: %.1f ms CPU\n", processCpuMs() - warmStart);
    std::printf ("%-28s %10s %10s %10s %10s %10s\n", "library", "first ms", "second ms", "tag ms", "first MB", "both MB");

    std::vector<juce::File> folders { empty };
    for (const int size : sizes)
    {
        const auto folder = makeDataFolder ("library");
        folders.push_back (folder);
        writeLibrary (folder, size, presetText);
        print ((juce::String (size) + " presets").toRawUTF8(), measure (folder));
    }

    const auto hostile = makeDataFolder ("library-hostile");
    folders.push_back (hostile);
    writeLibrary (hostile, 30, presetText);
    writeHostilePack (hostile);
    print ("30 presets + hostile pack", measure (hostile));

    // Each case in a folder of its own, gone before the next: 240 MB of disk each.
    const auto miscRoot = [] (const juce::File& dataFolder) { return dataFolder.getChildFile ("TOVO Audio/settings/Vortelle"); };
    const struct
    {
        const char* label;
        std::function<void (const juce::File&)> write;
    } bigCases[] = {
        { "60 x 4 MiB shapes", [&] (const juce::File& d) { writeBigFiles (miscRoot (d).getChildFile ("sd shapes/Big"), ".shape", R"({"points": []})"); } },
        { "60 x 4 MiB profiles", [&] (const juce::File& d) { writeBigFiles (miscRoot (d).getChildFile ("sd modes/Big"), ".mode", "{}"); } },
        { "60 x 4 MiB presets", [&] (const juce::File& d) { writeBigFiles (packsRoot (d).getChildFile ("Big"), ".tovo", presetText); } },
    };
    for (const auto& big : bigCases)
    {
        const auto folder = makeDataFolder ("library-big");
        big.write (folder);
        print (big.label, measure (folder));
        folder.deleteRecursively();
    }

    for (const auto& folder : folders)
        folder.deleteRecursively();
    return 0;
}
