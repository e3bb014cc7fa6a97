// vortelle_hostharness: the built VST3 or LV2 bundle hosted as a host hosts it (JUCE's plug-in
// hosting), its own editor in the harness window, the harness's audio thread playing into it,
// and the harness's line protocol for what a host sees. "vortelle_uiharness --vst3/--lv2" runs
// this program in its place: it compiles a copy of JUCE of its own, with hosting switched on,
// which cannot share a process with the plug-in's.
//
//   vortelle_hostharness (--vst3 BUNDLE | --lv2 URI) [--position X,Y] [--data FOLDER]
//
// Commands: ping, get, set, params, size, bounds, window, blocks, automate, guard, quit
// (tests/ui/README.md).

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "tests/host/HostedPluginLoader.h"
#include "tests/ui/harness/HarnessAudioThread.h"
#include "tests/ui/harness/HarnessCommandTable.h"
#include "tests/ui/harness/HarnessDataFolder.h"
#include "tests/ui/harness/HarnessSession.h"

#include <cmath>
#include <iostream>

#ifndef VORTELLE_LV2_BUNDLE
 #define VORTELLE_LV2_BUNDLE ""
#endif

namespace
{
// The editor's design width: the window's scale is its width over this.
constexpr int editorDesignWidth = 3728;

int usage (const juce::String& message)
{
    std::cerr << message << "\n"
              << "usage: vortelle_hostharness (--vst3 BUNDLE | --lv2 URI) [--position X,Y] [--data FOLDER]\n";
    return 2;
}

// Where an LV2 host looks, the folders of LV2_PATH, and the build's bundle folder.
juce::FileSearchPath lv2Folders (juce::AudioPluginFormatManager& manager)
{
    juce::FileSearchPath folders;
    for (auto* format : manager.getFormats())
        if (format->getName() == "LV2")
            folders = format->getDefaultLocationsToSearch();
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("LV2_PATH", {}), ":", ""))
        if (juce::File::isAbsolutePath (folder))
            folders.add (juce::File (folder));
    if (juce::String (VORTELLE_LV2_BUNDLE).isNotEmpty())
        folders.add (juce::File (VORTELLE_LV2_BUNDLE).getParentDirectory());
    return folders;
}

// A hosted parameter by the name the host shows, its id, or the name in any case.
juce::AudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    if (name.isEmpty())
        return nullptr;
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;
    for (auto* parameter : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter); hosted != nullptr && hosted->getParameterID() == name)
            return parameter;
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024).equalsIgnoreCase (name))
            return parameter;
    return nullptr;
}

// Every hosted parameter as the host lists it: index, name, normalised value, and the text the
// plug-in gives for that value.
juce::String parameterList (juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::var> list;
    for (auto* parameter : plugin.getParameters())
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("index", parameter->getParameterIndex());
        entry->setProperty ("name", parameter->getName (1024));
        entry->setProperty ("value", std::round ((double) parameter->getValue() * 1.0e6) / 1.0e6);
        entry->setProperty ("text", parameter->getCurrentValueAsText());
        list.add (juce::var (entry));
    }
    return juce::JSON::toString (juce::var (list), true, 6);
}
// JUCE 7.0.5's LV2 host shows the plug-in's window inside an XEmbedComponent of its own on the
// desktop, which fills the editor. Its X windows and its size are kept in step by events from two
// X connections, the host's and the plug-in's, and under load it can miss one: seen here as the
// component staying 1 x 1 while the window around it is the editor's size, or the component
// having the editor's size while its X window stays 1 x 1. Either way the plug-in's window,
// drawn inside it, is never seen. The harness gives the component the editor's size and pushes
// that to its X windows, as a host's resize would.
class EmbeddedWindowRefit : private juce::Timer
{
public:
    explicit EmbeddedWindowRefit (juce::Component& e) : editor (e) { startTimerHz (5); }
    ~EmbeddedWindowRefit() override { stopTimer(); }

private:
    void timerCallback() override
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            if (auto* embedded = dynamic_cast<juce::XEmbedComponent*> (desktop.getComponent (i)))
            {
                if (embedded->getWidth() != editor.getWidth() || embedded->getHeight() != editor.getHeight())
                    embedded->setSize (editor.getWidth(), editor.getHeight());
                embedded->updateEmbeddedBounds();
            }
        }
    }

    juce::Component& editor;
};
} // namespace

int main (int argc, char** argv)
{
    juce::String formatName, identifier, dataPath;
    juce::Point<int> position;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        auto next = [&]() -> juce::String { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };

        if (arg == "--vst3" || arg == "--lv2")
        {
            formatName = arg == "--vst3" ? "VST3" : "LV2";
            identifier = next();
        }
        else if (arg == "--position")
            position = HarnessSession::parsePosition (next());
        else if (arg == "--data")
            dataPath = next();
        else
            return usage ("unknown argument " + arg);
    }

    if (identifier.isEmpty())
        return usage ("--vst3 BUNDLE or --lv2 URI is needed");
    if (formatName == "VST3")
        identifier = juce::File::getCurrentWorkingDirectory().getChildFile (identifier).getFullPathName();

    // The plug-in reads its settings root when it is instantiated: seeded first, as an
    // installation leaves it.
    HarnessDataFolder data (HarnessDataFolder::fromArgument (dataPath));
    data.seedInstallation();

    juce::ScopedJuceInitialiser_GUI gui;
    {
        juce::AudioPluginFormatManager manager;
        manager.addDefaultFormats();
        juce::String error;
        auto plugin = HostedPluginLoader::load (manager, formatName, identifier, lv2Folders (manager), HarnessAudioThread::sampleRate,
                                                HarnessAudioThread::blockSize, error);
        if (plugin == nullptr)
        {
            std::cerr << error << "\n";
            return 1;
        }

        HarnessAudioThread audio (*plugin);
        std::unique_ptr<juce::Component> editor (plugin->createEditorIfNeeded());
        if (editor == nullptr)
        {
            std::cerr << "the plug-in has no editor\n";
            return 1;
        }
        auto* editorPointer = editor.get();
        auto window = std::make_unique<HarnessWindow> ("Vortelle host harness - " + formatName, std::move (editor), editorDesignWidth,
                                                       HarnessWindow::FollowContentSize {});

        HarnessCommandTable commands;
        auto& instance = *plugin;
        commands.addParameterCommands ([&instance] (const juce::String& name) { return findHostedParameter (instance, name); });
        commands.addAudioThreadCommands (audio);
        commands.addCommand ("params", [&instance] (const juce::String&) { return HarnessCommandTable::ok (parameterList (instance)); });
        commands.addCommand ("size", [editorPointer] (const juce::String&)
        {
            return HarnessCommandTable::ok (juce::String (editorPointer->getWidth()) + " " + juce::String (editorPointer->getHeight()));
        });

        std::unique_ptr<EmbeddedWindowRefit> refit;
        if (formatName == "LV2")
            refit = std::make_unique<EmbeddedWindowRefit> (*editorPointer);
        HarnessSession session (*window, commands);
        audio.start();
        session.run (position);

        // As hosts close a plug-in: the editor first, then the audio, then the instance.
        refit.reset();
        window->setVisible (false);
        window.reset();
        audio.stop();
        plugin.reset();
    }
    return 0;
}
