#include "core/ModeState.h"
#include "guarded_io/JsonReader.h"
#include "core/Parameters.h"
#include "core/ScopedTimer.h"
#include "core/VeskUtils.h"
#include "engine/Grain.h"

#include <cmath>

namespace
{
bool isNumber (const juce::var& v)
{
    return v.isInt() || v.isInt64() || v.isDouble();
}

bool isFiniteNumber (const juce::var& v)
{
    return JsonReader::finiteNumber (v).has_value();
}

// A number with no fractional part that fits an int; anything else is no id.
std::optional<int> integerOf (const juce::var& v)
{
    if (! isFiniteNumber (v))
        return std::nullopt;

    const double d = (double) v;
    if (d != std::floor (d) || std::abs (d) > 1.0e9)
        return std::nullopt;

    return (int) d;
}

// Object keys hold ids as decimal text; "abc" must not become id 0.
std::optional<int> idOfKey (const juce::Identifier& key)
{
    const auto text = key.toString();
    if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
        return std::nullopt;
    return text.getIntValue();
}

// A link element the link reader can take without failing: both ids present and integral, the
// amount (when given) a finite number, the flags of the right kind.
bool isUsableLink (const juce::var& link)
{
    if (link.getDynamicObject() == nullptr)
        return false;

    if (! integerOf (link.getProperty ("sourceID", {})) || ! integerOf (link.getProperty ("destinationID", {})))
        return false;

    if (link.hasProperty ("amount") && ! isFiniteNumber (link["amount"]))
        return false;

    if (link.hasProperty ("linkType") && ! integerOf (link["linkType"]))
        return false;

    if (link.hasProperty ("isBipolar") && ! (link["isBipolar"].isBool() || isNumber (link["isBipolar"])))
        return false;

    return true;
}

// A curve state whose every point has numeric coordinates. The curve repairs what is merely
// out of place (order, range, ends); a point that is not a point at all would be read as (0, 0)
// and flatten the curve, so such a state is dropped and the curve kept.
bool isUsableCurve (const juce::var& curve)
{
    const auto* points = curve.getProperty ("points", {}).getArray();
    if (curve.getDynamicObject() == nullptr || points == nullptr)
        return false;

    for (const auto& point : *points)
    {
        if (point.getDynamicObject() == nullptr || ! isFiniteNumber (point["x"]) || ! isFiniteNumber (point["y"]))
            return false;
        if (point.hasProperty ("t") && ! isFiniteNumber (point["t"]))
            return false;
    }
    return true;
}

const juce::Array<juce::var>* arrayOf (const juce::var& state, const char* key)
{
    return state.getProperty (key, {}).getArray();
}

juce::var stringArray (const std::vector<juce::String>& texts)
{
    juce::Array<juce::var> out;
    for (const auto& t : texts)
        out.add (t);
    return out;
}

// The interface reads the macro texts; a host restore replays the profile already in force, so
// leaving equal texts alone keeps that replay from touching them at all.
}

juce::var ModeState::getState() const
{
    auto* object = new juce::DynamicObject();
    juce::var state (object);

    juce::Array<juce::var> links;
    for (const auto& link : interLinks)
        links.add (link);
    object->setProperty ("interLinks", links);

    auto* modulators = new juce::DynamicObject();
    for (const auto& [id, curve] : modeModulators)
        modulators->setProperty (juce::String (id), curve);
    object->setProperty ("modeModulators", juce::var (modulators));

    auto* values = new juce::DynamicObject();
    for (const auto& [id, value] : modeParameters)
        values->setProperty (juce::String (id), (double) value);
    object->setProperty ("modeParameters", juce::var (values));

    object->setProperty ("macroNames", stringArray (macroNames));
    object->setProperty ("macroTooltips", stringArray (macroTooltips));

    juce::Array<juce::var> intervals;
    for (auto interval : macroIntervals)
        intervals.add (interval);
    object->setProperty ("macroIntervals", intervals);

    juce::Array<juce::var> effects;
    for (auto id : onOptionalAudioProcesses)
        effects.add (id);
    object->setProperty ("onOptionalAudioProcesses", effects);

    return state;
}

bool ModeState::setState (const juce::var& state)
{
    // More links than may exist at once: the profile is refused whole rather than cut short,
    // and the one in force stays.
    if (state.getDynamicObject() == nullptr || arrayOf (state, "interLinks") == nullptr
        || arrayOf (state, "interLinks")->size() > Parameters::maxLinks)
        return false;

    ModeState read;

    for (const auto& link : *arrayOf (state, "interLinks"))
        if (isUsableLink (link))
            read.interLinks.push_back (link);

    if (auto* modulators = state.getProperty ("modeModulators", {}).getDynamicObject())
        for (const auto& property : modulators->getProperties())
            if (const auto id = idOfKey (property.name); id && isUsableCurve (property.value))
                read.modeModulators[*id] = property.value;

    if (auto* values = state.getProperty ("modeParameters", {}).getDynamicObject())
        for (const auto& property : values->getProperties())
            if (const auto id = idOfKey (property.name); id && isFiniteNumber (property.value))
                read.modeParameters[*id] = (float) (double) property.value;

    if (auto* names = arrayOf (state, "macroNames"))
        for (const auto& name : *names)
            if ((int) read.macroNames.size() < numMacros)
                read.macroNames.push_back (name.toString());

    if (auto* tooltips = arrayOf (state, "macroTooltips"))
        for (const auto& tooltip : *tooltips)
            if ((int) read.macroTooltips.size() < numMacros)
                read.macroTooltips.push_back (tooltip.toString());

    if (auto* intervals = arrayOf (state, "macroIntervals"))
        for (const auto& interval : *intervals)
            if ((int) read.macroIntervals.size() < numMacros)
                read.macroIntervals.push_back (isFiniteNumber (interval) ? juce::jlimit (0.0, 1.0, (double) interval) : 0.0);

    if (auto* bipolars = arrayOf (state, "macroBipolars"))
        for (const auto& bipolar : *bipolars)
            if ((int) read.macroBipolars.size() < numMacros)
                read.macroBipolars.push_back ((bipolar.isBool() || isNumber (bipolar)) && (bool) bipolar);

    if (auto* effects = arrayOf (state, "onOptionalAudioProcesses"))
    {
        for (const auto& effect : *effects)
            if (const auto id = integerOf (effect))
                read.onOptionalAudioProcesses.push_back (*id);
    }
    else
    {
        read.hasOptionalAudioProcesses = false;
    }

    *this = std::move (read);
    return true;
}

juce::String ModeState::toText() const
{
    return juce::JSON::toString (getState(), false, 15);
}

std::optional<ModeState> ModeState::fromText (const juce::String& text)
{
    ModeState state;
    if (! state.setState (VeskUtils::parseJson (text)))
        return std::nullopt;
    return state;
}

ModeState ModeState::capture (const Parameters& parameters, const Grain& grain)
{
    ModeState state;

    for (const auto* link : parameters.getInterLinks())
        state.interLinks.push_back (link->getState());

    for (auto* modulator : parameters.modulators)
        if (modulator->hasModeState)
            state.modeModulators[modulator->id] = modulator->getState();

    for (auto* mpf : parameters.getNonBasicMPFs())
        state.modeParameters[mpf->id] = mpf->get();

    for (auto* macro : { parameters.macro1Amount, parameters.macro2Amount, parameters.macro3Amount, parameters.macro4Amount })
    {
        state.macroNames.push_back (macro->getMyName());
        state.macroTooltips.push_back (macro->getDescription());
        state.macroIntervals.push_back ((double) macro->getQuantizationInterval());
    }

    state.onOptionalAudioProcesses = grain.getOnOptionalAudioProcesses();
    return state;
}

juce::var ModeState::captureValuesInForce (const Parameters& parameters)
{
    ModeState state;
    for (auto* modulator : parameters.modulators)
        if (modulator->hasModeState)
            state.modeModulators[modulator->id] = modulator->getState();

    for (auto* mpf : parameters.getNonBasicMPFs())
        state.modeParameters[mpf->id] = mpf->get();

    auto* object = new juce::DynamicObject();
    const auto full = state.getState();
    object->setProperty ("modeModulators", full["modeModulators"]);
    object->setProperty ("modeParameters", full["modeParameters"]);
    return juce::var (object);
}

void ModeState::restoreValuesInForce (const juce::var& values, Parameters& parameters)
{
    if (auto* modulators = values.getProperty ("modeModulators", {}).getDynamicObject())
        for (const auto& property : modulators->getProperties())
            if (const auto id = idOfKey (property.name); id && isUsableCurve (property.value))
                if (auto* modulator = parameters.getModulatorById (*id); modulator != nullptr && modulator->hasModeState)
                    modulator->setState (property.value);

    // The host-visible values have keys of their own in a state; only the internal ones are
    // taken here.
    if (auto* mpfValues = values.getProperty ("modeParameters", {}).getDynamicObject())
        for (const auto& property : mpfValues->getProperties())
            if (const auto id = idOfKey (property.name); id && isFiniteNumber (property.value))
                if (auto* mpf = parameters.getMPFById (*id); mpf != nullptr && ! mpf->isBasic)
                    mpf->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, (double) property.value));
}

void ModeState::applyTo (Parameters& parameters, Grain& grain,
                         const std::vector<float>& macroDefaults) const
{
    // The links reach the audio thread in one step at the end: the old set until then, never
    // an empty or half-made one.
    const LinkRouting::ScopedBatch batch (parameters.linkRouting);

    {
        // The profile's links replace every link, those the user added by hand too. The batch
        // skips what it cannot make (unknown ids, loops), so the rest of the profile still applies.
        const ScopedTimer timer ("setModeState interlinks");
        parameters.clearInterLinks();
        parameters.addInterLinkBatch (interLinks);
    }

    {
        // Every listed modulator takes its curve. A captured profile lists only the curves that
        // belong to a profile, but a text listing the time warp ("0") sets the graph as well.
        const ScopedTimer timer ("setModeState mode modulators");
        for (const auto& [id, curve] : modeModulators)
            if (auto* modulator = parameters.getModulatorById (id))
                modulator->setState (curve);
    }

    {
        const ScopedTimer timer ("setModeState modeParameters");
        for (const auto& [id, value] : modeParameters)
            if (auto* mpf = parameters.getMPFById (id))
                mpf->setValueNotifyingHost (clampUnit (value));
    }

    {
        const ScopedTimer timer ("setModeState macroNames");
        applyMacros (parameters, macroDefaults);
    }

    {
        const ScopedTimer timer ("setModeState macro intervals");
        if (hasOptionalAudioProcesses)
            grain.setOnOptionalAudioProcesses (onOptionalAudioProcesses);
    }
}

void ModeState::applyMacros (Parameters& parameters, const std::vector<float>& macroDefaults) const
{
    MPF* const macros[numMacros] { parameters.macro1Amount, parameters.macro2Amount, parameters.macro3Amount, parameters.macro4Amount };
    MacroModulator* const modulators[numMacros] { &parameters.macro1, &parameters.macro2, &parameters.macro3, &parameters.macro4 };

    // Names say how many macros the profile describes; the other lists fill in their defaults
    // where they are shorter.
    for (size_t i = 0; i < macroNames.size() && i < (size_t) numMacros; ++i)
    {
        auto& macro = *macros[i];
        if (macro.getMyName() != macroNames[i])
            modulators[i]->setName (macroNames[i]);
        macro.setQuantizationInterval (i < macroIntervals.size() ? (float) macroIntervals[i] : 0.0f);
        macro.isBipolar = i < macroBipolars.size() && macroBipolars[i];
        if (const auto tooltip = i < macroTooltips.size() ? macroTooltips[i] : juce::String(); macro.getDescription() != tooltip)
            macro.setDescription (tooltip);

        if (i < macroDefaults.size() && std::isfinite (macroDefaults[i]))
            macro.defaultValue = clampUnit (macroDefaults[i]);
    }
}
