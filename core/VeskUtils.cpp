#include "core/VeskUtils.h"

#include <algorithm>
#include <cstdio>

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
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return false;

    const auto folder = file.getParentDirectory();
    if (! folder.createDirectory().wasOk())
        return false;

    if (file.exists() && ! file.hasWriteAccess())
        return false;

    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");

    // The text goes to a hidden sibling first and replaces the file only once all of it is on
    // disk, so a full disk or a size limit never leaves a cut-short file behind. The sibling's
    // extension is one no catalogue lists.
    const auto temporary = folder.getNonexistentChildFile ("." + file.getFileName() + "-part", ".tmp", false);
    bool complete = false;
    {
        juce::FileOutputStream out (temporary);
        if (out.openedOk())
        {
            complete = out.write (bytes.getData(), bytes.getDataSize());
            out.flush();
            complete = complete && out.getStatus().wasOk();
        }
    }

    complete = complete && temporary.getSize() == (juce::int64) bytes.getDataSize();

    // rename() replaces the old file in one step.
    if (complete && std::rename (temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0)
        return true;

    if (complete && temporary.moveFileTo (file))
        return true;

    temporary.deleteFile();
    return false;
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
