#pragma once

#include <juce_graphics/juce_graphics.h>

// Writes the generated files below one output folder, creating folders as needed. A file whose
// bytes would not change is left alone, so its timestamp stays and nothing downstream rebuilds.
class ArtWriter
{
public:
    explicit ArtWriter (juce::File root);

    void writePng (const juce::String& relativePath, const juce::Image&);
    void writeText (const juce::String& relativePath, const juce::String&);
    void writeBytes (const juce::String& relativePath, const juce::MemoryBlock&);

    static juce::MemoryBlock encodePng (const juce::Image&);

    int filesWritten() const { return written; }

private:
    juce::File root;
    std::atomic<int> written { 0 };
};
