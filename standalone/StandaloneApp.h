#pragma once

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace juce
{
class StandaloneFilterWindow;
}

class RestoredWindowGuard;

// The Standalone application: JUCE's plug-in window with its audio settings, opened only when
// there is a display to open it on. Without one it says so and ends with a failure status,
// where JUCE's own application would crash placing its window on a screen that does not exist.
class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp();
    ~StandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    // What a user without a display reads on the terminal.
    static constexpr const char* noDisplayMessage =
        "Vortelle: there is no display to open the window on (is DISPLAY set to a running X server?).";

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<RestoredWindowGuard> restoredWindowGuard;
};
