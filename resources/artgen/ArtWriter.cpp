#include "ArtWriter.h"

ArtWriter::ArtWriter (juce::File r) : root (std::move (r)) {}

juce::MemoryBlock ArtWriter::encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, out))
        throw std::runtime_error ("cannot encode an image");
    return out.getMemoryBlock();
}

void ArtWriter::writePng (const juce::String& relativePath, const juce::Image& image)
{
    writeBytes (relativePath, encodePng (image));
}

void ArtWriter::writeText (const juce::String& relativePath, const juce::String& text)
{
    juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());
    writeBytes (relativePath, block);
}

void ArtWriter::writeBytes (const juce::String& relativePath, const juce::MemoryBlock& bytes)
{
    const auto file = root.getChildFile (relativePath);
    juce::MemoryBlock existing;
    if (file.existsAsFile() && file.loadFileAsData (existing) && existing == bytes)
        return;

    // Several writer threads create the same folders at once: a mkdir that loses the race to
    // another thread fails although the folder is there, so each level is tried again.
    const auto folder = file.getParentDirectory();
    for (int attempt = 0; ! folder.isDirectory(); ++attempt)
        if (! folder.createDirectory() && ! folder.isDirectory() && attempt >= 16)
            throw std::runtime_error (("cannot create the folder of " + relativePath).toStdString());

    juce::TemporaryFile temp (file);
    if (! temp.getFile().replaceWithData (bytes.getData(), bytes.getSize()) || ! temp.overwriteTargetFileWithTemporary())
        throw std::runtime_error (("cannot write " + relativePath).toStdString());
    ++written;
}
