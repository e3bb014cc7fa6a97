// Writes the fuzz seeds that are not text: small pictures in each form the picture reader takes,
// the crafted pictures that once crashed the decoders behind it, and a pack archive as the
// library exports one. They are made at build time, from nothing but JUCE's writers and our own
// crafting.
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include "tests/support/HostileFiles.h"

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto pictures = out.getChildFile ("picture");
    const auto archives = out.getChildFile ("archive");
    pictures.createDirectory();
    archives.createDirectory();

    const auto writePicture = [&] (juce::ImageFileFormat&& format, juce::Image::PixelFormat pixels, int w, int h, const char* name)
    {
        juce::Image image (pixels, w, h, true);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colours::orange, 0, 0, juce::Colours::transparentBlack.withAlpha (0.3f), (float) w, (float) h, false));
        g.fillAll();
        const auto file = pictures.getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream stream (file);
        return stream.openedOk() && format.writeImageToStream (image, stream);
    };

    bool ok = writePicture (juce::PNGImageFormat(), juce::Image::ARGB, 9, 7, "argb.png")
           && writePicture (juce::PNGImageFormat(), juce::Image::RGB, 5, 3, "rgb.png")
           && writePicture (juce::JPEGImageFormat(), juce::Image::RGB, 11, 6, "rgb.jpg");
    for (const auto& crafted : hostile::picturesThatCrashedTheDecoders())
        ok = ok && pictures.getChildFile (crafted.name).replaceWithData (crafted.bytes.getData(), crafted.bytes.getSize());
    const auto lyingChunk = hostile::pngWithAChunkLongerThanTheFile();
    ok = ok && pictures.getChildFile ("chunk-longer-than-the-file.png").replaceWithData (lyingChunk.getData(), lyingChunk.getSize());

    const juce::String preset (R"({"name":"Seed","plugin":"Vortelle","preset_id":"seed","format_version":1,"state":{"pluginName":"Vortelle","1":0.5}})");
    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (preset.toRawUTF8(), preset.getNumBytesAsUTF8(), true), 9, "Seed Pack/Seed.tovo", juce::Time());
    builder.addEntry (new juce::FileInputStream (pictures.getChildFile ("rgb.png")), 9, "Seed Pack/rgb.png", juce::Time());
    const auto archive = archives.getChildFile ("pack.ztovo");
    archive.deleteFile();
    {
        juce::FileOutputStream stream (archive);
        ok = ok && stream.openedOk() && builder.writeToStream (stream, nullptr);
    }
    return ok ? 0 : 1;
}
