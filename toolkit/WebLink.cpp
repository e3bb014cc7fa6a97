/*
 * Opens web addresses through a replaceable function, or in the system's default browser while
 * that function is empty.
 */
#include "toolkit/WebLink.h"

namespace
{
WebLink::Opener& opener()
{
    static WebLink::Opener current;
    return current;
}
}

void WebLink::open (const juce::String& address)
{
    const juce::URL url (address);
    if (auto& replaced = opener())
        replaced (url);
    else
        url.launchInDefaultBrowser();
}

void WebLink::setOpener (Opener newOpener)
{
    opener() = std::move (newOpener);
}
