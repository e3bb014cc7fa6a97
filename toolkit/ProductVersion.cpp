/*
 * Gives the version string built into the plug-in as text.
 */
#include "toolkit/ProductVersion.h"

juce::String ProductVersion::text()
{
    return JucePlugin_VersionString;
}
