// Renders the generated art in place on the design layout, in both themes, for judging it:
//
//   vortelle_artpreview <art folder> <Inter-Medium.otf> <Inter-SemiBold.otf> <output folder> [profile]

#include "LayoutPreview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 5)
    {
        std::cerr << "usage: vortelle_artpreview <art folder> <Inter-Medium.otf> <Inter-SemiBold.otf> <output folder> [profile]\n";
        return 2;
    }
    // Declared first so that it is destroyed last, after the fonts, images and streams that use
    // JUCE.
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const ArtStyle style (cwd.getChildFile (argv[2]), cwd.getChildFile (argv[3]));
    // The preview keeps a reference to the style, so the style has to be declared before it and
    // outlive it.
    const LayoutPreview preview (style, cwd.getChildFile (argv[1]));
    const juce::String profile = argc > 5 ? argv[5] : "FLANGE WARP";
    const auto out = cwd.getChildFile (argv[4]);
    out.createDirectory();

    juce::PNGImageFormat png;
    for (bool light : { false, true })
    {
        // A quarter of the design box is 932 x 1265, for an impression at small size; the full
        // scale shows the detail.
        for (float scale : { 0.25f, 1.0f })
        {
            const auto image = preview.render (light, profile, scale);
            const auto file = out.getChildFile (juce::String (light ? "light" : "dark") + (scale < 1.0f ? "_small" : "_full") + ".png");
            // A FileOutputStream opens an existing file at its end, so without the delete the new
            // PNG would be appended to the old one.
            file.deleteFile();
            juce::FileOutputStream stream (file);
            png.writeImageToStream (image, stream);
        }
    }
    const auto sheet = preview.contactSheet (profile);
    const auto file = out.getChildFile ("sheet.png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    png.writeImageToStream (sheet, stream);
    return 0;
}
