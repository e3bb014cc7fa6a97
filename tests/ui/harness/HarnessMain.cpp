// vortelle_uiharness: a real processor, an audio thread playing into it, and one component in a
// window, driven over stdin/stdout by the line protocol of HarnessProtocol.h.
//
//   vortelle_uiharness [--component NAME | --editor] [--width PIXELS] [--position X,Y] [--data FOLDER] [--factory] [--no-audio]
//   vortelle_uiharness (--vst3 BUNDLE | --lv2 URI) [--position X,Y] [--data FOLDER]
//   vortelle_uiharness --list
//
// --editor shows the processor's own editor window instead of one component, at the size the
// editor chooses (--width is then ignored). --vst3 and --lv2 host the built bundle instead and
// show its editor: vortelle_hostharness runs in this process's place (HostHarnessMain.cpp).
//
// Once the window has been painted the harness prints
//   ready <window id> <x> <y> <width> <height> <scale>
// and then answers one line per command. End of input, "quit" or closing the window ends it.
// --factory installs the generated factory content named by the environment variable
// VORTELLE_FACTORY_CONTENT into the data folder first, as a fresh install has it (the preset
// packs with the start preset, the graph shapes with "Basic/-- Init --"). --no-audio starts no
// audio thread: the window as the Standalone shows it without an audio device, with nothing
// playing to move its displays.

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/FactoryInstaller.h"
#include "tests/ui/harness/HarnessAudioThread.h"
#include "tests/ui/harness/HarnessContext.h"
#include "tests/ui/harness/HarnessDataFolder.h"
#include "tests/ui/harness/HarnessProtocol.h"
#include "tests/ui/harness/HarnessRegistry.h"
#include "tests/ui/harness/HarnessSession.h"
#include "toolkit/QueuedWindowInput.h"
#include "preset_library/browser/PresetBrowserImpl.h"
#include "preset_library/browser/PresetCell.h"
#include "views/GranularEffectAudioProcessorEditor.h"

#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef VORTELLE_HOST_HARNESS
 #define VORTELLE_HOST_HARNESS ""
#endif

namespace
{
int usage (const juce::String& message)
{
    std::cerr << message << "\n"
              << "usage: vortelle_uiharness [--component NAME | --editor] [--width PIXELS] [--position X,Y] [--data FOLDER] [--factory] [--no-audio]\n"
              << "       vortelle_uiharness (--vst3 BUNDLE | --lv2 URI) [--position X,Y] [--data FOLDER]\n"
              << "       vortelle_uiharness --list\n";
    return 2;
}

// A hosted bundle needs JUCE's plug-in hosting, which this process's copy of JUCE (the
// plug-in's own) lacks: the host harness takes over with the same arguments.
int runHostHarness (int argc, char** argv)
{
    const std::string program (VORTELLE_HOST_HARNESS);
    if (program.empty())
        return usage ("this harness was built without the host harness");

    std::vector<char*> arguments { const_cast<char*> (program.c_str()) };
    for (int i = 1; i < argc; ++i)
        arguments.push_back (argv[i]);
    arguments.push_back (nullptr);
    ::execv (program.c_str(), arguments.data());
    std::cerr << "cannot run " << program << "\n";
    return 1;
}
}

int main (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (juce::String (argv[i]) == "--vst3" || juce::String (argv[i]) == "--lv2")
            return runHostHarness (argc, argv);

    juce::String componentName = "testpanel", dataPath;
    int width = 0;
    bool showEditor = false, installFactory = false, withAudio = true;
    juce::Point<int> position;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        auto next = [&]() -> juce::String { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };

        if (arg == "--list")
        {
            for (auto& entry : HarnessRegistry::entries())
                std::cout << entry.name << "\n";
            return 0;
        }
        if (arg == "--component")
            componentName = next();
        else if (arg == "--editor")
            showEditor = true;
        else if (arg == "--width")
            width = next().getIntValue();
        else if (arg == "--position")
            position = HarnessSession::parsePosition (next());
        else if (arg == "--data")
            dataPath = next();
        else if (arg == "--factory")
            installFactory = true;
        else if (arg == "--no-audio")
            withAudio = false;
        else
            return usage ("unknown argument " + arg);
    }

    const auto* entry = HarnessRegistry::find (componentName);
    if (entry == nullptr)
        return usage ("no component \"" + componentName + "\" (--list names them)");

    // The data folder exists and is seeded before anything reads the settings root.
    HarnessDataFolder data (HarnessDataFolder::fromArgument (dataPath));
    data.seedInstallation();

    juce::ScopedJuceInitialiser_GUI gui;
    {
        // Before the processor reads its catalogues.
        if (installFactory)
        {
            const auto content = juce::SystemStats::getEnvironmentVariable ("VORTELLE_FACTORY_CONTENT", {});
            if (content.isEmpty() || ! juce::File (content).isDirectory())
                return usage ("--factory needs VORTELLE_FACTORY_CONTENT to name the generated content folder");
            const auto installed = FactoryInstaller::install (juce::File (content), GranularEffectAudioProcessor::presetLibraryOptions());
            if (! installed.ok)
                return usage ("factory content not installed: " + installed.message);
        }

        auto processor = std::make_unique<GranularEffectAudioProcessor>();
        HarnessAudioThread audio (*processor);
        HarnessContext context (*processor);
        HarnessProtocol protocol (context);

        // The shown component follows profile changes as the editor's views do.
        auto* processorPointer = processor.get();
        processor->setModeStateCallback = [&context, processorPointer] { context.viewGlob.setCurrentMode (processorPointer->getCurrentMode()); };
        context.viewGlob.setCurrentMode (processor->getCurrentMode());

        auto makeWindow = [&]() -> std::unique_ptr<HarnessWindow>
        {
            if (showEditor)
                return std::make_unique<HarnessWindow> ("Vortelle harness - editor",
                                                        std::unique_ptr<juce::Component> (processor->createEditor()),
                                                        EditorSizing::designWidth, HarnessWindow::FollowContentSize {});
            return std::make_unique<HarnessWindow> ("Vortelle harness - " + entry->name, entry->create (context), entry->designWidth,
                                                    entry->designHeight, width > 0 ? width : entry->defaultWidth);
        };
        auto windowOwner = makeWindow();
        auto& window = *windowOwner;
        protocol.shownComponent = &window.getShownComponent();
        // A panel takes queued clicks as the editor, which carries its own, does.
        std::optional<QueuedWindowInput> panelInput;
        if (! showEditor)
            panelInput.emplace (window.getShownComponent());

        if (auto* editor = dynamic_cast<GranularEffectAudioProcessorEditor*> (&window.getShownComponent()))
        {
            // The editor's view has a context of its own: the theme command sets that one.
            protocol.addCommand ("theme", [editor] (const juce::String& arguments)
            {
                auto& glob = editor->basicView.getViewGlob();
                const auto wanted = arguments.trim();
                if (wanted == "dark" || wanted == "light")
                    glob.setCurrentTheme (wanted == "light" ? MyAssets::Theme::Light : MyAssets::Theme::Dark);
                else if (wanted.isNotEmpty())
                    throw std::invalid_argument ("theme is dark or light");
                return HarnessProtocol::ok (glob.assets.isLight() ? "light" : "dark");
            });
            protocol.addCommand ("size", [editor] (const juce::String&)
            {
                return HarnessProtocol::ok (juce::String (editor->getWidth()) + " " + juce::String (editor->getHeight()));
            });
            // The view's hover help: the box in design units, or hidden.
            protocol.addCommand ("hoverhelp", [editor] (const juce::String&)
            {
                const auto& help = editor->basicView.eduTooltips;
                if (! help.isVisible())
                    return HarnessProtocol::ok ("hidden");
                const auto box = help.getBounds();
                return HarnessProtocol::ok ("shown " + juce::String (box.getX()) + " " + juce::String (box.getY()) + " "
                                            + juce::String (box.getWidth()) + " " + juce::String (box.getHeight()));
            });
            protocol.addCommand ("bypassscreen", [editor] (const juce::String&)
            {
                return HarnessProtocol::ok (editor->bypassScreen.isVisible() ? "shown" : "hidden");
            });
            protocol.addCommand ("browser", [editor] (const juce::String&)
            {
                const bool shown = editor->presetBrowser.isVisible();
                if (shown != editor->browserBackdrop.isVisible())
                    throw std::runtime_error ("the veil does not follow the panel");
                return HarnessProtocol::ok (shown ? "shown" : "hidden");
            });
            // The panel's box in window pixels: scale, then the position of its top-left corner.
            protocol.addCommand ("browserbox", [editor] (const juce::String&)
            {
                const auto t = editor->presetBrowser.getTransform();
                return HarnessProtocol::ok (juce::String (t.mat00, 5) + " " + juce::String (t.mat02, 3) + " " + juce::String (t.mat12, 3));
            });
            protocol.addCommand ("presetname", [editor] (const juce::String&)
            {
                return HarnessProtocol::ok (editor->basicView.presetBar.getShownName());
            });
            protocol.addCommand ("preset", [editor] (const juce::String&)
            {
                const auto* current = editor->presetManager.getCurrentPreset();
                return HarnessProtocol::ok (current != nullptr ? current->name : juce::String());
            });
            protocol.addCommand ("dirty", [editor] (const juce::String&)
            {
                return HarnessProtocol::ok (editor->presetManager.isDirty() ? "yes" : "no");
            });
            // The browser's dialog: the title of the message shown, "none" when none is.
            protocol.addCommand ("browserdialog", [editor] (const juce::String&)
            {
                const auto& panel = editor->presetBrowser.getBody().confirmCancelPanel;
                return HarnessProtocol::ok (panel.isVisible() ? panel.getTitle() : juce::String ("none"));
            });
            // The save overlay's pack cards, the chosen one marked with "*"; "hidden" when closed.
            protocol.addCommand ("savecards", [editor] (const juce::String&)
            {
                const auto& overlay = editor->presetBrowser.getBody().savePackSelectionOverlay;
                if (! overlay.isVisible())
                    return HarnessProtocol::ok ("hidden");
                juce::StringArray cards;
                for (const auto& card : overlay.getCards())
                    cards.add (card->packName + (card->isChosen() ? "*" : ""));
                return HarnessProtocol::ok (cards.joinIntoString (","));
            });
            // The preset row the browser marks as current and shows: its name, then a point at
            // its left edge, halfway down, in the panel's 1200 x 1310 box; "none" when no such
            // row is in sight.
            protocol.addCommand ("browserrow", [editor] (const juce::String&)
            {
                auto& browser = editor->presetBrowser;
                auto& list = browser.getBody().presetList;
                for (const auto& row : list.getRows())
                    if (const auto* cell = dynamic_cast<const plain_preset_manager::gui::presets::PresetCell*> (row.get()))
                        if (! cell->isPackHeader() && cell->isCurrent() && list.getViewArea().contains (cell->getBounds()))
                        {
                            const auto area = browser.getLocalArea (cell, cell->getLocalBounds());
                            return HarnessProtocol::ok (cell->getPreset()->name + " " + juce::String (area.getX() + 4) + " "
                                                        + juce::String (area.getCentreY()));
                        }
                return HarnessProtocol::ok ("none");
            });
        }

        protocol.addAudioThreadCommands (audio);
        HarnessSession session (window, protocol);

        if (withAudio)
            audio.start();
        session.run (position);

        processor->setModeStateCallback = nullptr;
        audio.stop();
        window.setVisible (false);
        panelInput.reset();
        windowOwner.reset();
    }
    return 0;
}
