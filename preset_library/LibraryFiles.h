#pragma once

#include <juce_core/juce_core.h>

// Joins and line ends of the library's files. Library folders are shared with other instances
// and may hold anything a user or another program put there: reading and writing their files
// goes through GuardedFile and the guarded parsers (FormattedVarFile).
namespace plain_preset_manager::presets
{
// Text with "\n" line ends turned into "\r\n" (existing "\r\n" pairs stay as they are).
juce::String withCrLfLineEnds (const juce::String& text);

// folder/name, where name is only ever one component of the path. A name that the file system
// would read as something else ("", ".", "..", a leading "~", one holding a separator) gives
// the empty juce::File, so nothing is ever read or written outside the folder.
juce::File childFile (const juce::File& folder, const juce::String& name);
}
