// Draws every picture of the interface: the images and icons compiled into the plug-in and the
// art it reads from the settings folder (section textures, headers, knob animations).
//
//   vortelle_artgen <output folder> <Inter-Medium.otf> <Inter-SemiBold.otf>
//
// writes <output>/embedded/..., <output>/disk/sd images/..., <output>/disk/knobFrames/...

#include "ArtWriter.h"
#include "ButtonArt.h"
#include "ChromeArt.h"
#include "IconArt.h"
#include "KnobArt.h"
#include "WordmarkArt.h"

#include "core/ModeUtils.h"

#include <iostream>
#include <thread>

namespace
{
// The file names follow no common pattern, so the palette passed on a line, not the name, tells
// which theme a picture belongs to: "Frame 124.png" is the dark top bar and "rect white.png" the
// light slider plate.
void writeEmbedded (ArtWriter& out, const ArtStyle& style)
{
    const ChromeArt chrome (style);
    const WordmarkArt marks (style);
    const auto& dark = ArtStyle::dark();
    const auto& light = ArtStyle::light();

    out.writePng ("Export - Rectangle 38 (932x224).png", chrome.sliderPlate (dark));
    out.writePng ("rect white.png", chrome.sliderPlate (light));
    out.writePng ("Frame 124.png", chrome.topBar (dark));
    out.writePng ("top_bar_light.png", chrome.topBar (light));
    out.writePng ("bottom_bar.png", chrome.bottomBar (dark));
    out.writePng ("bottom_bar_light.png", chrome.bottomBar (light));
    out.writePng ("Corner.png", chrome.cornerGrip (dark));
    out.writePng ("Corner_Light.png", chrome.cornerGrip (light));
    // The maker's mark takes a size and an ink instead of a palette, so both themes share these
    // two pictures.
    out.writePng ("tovo audio logo 2024.png", marks.maker (764, 83, juce::Colour (232, 232, 232)));
    out.writePng ("tovoAudioLogoOnly.png", marks.maker (612, 65, juce::Colour (170, 170, 172).withAlpha (0.62f)));
    out.writePng ("vortelle_logo - 15px frame.png", marks.product (dark));
    out.writePng ("vortelle_logo - 15px frame_light.png", marks.product (light));

    using G = ButtonArt::Glyph;
    // Both glyphs need four pictures, on and off in either theme. The dark pitchSnap pair is
    // called "sync_button", its light pair "pitchQuant".
    out.writePng ("sync_button_on_frame.png", ButtonArt::toggle (G::pitchSnap, true, dark));
    out.writePng ("sync_button_off_frame.png", ButtonArt::toggle (G::pitchSnap, false, dark));
    out.writePng ("ping_pong_on_swapped.png", ButtonArt::toggle (G::pingPong, true, dark));
    out.writePng ("pingpong_button_off_swapped.png", ButtonArt::toggle (G::pingPong, false, dark));
    out.writePng ("pitchQuantOn_Light.png", ButtonArt::toggle (G::pitchSnap, true, light));
    out.writePng ("pitchQuantOff_Light.png", ButtonArt::toggle (G::pitchSnap, false, light));
    out.writePng ("pingPongOnLight.png", ButtonArt::toggle (G::pingPong, true, light));
    out.writePng ("pingPongOffLight.png", ButtonArt::toggle (G::pingPong, false, light));

    for (const auto& icon : IconArt::all())
        out.writeText (icon.fileName, icon.svg);
}

void writeSectionArt (ArtWriter& out, const ArtStyle& style)
{
    const ChromeArt chrome (style);
    out.writePng ("sd images/warp.png", chrome.warpTexture (ArtStyle::dark()));
    out.writePng ("sd images/warp_light.png", chrome.warpTexture (ArtStyle::light()));
    // Takes no palette, unlike its neighbours: one texture serves both themes.
    out.writePng ("sd images/profile_panel_stripped.png", chrome.profileTexture());
    out.writePng ("sd images/screenbg.png", chrome.graphFrame (ArtStyle::dark()));
    out.writePng ("sd images/screenbg_light.png", chrome.graphFrame (ArtStyle::light()));

    // The mode's name becomes the file name in both folders, so renaming a mode also renames its
    // two headers.
    for (const auto& entry : ModeUtils::modes())
    {
        out.writePng ("sd images/leftSectionHeaders/" + entry.name + ".png", chrome.warpHeader (entry.colour));
        out.writePng ("sd images/combinedRightSection/" + entry.name + ".png", chrome.profileHeader (entry.colour));
    }
}

// These are the folder names under knobFrames. writeKnobFrames creates them and removeStaleFrames
// deletes PNGs below any other knob name, so taking a name out of the list removes its frames on
// the next run. The "macro" prefix also picks the knob's face.
const juce::StringArray& knobFolders()
{
    static const juce::StringArray names { "rateHz", "pitch", "scatter", "feedback", "macro1", "macro2", "macro3", "macro4" };
    return names;
}

// Three digits with leading zeros: ("rateHz", 7) gives "rateHz_007.png". Writing and cleaning up
// both go through here, so a changed pattern makes the old files count as stale.
juce::String frameFileName (const juce::String& knob, int k)
{
    return knob + "_" + juce::String (k).paddedLeft ('0', 3) + ".png";
}

void writeKnobFrames (ArtWriter& out)
{
    // Knobs of one face in one colour look the same (the four WARP knobs; the profiles that
    // share a colour), so each distinct sequence is drawn and encoded once and written to
    // every folder that shows it.
    struct Sequence
    {
        KnobArt::Face face;
        juce::Colour colour;
        std::vector<std::pair<juce::String, juce::String>> folders; // knob, profile
    };
    // Two modes of different colours give four sequences (warp and macro in two colours) with four
    // folders each; if the modes shared a colour, it would be two sequences with eight folders
    // each.
    std::vector<Sequence> sequences;
    for (const auto& knob : knobFolders())
    {
        const auto face = knob.startsWith ("macro") ? KnobArt::Face::macro : KnobArt::Face::warp;
        for (const auto& entry : ModeUtils::modes())
        {
            auto same = std::find_if (sequences.begin(), sequences.end(),
                                      [&] (const Sequence& s) { return s.face == face && s.colour == entry.colour; });
            // insert returns an iterator to the new element, so "same" is valid afterwards even if
            // the vector had to move its storage.
            if (same == sequences.end())
                same = sequences.insert (sequences.end(), { face, entry.colour, {} });
            same->folders.emplace_back (knob, entry.name);
        }
    }

    // The workers share this counter. The atomic increment hands an index out once, so no sequence
    // is drawn twice, and the list itself is no longer changed once the threads run.
    std::atomic<size_t> next { 0 };
    std::atomic<bool> failed { false };
    // An exception that leaves a thread's function ends the whole process, so it is caught here,
    // turned into a flag, and raised again on the calling thread after the join.
    auto worker = [&]
    {
        try
        {
            // The flag is looked at between sequences, not between frames: after a failure the
            // other workers still finish the sequence they are drawing.
            for (size_t i = next++; i < sequences.size() && ! failed; i = next++)
            {
                const auto& sequence = sequences[i];
                const KnobArt art (sequence.face, sequence.colour);
                for (int k = 0; k < KnobArt::framesPerSequence; ++k)
                {
                    const auto png = ArtWriter::encodePng (art.frame (k));
                    // Several threads call the one shared writer at the same time. They write
                    // different files, because a knob and profile pair belongs to a single
                    // sequence.
                    for (const auto& [knob, profile] : sequence.folders)
                        out.writeBytes ("knobFrames/" + knob + "/" + profile + "/" + frameFileName (knob, k), png);
                }
            }
        }
        catch (const std::exception& e)
        {
            std::cerr << e.what() << "\n";
            failed = true;
        }
    };

    // The build machine may be shared; a few threads are enough.
    const auto count = juce::jlimit (1u, 4u, std::thread::hardware_concurrency());
    // hardware_concurrency may return 0 when the count is unknown; the lower limit then still
    // gives one worker, while 16 cores give four.
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < count; ++i)
        threads.emplace_back (worker);
    // The workers hold references to the locals above, and destroying a thread that was not joined
    // ends the process, so the join comes before the throw.
    for (auto& t : threads)
        t.join();
    if (failed)
        throw std::runtime_error ("knob frames not written");
}

// Frames left from an earlier, longer sequence would be shown as part of the animation.
void removeStaleFrames (const juce::File& knobRoot)
{
    // Searches all subfolders; the layout is knob/profile/frame, so the knob is two folders above
    // the file.
    for (const auto& entry : juce::RangedDirectoryIterator (knobRoot, true, "*.png", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto knob = file.getParentDirectory().getParentDirectory().getFileName();
        const int k = file.getFileNameWithoutExtension().getTrailingIntValue();
        // Rebuilding the name catches what the number alone lets through: "pitch_7.png" ends in a
        // valid 7 but is not "pitch_007.png", so it goes.
        if (! knobFolders().contains (knob) || k >= KnobArt::framesPerSequence || file.getFileName() != frameFileName (knob, k))
            file.deleteFile();
    }
}
}

// Returns 2 for wrong arguments, 1 when drawing or writing throws, and 0 otherwise.
int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: vortelle_artgen <output folder> <Inter-Medium.otf> <Inter-SemiBold.otf>\n";
        return 2;
    }

    try
    {
        // getChildFile takes an absolute path as it stands, so the arguments may be relative or
        // absolute.
        const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
        const ArtStyle style (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]),
                              juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));

        ArtWriter embedded (root.getChildFile ("embedded"));
        ArtWriter disk (root.getChildFile ("disk"));
        writeEmbedded (embedded, style);
        writeSectionArt (disk, style);
        writeKnobFrames (disk);
        // Comes last: if the drawing throws, control skips this line and the old frames stay.
        removeStaleFrames (root.getChildFile ("disk/knobFrames"));

        std::cout << "artwork: " << embedded.filesWritten() << " embedded and " << disk.filesWritten()
                  << " disk files changed\n";
    }
    catch (const std::exception& e)
    {
        std::cerr << "artwork generation failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
