/*
 * Runs the plug-in as a desktop application. initialise refuses to start without a display;
 * otherwise it builds JUCE's plug-in window, shows it and sets a guard on its restored place and
 * size. The settings belong to this class and are only lent to the window, so they outlive it and
 * are saved last, in shutdown.
 */
#include "standalone/StandaloneApp.h"

#include "standalone/RestoredWindowGuard.h"

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <iostream>

StandaloneApp::StandaloneApp()
{
    // The same settings file as JUCE's own Standalone, so audio settings already chosen stay.
    juce::PropertiesFile::Options options;
    options.applicationName = getApplicationName();
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "~/.config";
    appProperties.setStorageParameters (options);
}

StandaloneApp::~StandaloneApp() = default;

const juce::String StandaloneApp::getApplicationName()
{
    return juce::CharPointer_UTF8 (JucePlugin_Name);
}

const juce::String StandaloneApp::getApplicationVersion()
{
    return JucePlugin_VersionString;
}

void StandaloneApp::initialise (const juce::String&)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::cerr << noDisplayMessage << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }

    mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        appProperties.getUserSettings(), false);

    // JUCE has put the window where it was closed (kept on screen) at the editor's stored size.
    juce::Point<int> editorSize;
    // Read before the window is shown, because showing it may change the size. Without an editor
    // the size stays 0 x 0 and the guard's callback leaves the editor alone.
    if (auto* processor = mainWindow->getAudioProcessor())
        if (auto* editor = processor->getActiveEditor())
            editorSize = { editor->getWidth(), editor->getHeight() };

    mainWindow->setVisible (true);
    restoredWindowGuard = std::make_unique<RestoredWindowGuard> (*mainWindow, [this, editorSize]
    {
        if (editorSize.x > 0 && editorSize.y > 0)
            if (auto* processor = mainWindow->getAudioProcessor())
                if (auto* editor = processor->getActiveEditor())
                    editor->setSize (editorSize.x, editorSize.y);
    });
}

void StandaloneApp::shutdown()
{
    // The guard goes first: it holds a reference to the window and may still have to take its
    // listener off it. Saving comes after the window is gone, to include any setting changed while
    // it closed.
    restoredWindowGuard = nullptr;
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
}

void StandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    // A dialog still open gets the chance to close before the application ends.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        // The request is repeated every 100 ms until no modal component is left to cancel; only
        // then does quit() run. The instance is looked up anew in case the application has ended
        // meanwhile.
        juce::Timer::callAfterDelay (100, []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
        return;
    }

    quit();
}

START_JUCE_APPLICATION (StandaloneApp)
