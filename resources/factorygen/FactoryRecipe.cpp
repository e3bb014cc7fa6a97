/*
 * Turns a JSON recipe file into checked recipes and plays a recipe into a processor. Reading needs
 * no processor: readFile passes the entries through fromVar, which checks structure and number
 * ranges. Whether a profile, control or switch exists is found out in applyTo, where the order
 * matters, since the profile is loaded first and the recipe's own settings go on top. Failures
 * come back as false or an empty optional with a message in "error", and what was filled in before
 * the failure stays.
 */
#include "FactoryRecipe.h"

#include "core/PluginProcessor.h"
#include "core/VeskUtils.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
    // Checks the type first because a var would also convert a bool or a text to a number. "out"
    // is written only on success.
    bool readUnit (const juce::var& value, float& out)
    {
        if (! (value.isDouble() || value.isInt() || value.isInt64()))
            return false;
        const auto number = (double) value;
        // NaN fails both range comparisons, so it needs the finite test to be refused.
        if (! std::isfinite (number) || number < 0.0 || number > 1.0)
            return false;
        out = (float) number;
        return true;
    }

    juce::AudioParameterBool* findSwitch (GranularEffectAudioProcessor& processor, const juce::String& name)
    {
        // Matches the parameter's displayed name exactly and returns the first hit; the processor
        // keeps ownership.
        for (auto* parameter : processor.getParameters())
            if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameter); toggle != nullptr && toggle->name == name)
                return toggle;
        return nullptr;
    }

    bool readGraph (const juce::var& graph, FactoryRecipe::Graph& out, juce::String& error)
    {
        // A missing or null "graph" is allowed and leaves "out" as the caller set it up.
        if (graph.isVoid())
            return true;
        if (graph.getDynamicObject() == nullptr)
        {
            error = "\"graph\" is not an object";
            return false;
        }

        // If an entry has both "points" and "shape", the points win and the shape is not read.
        if (graph.hasProperty ("points"))
        {
            out.kind = FactoryRecipe::Graph::Kind::points;
            return FactoryRecipe::readPoints (graph["points"], out.points, error);
        }

        const auto shape = graph["shape"].toString();
        if (shape != "steppy" && shape != "curvy")
        {
            error = "\"graph\" needs \"points\" or a \"shape\" of steppy or curvy";
            return false;
        }
        out.kind = shape == "steppy" ? FactoryRecipe::Graph::Kind::steppy : FactoryRecipe::Graph::Kind::curvy;
        // Seed 1 and grid 16 stand in when the recipe leaves them out.
        out.seed = (unsigned int) (int) graph.getProperty ("seed", 1);
        out.grid = (int) graph.getProperty ("grid", 16);
        // A grid is accepted when supportedGrid returns it unchanged. Zero has its own test, so it
        // is refused even if it comes back unchanged.
        if (FormulaGenerator::supportedGrid (out.grid) != out.grid || out.grid == 0)
        {
            error = "grid " + juce::String (out.grid) + " is not one of 16, 24, 32, 48, 64";
            return false;
        }
        return true;
    }
}

// Appends to "points", so pass an empty vector, or the two-point minimum counts what was already
// there. The order and range of the coordinates are not checked here.
bool FactoryRecipe::readPoints (const juce::var& list, std::vector<Point>& points, juce::String& error)
{
    const auto* entries = list.getArray();
    if (entries == nullptr)
    {
        error = "a graph is not a list of points";
        return false;
    }
    for (const auto& p : *entries)
    {
        const auto* xyt = p.getArray();
        if (xyt == nullptr || xyt->size() != 3)
        {
            error = "a graph point is not [x, y, tension]";
            return false;
        }
        points.push_back ({ (double) (*xyt)[0], (double) (*xyt)[1], (double) (*xyt)[2] });
    }
    if (points.size() < 2)
    {
        error = "a graph needs two points";
        return false;
    }
    return true;
}

// Stops at the first problem. An empty pack or name passes, because readFile demands them of the
// presets but not of the init entry.
std::optional<FactoryRecipe> FactoryRecipe::fromVar (const juce::var& entry, juce::String& error)
{
    if (entry.getDynamicObject() == nullptr)
    {
        error = "a recipe is not an object";
        return std::nullopt;
    }

    FactoryRecipe recipe;
    recipe.pack = entry["pack"].toString();
    recipe.name = entry["name"].toString();
    const auto where = "\"" + recipe.pack + "/" + recipe.name + "\": ";

    // A missing "profile" yields empty texts for both lookups, so the check below covers that case
    // too.
    const auto profile = entry["profile"];
    recipe.profileFolder = profile["folder"].toString();
    recipe.profileName = profile["name"].toString();
    if (recipe.profileFolder.isEmpty() || recipe.profileName.isEmpty())
    {
        error = where + "\"profile\" needs a folder and a name";
        return std::nullopt;
    }

    if (auto* values = entry["values"].getDynamicObject())
    {
        for (const auto& property : values->getProperties())
        {
            float value = 0.0f;
            if (! readUnit (property.value, value))
            {
                error = where + "\"" + property.name.toString() + "\" is not a number in 0..1";
                return std::nullopt;
            }
            // Kept as a list of pairs, not a map, so applyTo sets the controls in the order they
            // are listed.
            recipe.values.emplace_back (property.name.toString(), value);
        }
    }

    if (auto* switches = entry["switches"].getDynamicObject())
        for (const auto& property : switches->getProperties())
            recipe.switches.emplace_back (property.name.toString(), (bool) property.value);

    if (const auto* macros = entry["macros"].getArray())
    {
        for (const auto& macro : *macros)
        {
            float value = 0.0f;
            if (! readUnit (macro, value))
            {
                error = where + "a macro value is not a number in 0..1";
                return std::nullopt;
            }
            recipe.macros.push_back (value);
        }
        // applyTo uses the position as an index into an array of four parameters, so a fifth value
        // would run past its end.
        if (recipe.macros.size() > 4)
        {
            error = where + "there are four macros";
            return std::nullopt;
        }
    }

    juce::String graphError;
    if (! readGraph (entry["graph"], recipe.graph, graphError))
    {
        error = where + graphError;
        return std::nullopt;
    }

    return recipe;
}

bool FactoryRecipe::readFile (const juce::File& file, std::optional<FactoryRecipe>& init,
                              std::vector<FactoryRecipe>& presets, juce::String& error)
{
    const auto root = VeskUtils::parseJson (file.loadFileAsString());
    if (root.getDynamicObject() == nullptr)
    {
        error = file.getFullPathName() + " is not a JSON object";
        return false;
    }

    // The init recipe is mandatory: the generator dereferences it without another test once this
    // function has returned true.
    init = fromVar (root["init"], error);
    if (! init)
        return false;

    const auto* entries = root["presets"].getArray();
    if (entries == nullptr)
    {
        error = "\"presets\" is not a list";
        return false;
    }

    for (const auto& entry : *entries)
    {
        auto recipe = fromVar (entry, error);
        if (! recipe)
            return false;
        if (recipe->pack.isEmpty() || recipe->name.isEmpty())
        {
            error = "every preset needs a pack and a name";
            return false;
        }
        // Pack and name make up both the preset's file path and its id, so a second entry with the
        // same pair would replace the first on disk.
        for (const auto& other : presets)
            if (other.pack == recipe->pack && other.name == recipe->name)
            {
                error = "\"" + recipe->pack + "/" + recipe->name + "\" is listed twice";
                return false;
            }
        presets.push_back (std::move (*recipe));
    }
    return true;
}

// Meant for a newly built processor: whatever the recipe does not mention keeps its present value.
// After a failure the processor is left partly set, so it should be dropped, not reused.
bool FactoryRecipe::applyTo (GranularEffectAudioProcessor& processor, juce::String& error) const
{
    const auto where = "\"" + pack + "/" + name + "\": ";
    auto& parameters = processor.parameters;

    // A user's load: the profile applies, then the macro memory hands out that profile's macro
    // starting values, which the recipe may then override.
    auto& profiles = processor.modeBrowserModel;
    profiles.findAndLoad (profileFolder, profileName, false);
    // Success is judged by what the browser model now reports as current, so folder and name must
    // match the recipe exactly.
    if (profiles.currentFolder != profileFolder || profiles.currentPreset != profileName)
    {
        error = where + "no compiled-in profile " + profileFolder + "/" + profileName;
        return false;
    }

    bool quantisationGiven = false;
    for (const auto& [controlName, value] : values)
    {
        auto* parameter = parameters.getMPFByName (controlName);
        if (parameter == nullptr || ! parameter->isBasic)
        {
            error = where + "\"" + controlName + "\" is not a host-visible control";
            return false;
        }
        // Remembers that the recipe chose the quantisation itself, so that the graph step below
        // does not replace it with the shape's grid.
        quantisationGiven = quantisationGiven || parameter == parameters.timeWarpQuantization;
        parameter->setValueNotifyingHost (value);
    }

    MPF* const macroParameters[] { parameters.macro1Amount, parameters.macro2Amount, parameters.macro3Amount, parameters.macro4Amount };
    // Macros go by position. With two values given, macros 3 and 4 keep what the profile handed
    // out.
    for (size_t i = 0; i < macros.size(); ++i)
        macroParameters[i]->setValueNotifyingHost (macros[i]);

    for (const auto& [switchName, on] : switches)
    {
        auto* toggle = findSwitch (processor, switchName);
        if (toggle == nullptr)
        {
            error = where + "\"" + switchName + "\" is not a switch";
            return false;
        }
        toggle->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    auto& formula = parameters.timeWarp.formula;
    switch (graph.kind)
    {
        case Graph::Kind::keep:
            break;
        case Graph::Kind::points:
            // Takes the detour through JSON so that the points pass the curve's own reader, which
            // may refuse them.
            if (! formula.setState (juce::JSON::parse (pointsToJson (graph.points))))
            {
                error = where + "the graph was refused";
                return false;
            }
            break;
        case Graph::Kind::steppy:
        case Graph::Kind::curvy:
        {
            // The editor's random shapes draw from the C library generator; seeding it makes the
            // same recipe grow the same shape on every build.
            std::srand (graph.seed);
            // The C generator is shared by the whole process, so nothing else may draw from it
            // between the seeding and this call. The same seed can give another shape with a
            // different C library.
            auto points = graph.kind == Graph::Kind::steppy ? parameters.generator.generateSteppy (graph.grid)
                                                            : parameters.generator.generateWiggly (graph.grid);
            formula.setPoints (std::move (points));

            if (! quantisationGiven)
            {
                const auto& sizes = parameters.gridSizes;
                // Compares floats exactly, which works because small whole numbers have exact
                // float values. The table has to hold all grids that readGraph accepts; a missing
                // one would give an index past the last entry and a value above 1.
                const auto index = std::find (sizes.begin(), sizes.end(), (float) graph.grid) - sizes.begin();
                // Spreads the table positions evenly over 0..1: in a table of five sizes, the
                // third has index 2 and becomes 2 / 4 = 0.5.
                parameters.timeWarpQuantization->setValueNotifyingHost ((float) index / (float) (sizes.size() - 1));
            }
            break;
        }
    }

    return true;
}

juce::String FactoryRecipe::pointsToJson (const std::vector<Point>& points)
{
    juce::Array<juce::var> list;
    for (const auto& p : points)
    {
        // The var made from this pointer takes over the reference-counted object, so nothing is
        // deleted by hand.
        auto* point = new juce::DynamicObject();
        point->setProperty ("x", p.x);
        point->setProperty ("y", p.y);
        point->setProperty ("t", p.t);
        list.add (juce::var (point));
    }
    auto* state = new juce::DynamicObject();
    state->setProperty ("points", list);
    // One line, with up to 15 decimal places so that the coordinates lose next to nothing on the
    // way through text.
    return juce::JSON::toString (juce::var (state), true, 15);
}

juce::String FactoryRecipe::presetIdFor (const juce::String& pack, const juce::String& name)
{
    // Depends on pack and name alone: changing a recipe's values keeps the id, renaming or moving
    // the preset gives a new one. INIT is passed with an empty pack, so its text is
    // "factory//INIT".
    return juce::MD5 (("factory/" + pack + "/" + name).toUTF8()).toHexString();
}
