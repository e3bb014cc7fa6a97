#include "core/VeskUtils.h"

#include <algorithm>

juce::File VeskUtils::sharedDataFolder()
{
   #if JUCE_LINUX || JUCE_BSD
    auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    if (xdg.isNotEmpty() && juce::File::isAbsolutePath (xdg))
        return juce::File (xdg);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
   #elif JUCE_MAC
    return juce::File ("/Library/Application Support");
   #else
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
   #endif
}

juce::File VeskUtils::miscRootFolder()
{
    return sharedDataFolder().getChildFile ("TOVO Audio").getChildFile ("settings").getChildFile ("Vortelle");
}

juce::File VeskUtils::presetsRootFolder()
{
    return sharedDataFolder().getChildFile ("TOVO Audio").getChildFile ("presets").getChildFile ("Vortelle");
}

juce::File VeskUtils::presetsFolder()
{
    return presetsRootFolder().getChildFile ("packs");
}

bool VeskUtils::writeTextFile (const juce::File& file, const juce::String& text)
{
    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;

    if (file.exists() && ! file.hasWriteAccess())
        return false;

    return file.replaceWithText (text, false, false, "\r\n");
}

juce::var VeskUtils::parseJson (const juce::String& text)
{
    int depth = 0;
    bool inString = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (inString)
        {
            if (c == '\\')
            {
                if ((++p).isEmpty())
                    break;
            }
            else if (c == '"')
            {
                inString = false;
            }
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxJsonDepth)
                return {};
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }

    return juce::JSON::parse (text);
}

juce::String VeskUtils::printFraction (float x)
{
    static constexpr int denominators[] = { 64, 48, 32, 24, 16, 8, 4, 2 };

    for (const int d : denominators)
        if (std::abs (x - 1.0f / (float) d) < 0.001f)
            return "1/" + juce::String (d);

    return juce::String (x);
}

std::vector<int> VeskUtils::filter (std::vector<int> values, const std::function<bool (int)>& keep)
{
    values.erase (std::remove_if (values.begin(), values.end(), [&keep] (int v) { return ! keep (v); }), values.end());
    return values;
}
