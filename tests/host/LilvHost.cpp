/*
 * Drives one LV2 plug-in through lilv: the constructor finds it in a bundle, instantiate() plans
 * its ports and activates it, and each run() then processes a block. Parameter and transport
 * changes wait in members until run() writes them into the input atom sequence; after the plug-in
 * has run, its output sequence is read back into a map of values. Both directions rely on one
 * URI-to-number table, which the plug-in reaches through the map feature. instantiate() must have
 * returned true before run() is called.
 */
#include "tests/host/LilvHost.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cmath>

namespace
{
// Bytes in each atom buffer, 65536, for input and output alike.
constexpr size_t atomCapacity = 1 << 16;

// Owns a lilv node for a scope. Copying is deleted because two owners would free the same node
// twice.
struct Node
{
    explicit Node (LilvNode* n) : node (n) {}
    ~Node() { lilv_node_free (node); }
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
    LilvNode* node;
};

// Copies the node's string, so the caller may free the node straight afterwards.
std::string text (const LilvNode* node)
{
    if (node == nullptr)
        return {};
    if (lilv_node_is_uri (node))
        return lilv_node_as_uri (node);
    return lilv_node_as_string (node);
}
}

LilvHost::LilvHost (const std::string& bundleFolder, const std::string& pluginUri)
{
    world = lilv_world_new();
    // The trailing slash matters: lilv takes a bundle URI to be a folder ending in "/".
    const Node bundle (lilv_new_file_uri (world, nullptr, (bundleFolder + "/").c_str()));
    lilv_world_load_bundle (world, bundle.node);

    pluginNode = lilv_new_uri (world, pluginUri.c_str());
    // The plug-in belongs to the world, so it is never freed on its own; pluginNode is ours and is
    // freed in the destructor.
    found = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginNode);
    if (found == nullptr)
        problem = "no plug-in " + pluginUri + " in " + bundleFolder;
}

// Teardown runs from dependent to owner: the instance goes first, then the node, and last the
// world that both came from.
LilvHost::~LilvHost()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
    lilv_node_free (pluginNode);
    lilv_world_free (world);
}

std::string LilvHost::authorEmail() const
{
    if (found == nullptr)
        return {};
    LilvNode* email = lilv_plugin_get_author_email (found);
    const auto result = text (email);
    lilv_node_free (email);
    return result;
}

std::vector<std::string> LilvHost::manifestValues (const char* predicateUri) const
{
    std::vector<std::string> values;
    const Node predicate (lilv_new_uri (world, predicateUri));
    // Queries the world's loaded statements directly instead of going through the plug-in object,
    // whose accessors would make lilv load the full description first.
    LilvNodes* nodes = lilv_world_find_nodes (world, pluginNode, predicate.node, nullptr);
    LILV_FOREACH (nodes, i, nodes)
        values.push_back (text (lilv_nodes_get (nodes, i)));
    lilv_nodes_free (nodes);
    return values;
}

std::vector<std::string> LilvHost::presets() const
{
    std::vector<std::string> result;
    if (found == nullptr)
        return result;

    const Node preset (lilv_new_uri (world, LV2_PRESETS__Preset));
    LilvNodes* related = lilv_plugin_get_related (found, preset.node);
    LILV_FOREACH (nodes, i, related)
        result.push_back (text (lilv_nodes_get (related, i)));
    lilv_nodes_free (related);
    return result;
}

std::map<std::string, std::string> LilvHost::parameterUrisByLabel() const
{
    std::map<std::string, std::string> result;
    if (found == nullptr)
        return result;

    const Node writable (lilv_new_uri (world, LV2_PATCH__writable));
    const Node label (lilv_new_uri (world, LILV_NS_RDFS "label"));
    LilvNodes* properties = lilv_world_find_nodes (world, lilv_plugin_get_uri (found), writable.node, nullptr);
    LILV_FOREACH (nodes, i, properties)
    {
        const LilvNode* property = lilv_nodes_get (properties, i);
        LilvNode* name = lilv_world_get (world, property, label.node, nullptr);
        // Labels are the keys, so of two properties with the same label the later one stays, and
        // those without a label share the empty key.
        result[text (name)] = text (property);
        lilv_node_free (name);
    }
    lilv_nodes_free (properties);
    return result;
}

// C callback behind the map feature: the handle is the `this` stored in `map`, which leads back to
// the host's own table.
LV2_URID LilvHost::mapUri (LV2_URID_Map_Handle handle, const char* uri)
{
    return static_cast<LilvHost*> (handle)->urid (uri);
}

// Ids are positions in `uris` plus one, because LV2 reserves 0 for "no id". The first URI mapped
// gets 1 and unmap (1) reads uris[0]. Entries are never removed or reordered, so an id keeps its
// meaning for the host's lifetime.
LV2_URID LilvHost::urid (const std::string& uri)
{
    const std::lock_guard<std::mutex> lock (uridLock);
    if (const auto it = urids.find (uri); it != urids.end())
        return it->second;
    uris.push_back (uri);
    return urids[uri] = (LV2_URID) uris.size();
}

std::string LilvHost::unmap (LV2_URID id) const
{
    const std::lock_guard<std::mutex> lock (uridLock);
    // Returns a copy, since a later urid() may reallocate the vector; 0 and unknown ids give an
    // empty string.
    return id >= 1 && id <= uris.size() ? uris[id - 1] : std::string();
}

bool LilvHost::instantiate (double sampleRate, int maxBlockSize)
{
    if (found == nullptr)
        return false;

    // The option below points at this member, not at the argument, so the value outlives this
    // call.
    maxBlock = maxBlockSize;
    // The list ends with a zeroed entry, which is how the plug-in finds its end.
    options = {
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urid (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    mapFeature = { LV2_URID__map, &map };
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

    instance = lilv_plugin_instantiate (found, sampleRate, features);
    if (instance == nullptr)
    {
        problem = "the plug-in refused to instantiate";
        return false;
    }

    const Node audio (lilv_new_uri (world, LV2_CORE__AudioPort));
    const Node control (lilv_new_uri (world, LV2_CORE__ControlPort));
    const Node atom (lilv_new_uri (world, LV2_ATOM__AtomPort));
    const Node input (lilv_new_uri (world, LV2_CORE__InputPort));

    const uint32_t count = lilv_plugin_get_num_ports (found);
    std::vector<float> defaults (count, 0.0f);
    // lilv writes NaN for a port that states no default, hence the check further down.
    lilv_plugin_get_port_ranges_float (found, nullptr, nullptr, defaults.data());
    // Sized once before the loop: control ports are connected to addresses inside this vector, and
    // a later resize would leave them dangling.
    controls.assign (count, 0.0f);
    atomIn.assign (atomCapacity, 0);
    atomOut.assign (atomCapacity, 0);

    int audioInputs = 0, audioOutputs = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (found, i);
        const bool isInput = lilv_port_is_a (found, port, input.node);

        // Channels are numbered separately per direction, in port order: ports in, in, out, out
        // get channels 0, 1, 0, 1.
        if (lilv_port_is_a (found, port, audio.node))
            ports.push_back ({ isInput ? PortPlan::audioIn : PortPlan::audioOut, i, isInput ? audioInputs++ : audioOutputs++ });
        else if (lilv_port_is_a (found, port, atom.node))
            ports.push_back ({ isInput ? PortPlan::atomIn : PortPlan::atomOut, i, 0 });
        else if (lilv_port_is_a (found, port, control.node))
        {
            controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            ports.push_back ({ isInput ? PortPlan::controlIn : PortPlan::controlOut, i, 0 });
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
        else
        {
            problem = "port " + std::to_string (i) + " has a type this host does not know";
            return false;
        }
    }

    // The forge looks up its atom type ids through `map` here, before any sequence is written.
    lv2_atom_forge_init (&forge, &map);
    lilv_instance_activate (instance);
    return true;
}

void LilvHost::setParameter (const std::string& propertyUri, float value)
{
    // Changes queue up in call order, so two for the same property are both sent; a position, by
    // contrast, replaces the one still waiting.
    pending.emplace_back (propertyUri, value);
}

void LilvHost::setPosition (const TimePosition& position)
{
    pendingPosition = position;
}

void LilvHost::writeInputSequence()
{
    // Starts again at the front of the buffer for each block, overwriting the previous sequence.
    lv2_atom_forge_set_buffer (&forge, atomIn.data(), atomIn.size());
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);

    if (pendingPosition.has_value())
    {
        const auto& p = *pendingPosition;
        // Every event is stamped frame 0, which keeps the sequence in time order whatever is
        // queued.
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&forge, &object, 0, urid (LV2_TIME__Position));
        lv2_atom_forge_key (&forge, urid (LV2_TIME__frame));
        lv2_atom_forge_long (&forge, p.frame);
        lv2_atom_forge_key (&forge, urid (LV2_TIME__speed));
        lv2_atom_forge_float (&forge, p.speed);
        lv2_atom_forge_key (&forge, urid (LV2_TIME__bar));
        lv2_atom_forge_long (&forge, p.bar);
        lv2_atom_forge_key (&forge, urid (LV2_TIME__barBeat));
        lv2_atom_forge_float (&forge, p.barBeat);
        lv2_atom_forge_key (&forge, urid (LV2_TIME__beatsPerBar));
        lv2_atom_forge_float (&forge, p.beatsPerBar);
        lv2_atom_forge_key (&forge, urid (LV2_TIME__beatUnit));
        lv2_atom_forge_int (&forge, p.beatUnit);
        lv2_atom_forge_key (&forge, urid (LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float (&forge, p.beatsPerMinute);
        // Closes the object; otherwise the events that follow would be counted into its size.
        lv2_atom_forge_pop (&forge, &object);
        pendingPosition.reset();
    }

    for (const auto& [property, value] : pending)
    {
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&forge, &object, 0, urid (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, urid (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, urid (property));
        lv2_atom_forge_key (&forge, urid (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &object);
    }
    pending.clear();
    lv2_atom_forge_pop (&forge, &sequence);

    // The output port gets an empty sequence whose size is the room the plug-in may fill.
    auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
    // Chunk marks the buffer as not yet written: readOutputSequence() goes on only if the plug-in
    // has changed the type to Sequence. The size leaves out the atom header, 65536 - 8 = 65528
    // bytes.
    out->atom.type = urid (LV2_ATOM__Chunk);
    out->atom.size = (uint32_t) (atomOut.size() - sizeof (LV2_Atom));
}

void LilvHost::readOutputSequence()
{
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atomOut.data());
    if (sequence->atom.type != urid (LV2_ATOM__Sequence))
        return;

    // Ids are looked up once before the loop, as each urid() call takes the lock and searches the
    // map.
    const LV2_URID object = urid (LV2_ATOM__Object), set = urid (LV2_PATCH__Set);
    const LV2_URID property = urid (LV2_PATCH__property), value = urid (LV2_PATCH__value);
    const LV2_URID atomFloat = urid (LV2_ATOM__Float), atomUrid = urid (LV2_ATOM__URID);

    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        if (event->body.type != object)
            continue;
        const auto* message = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (message->body.otype != set)
            continue;

        // These must start as null: lv2_atom_object_get leaves the pointer of an absent key
        // untouched.
        const LV2_Atom* key = nullptr;
        const LV2_Atom* number = nullptr;
        lv2_atom_object_get (message, property, &key, value, &number, 0);
        // Only float values under a URID property are kept; the type checks make the casts to
        // those atom structs valid.
        if (key != nullptr && number != nullptr && key->type == atomUrid && number->type == atomFloat)
            announced[unmap (reinterpret_cast<const LV2_Atom_URID*> (key)->body)] = reinterpret_cast<const LV2_Atom_Float*> (number)->body;
    }
}

void LilvHost::run (const float* const* input, float* const* output, int numSamples)
{
    // Must come before the plug-in runs, as it also resets the output buffer that the last block
    // filled.
    writeInputSequence();

    for (const auto& port : ports)
    {
        switch (port.kind)
        {
            // Audio ports are reconnected for each block because the caller's buffers may move.
            // Channels past the second share the second buffer: channel 2 becomes min (2, 1) = 1.
            case PortPlan::audioIn:  lilv_instance_connect_port (instance, port.index, const_cast<float*> (input[std::min (port.channel, 1)])); break;
            case PortPlan::audioOut: lilv_instance_connect_port (instance, port.index, output[std::min (port.channel, 1)]); break;
            case PortPlan::atomIn:   lilv_instance_connect_port (instance, port.index, atomIn.data()); break;
            case PortPlan::atomOut:  lilv_instance_connect_port (instance, port.index, atomOut.data()); break;
            case PortPlan::controlIn:
            // Control ports keep the connection made in instantiate().
            case PortPlan::controlOut: break;
        }
    }

    lilv_instance_run (instance, (uint32_t) numSamples);
    readOutputSequence();
}
