#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A small LV2 host on lilv, written without JUCE: it loads one bundle, instantiates the plug-in
// with the features a plain host offers (URID map, options with the block length, bounded
// block length), connects every port (atom ports to sequences of its own) and runs it. Parameter
// changes go in as patch:Set messages, as hosts of property-based plug-ins send them; the
// patch:Set messages the plug-in sends back are collected.
class LilvHost
{
public:
    // `bundleFolder` is the bundle's folder; `pluginUri` the plug-in in it. error() tells what
    // failed when plugin() is null.
    LilvHost (const std::string& bundleFolder, const std::string& pluginUri);
    ~LilvHost();

    const LilvPlugin* plugin() const noexcept { return found; }
    const std::string& error() const noexcept { return problem; }

    // A string property of the plug-in's description (null node: empty).
    std::string authorEmail() const;
    // Values of a predicate on the plug-in as the manifest alone states them, before the
    // plug-in's full description is loaded.
    std::vector<std::string> manifestValues (const char* predicateUri) const;
    // The presets the bundle offers for the plug-in, as a host lists them in its preset menu.
    std::vector<std::string> presets() const;
    // The plug-in's writable patch properties, by their labels.
    std::map<std::string, std::string> parameterUrisByLabel() const;

    bool instantiate (double sampleRate, int maxBlockSize);

    // Sent with the next run, at its first frame.
    void setParameter (const std::string& propertyUri, float value);

    // The transport as a host tells it in a time:Position object, with these keys and no
    // time:beat; sent with the next run, at its first frame.
    struct TimePosition
    {
        int64_t frame;
        float speed;
        int64_t bar;
        float barBeat;
        float beatsPerBar;
        int32_t beatUnit;
        float beatsPerMinute;
    };
    void setPosition (const TimePosition& position);

    // Runs one block of `numSamples` (at most the maximum block size) on planar stereo buffers.
    void run (const float* const* input, float* const* output, int numSamples);

    // Every patch:Set value the plug-in has sent, by property URI (the last one wins).
    const std::map<std::string, float>& announcedValues() const noexcept { return announced; }

private:
    static LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri);
    LV2_URID urid (const std::string& uri);
    std::string unmap (LV2_URID id) const;
    void writeInputSequence();
    void readOutputSequence();

    LilvWorld* world = nullptr;
    LilvNode* pluginNode = nullptr;
    const LilvPlugin* found = nullptr;
    LilvInstance* instance = nullptr;
    std::string problem;

    mutable std::mutex uridLock;
    std::map<std::string, LV2_URID> urids;
    std::vector<std::string> uris;

    LV2_URID_Map map { this, &LilvHost::mapUri };
    int32_t maxBlock = 0;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, optionsFeature {}, boundedFeature {};

    struct PortPlan
    {
        enum Kind { audioIn, audioOut, atomIn, atomOut, controlIn, controlOut } kind;
        uint32_t index;
        int channel;
    };
    std::vector<PortPlan> ports;
    std::vector<float> controls;
    std::vector<uint8_t> atomIn, atomOut;
    std::vector<std::pair<std::string, float>> pending;
    std::optional<TimePosition> pendingPosition;
    std::map<std::string, float> announced;
    LV2_Atom_Forge forge {};
};
