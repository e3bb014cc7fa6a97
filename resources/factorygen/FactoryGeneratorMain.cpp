// Builds the factory content (presets, the INIT preset, pack pictures and graph shapes) by
// running the recipes through a real processor, and installs it for the user.
//
//   vortelle_factory generate <recipes.json> <shapes.json> <content folder>
//   vortelle_factory install <content folder>
//
// The content folder mirrors the maker's data folder: "presets/Vortelle/<Pack>/<Name>.tovo",
// "settings/Vortelle/INIT.tovo", "settings/Vortelle/thumbnails", "settings/Vortelle/generic" and
// "settings/Vortelle/sd shapes". Installing puts it into the preset library's folders under
// "$XDG_DATA_HOME/TOVO Audio" (default ~/.local/share).

#include "FactoryRecipe.h"
#include "PackArt.h"

#include "core/FactoryInstaller.h"
#include "core/PluginProcessor.h"
#include "core/VeskUtils.h"
#include "preset_library/FormattedVarFile.h"

#include <cstdlib>
#include <iostream>
#include <memory>

namespace
{
    int fail (const juce::String& message)
    {
        std::cerr << "vortelle_factory: " << message << std::endl;
        return 1;
    }

    // The processor writes its settings file and folders when it is built: they go to a scratch
    // folder, never into the user's data or the content.
    class ScratchDataFolder
    {
    public:
        ScratchDataFolder()
        {
            folder.createDirectory();
            setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
        }
        ~ScratchDataFolder() { folder.deleteRecursively(); }

    private:
        juce::File folder { juce::File::createTempFile ("vortelle-factory-scratch") };
    };

    // Written by the processor's own library, as a user's save would write it, with an id that
    // stays the same on every build so that hosts find a factory preset again after a reinstall.
    bool writePreset (GranularEffectAudioProcessor& processor, const juce::String& pack,
                      const juce::String& name, const juce::File& file)
    {
        auto preset = processor.presetManager->createPresetObject (name);
        if (auto* object = preset.getDynamicObject())
            object->setProperty ("preset_id", FactoryRecipe::presetIdFor (pack, name));
        return file.getParentDirectory().createDirectory().wasOk()
               && plain_preset_manager::presets::writeFormattedVarFile (file, preset);
    }

    bool writeShapes (const juce::File& shapesFile, const juce::File& shapesFolder, juce::String& error)
    {
        // The curve a new instance starts with is the one the graph's reset button goes back to.
        {
            GranularEffectAudioProcessor fresh;
            if (! VeskUtils::writeTextFile (shapesFolder.getChildFile ("Basic").getChildFile ("-- Init --.shape"),
                                            fresh.getGraphStateAsString()))
            {
                error = "cannot write the initial shape";
                return false;
            }
        }

        const auto designs = VeskUtils::parseJson (shapesFile.loadFileAsString());
        auto* folders = designs.getDynamicObject();
        if (folders == nullptr)
        {
            error = shapesFile.getFullPathName() + " is not a JSON object";
            return false;
        }

        GranularEffectAudioProcessor processor;
        for (const auto& folder : folders->getProperties())
        {
            auto* shapes = folder.value.getDynamicObject();
            if (shapes == nullptr)
            {
                error = "shape folder " + folder.name.toString() + " is not an object";
                return false;
            }
            for (const auto& shape : shapes->getProperties())
            {
                std::vector<Point> points;
                if (! FactoryRecipe::readPoints (shape.value, points, error))
                {
                    error = "shape " + folder.name.toString() + "/" + shape.name.toString() + ": " + error;
                    return false;
                }

                // Through the curve's own reader, so the file holds what loading it gives back.
                if (! processor.parameters.timeWarp.formula.setState (juce::JSON::parse (FactoryRecipe::pointsToJson (points)))
                    || ! VeskUtils::writeTextFile (shapesFolder.getChildFile (folder.name.toString()).getChildFile (shape.name.toString() + ".shape"),
                                                   processor.getGraphStateAsString()))
                {
                    error = "cannot write shape " + shape.name.toString();
                    return false;
                }
            }
        }
        return true;
    }

    int generate (const juce::File& recipesFile, const juce::File& shapesFile, const juce::File& contentFolder)
    {
        std::optional<FactoryRecipe> init;
        std::vector<FactoryRecipe> recipes;
        juce::String error;
        if (! FactoryRecipe::readFile (recipesFile, init, recipes, error))
            return fail (error);

        const ScratchDataFolder scratch;

        // Built beside the target and swapped in whole, so an interrupted build never leaves
        // half a library behind.
        const auto building = contentFolder.getSiblingFile (contentFolder.getFileName() + ".building");
        building.deleteRecursively();
        const auto presets = building.getChildFile ("presets").getChildFile ("Vortelle");
        const auto settings = building.getChildFile ("settings").getChildFile ("Vortelle");

        for (const auto& recipe : recipes)
        {
            // A new processor for every recipe: what a profile leaves unset is the same default
            // in every preset, never what the recipe before it set.
            GranularEffectAudioProcessor processor;
            if (! recipe.applyTo (processor, error))
                return fail (error);

            const auto file = presets.getChildFile (recipe.pack).getChildFile (recipe.name + ".tovo");
            if (! writePreset (processor, recipe.pack, recipe.name, file))
                return fail ("cannot write " + file.getFullPathName());
        }

        {
            GranularEffectAudioProcessor processor;
            if (! init->applyTo (processor, error))
                return fail (error);
            if (! writePreset (processor, {}, "INIT", settings.getChildFile ("INIT.tovo")))
                return fail ("cannot write the INIT preset");
        }

        juce::StringArray packs;
        for (const auto& recipe : recipes)
            packs.addIfNotAlreadyThere (recipe.pack);

        for (const auto& pack : packs)
            if (! PackArt::writePng (PackArt::drawPack (pack), settings.getChildFile ("thumbnails").getChildFile (pack + ".png")))
                return fail ("cannot write the picture of " + pack);

        for (int i = 0; i < PackArt::genericCount; ++i)
            if (! PackArt::writePng (PackArt::drawGeneric (i), settings.getChildFile ("generic").getChildFile ("generic-" + juce::String (i + 1) + ".png")))
                return fail ("cannot write a generic picture");

        if (! writeShapes (shapesFile, settings.getChildFile ("sd shapes"), error))
            return fail (error);

        contentFolder.deleteRecursively();
        if (! building.moveFileTo (contentFolder))
            return fail ("cannot move the content to " + contentFolder.getFullPathName());

        std::cout << "vortelle_factory: " << recipes.size() << " presets in " << packs.size() << " packs" << std::endl;
        return 0;
    }

    int install (const juce::File& contentFolder)
    {
        const auto result = FactoryInstaller::install (contentFolder, GranularEffectAudioProcessor::presetLibraryOptions());
        if (! result.ok)
            return fail (result.message);
        std::cout << "vortelle_factory: " << result.filesCopied << " files installed, " << result.filesKept
                  << " already there" << (result.metadataWritten ? ", factory packs marked" : "") << std::endl;
        return 0;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    int result = 2;

    if (args.size() == 4 && args[0] == "generate")
        result = generate (cwd.getChildFile (args[1]), cwd.getChildFile (args[2]), cwd.getChildFile (args[3]));
    else if (args.size() == 2 && args[0] == "install")
        result = install (cwd.getChildFile (args[1]));
    else
        std::cerr << "usage: vortelle_factory generate <recipes.json> <shapes.json> <content folder>\n"
                     "       vortelle_factory install <content folder>" << std::endl;

    juce::DeletedAtShutdown::deleteAll();
    return result;
}
