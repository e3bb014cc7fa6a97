#include "preset_library/LibraryFiles.h"

#include <cstring>

namespace plain_preset_manager::presets
{
juce::String withCrLfLineEnds (const juce::String& text)
{
    // Built in a stream: appending to a juce::String copies the whole text every time.
    juce::MemoryOutputStream out (text.getNumBytesAsUTF8() + 256);
    const char* start = text.toRawUTF8();
    const char* run = start;

    for (const char* p = start; *p != 0; ++p)
    {
        if (*p == '\n' && (p == start || p[-1] != '\r'))
        {
            out.write (run, (size_t) (p - run));
            out.write ("\r\n", 2);
            run = p + 1;
        }
    }
    out.write (run, std::strlen (run));
    return out.toUTF8();
}

juce::File childFile (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || name.isEmpty() || name == "." || name == ".." || name.startsWithChar ('~')
        || name.containsChar ('/') || name.containsChar ('\\'))
        return {};

    // Joined as text: getChildFile would parse the name as a path.
    auto path = folder.getFullPathName();
    if (! path.endsWith (juce::File::getSeparatorString()))
        path << juce::File::getSeparatorString();
    return juce::File (path + name);
}
}
