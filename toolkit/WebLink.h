#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Every web page the interface opens goes through here, so that a test can put its own opener
// in place and no browser starts while the tests run.
class WebLink
{
public:
    // Opens the address with the opener in force; message thread only.
    static void open (const juce::String& address);

    // The opener in force: the system's default browser unless replaced. Setting an empty
    // function restores the default.
    using Opener = std::function<void (const juce::URL&)>;
    static void setOpener (Opener newOpener);

    // The pages the plug-in links to.
    static constexpr const char* manualPage = "https://tovo.audio/vortelle/manual";
    static constexpr const char* downloadsPage = "https://tovo.audio/vortelle/downloads";
};
