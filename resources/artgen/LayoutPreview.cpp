/*
 * Assembles the generated art into two check images, reading the files back from the output
 * folder. render() paints a full mock-up of the interface for one profile, light or dark, with
 * sample texts and values standing in for live controls. contactSheet() lays out icons, buttons,
 * knob frames and logos side by side. Both load bitmaps through embedded() and disk() and icons
 * through drawIcon(), so the art has to be written to the folder first.
 */
#include "LayoutPreview.h"

#include "ChromeArt.h"
#include "core/ModeUtils.h"

#include <juce_gui_basics/juce_gui_basics.h>

LayoutPreview::LayoutPreview (const ArtStyle& s, juce::File f) : style (s), folder (std::move (f)) {}

juce::Image LayoutPreview::embedded (const juce::String& fileName) const
{
    // An unreadable file gives an invalid image, which draws as nothing, so missing art shows up
    // as a gap in the preview.
    return juce::ImageFileFormat::loadFrom (folder.getChildFile ("embedded").getChildFile (fileName));
}

juce::Image LayoutPreview::disk (const juce::String& relativePath) const
{
    return juce::ImageFileFormat::loadFrom (folder.getChildFile ("disk").getChildFile (relativePath));
}

void LayoutPreview::drawIcon (juce::Graphics& g, const juce::String& fileName, juce::Rectangle<float> box, juce::Colour from,
                              juce::Colour to) const
{
    auto drawable = juce::Drawable::createFromSVGFile (folder.getChildFile ("embedded").getChildFile (fileName));
    if (drawable == nullptr)
        return;
    // Matches the exact colour, so an icon without it is drawn unchanged. Passing the same colour
    // twice also leaves the icon as stored.
    drawable->replaceColour (from, to);
    // Keeps the icon's proportions and centres it, so a box slightly wider than the icon adds
    // space instead of stretching it.
    drawable->drawWithin (g, box, juce::RectanglePlacement::centred, 1.0f);
}

juce::Image LayoutPreview::render (bool light, const juce::String& profile, float scale) const
{
    // An unknown profile name falls back to the first mode. Later file names use entry.name rather
    // than the argument, so header, label and knob frames stay on the same profile. The mode list
    // must not be empty.
    const auto& entry = ModeUtils::modes()[(size_t) juce::jmax (0, [&] {
        for (size_t i = 0; i < ModeUtils::modes().size(); ++i)
            if (ModeUtils::modes()[i].name == profile)
                return (int) i;
        return 0;
    }())];
    const auto modeColour = entry.colour;
    const juce::Colour grey (218, 218, 218), ink (44, 44, 44);
    const auto iconInk = light ? ink : grey;

    juce::Image out (juce::Image::ARGB, juce::roundToInt (3728 * scale), juce::roundToInt (5060 * scale), true);
    juce::Graphics g (out);
    // From here on, coordinates are in the full 3728 x 5060 layout whatever the scale; a scale of
    // 0.25 gives an image of 932 x 1265.
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.fillAll (light ? juce::Colour (82, 82, 82) : juce::Colours::black);

    auto put = [&g] (const juce::Image& image, juce::Rectangle<float> r)
    {
        // Images are drawn with the opacity of the current colour, so a translucent colour set
        // earlier would fade them without this reset.
        g.setOpacity (1.0f);
        g.drawImage (image, r, juce::RectanglePlacement::stretchToFit);
    };

    // Back to front as the view stacks them.
    put (embedded (light ? "bottom_bar_light.png" : "bottom_bar.png"), { 0, 4714, 3728, 346 });
    put (disk ("sd images/profile_panel_stripped.png"), { 1863, 2746, 1865, 1968 });
    put (disk (light ? "sd images/warp_light.png" : "sd images/warp.png"), { 0, 2746, 1863, 1968 });
    put (disk (light ? "sd images/screenbg_light.png" : "sd images/screenbg.png"), { 0, 342, 3728, 2194 });
    put (embedded (light ? "top_bar_light.png" : "Frame 124.png"), { 0, 0, 3728, 342 });
    put (embedded (light ? "vortelle_logo - 15px frame_light.png" : "vortelle_logo - 15px frame.png"), { 88, 76, 938, 191 });

    // Preset bar stand-in, in its own colours.
    {
        const juce::Rectangle<float> bar (1114, 76, 1808, 190);
        ArtStyle::drawPlate (g, bar, 40.0f, light ? juce::Colour (205, 205, 205) : juce::Colour (43, 43, 43),
                             light ? juce::Colour (179, 179, 179) : juce::Colour (25, 25, 25),
                             light ? juce::Colour (142, 142, 142) : juce::Colour (16, 16, 16),
                             light ? juce::Colour (247, 247, 247) : juce::Colour (72, 72, 72));
        ArtStyle::drawSpacedText (g, "WARM TAPE DRIFT", style.semiBold (84.0f), 0.02f, bar, iconInk);
        // The icons in the top bar are centred on about y = 171, the middle of the preset bar:
        // here 142 plus half of 58.
        drawIcon (g, "Left_Arrow_2.svg", { 1180, 142, 55, 58 }, grey, iconInk);
        drawIcon (g, "Right_Arrow_2.svg", { 1290, 142, 55, 58 }, grey, iconInk);
        drawIcon (g, "Burger.svg", { 2800, 143, 68, 56 }, grey, iconInk);
        drawIcon (g, "Save.svg", { 2680, 131, 79, 79 }, grey, iconInk);
    }
    drawIcon (g, "lock_icon.svg", { 3065, 113, 92, 116 }, grey, iconInk);
    drawIcon (g, "Subtract.svg", { 3261, 113, 103, 116 }, grey, iconInk);
    drawIcon (g, "settings_ico_2.svg", { 3472, 115, 112, 112 }, grey, iconInk);

    // Graph face as the graph paints it, with a curve.
    {
        const juce::Rectangle<float> area (50, 392, 3628, 1934);
        // The gradient starts 50 above the face and ends 50 below it, so the face shows neither
        // end colour in full.
        g.setGradientFill (juce::ColourGradient (juce::Colour (52, 54, 59), 0, 342, juce::Colour (20, 20, 20), 0, 342 + 2034, false));
        g.fillRoundedRectangle (area, 30.0f);
        g.setColour (juce::Colour (81, 81, 81));
        g.drawRoundedRectangle (area, 30.0f, 3.0f);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        // Starting at 1 gives 15 lines for 16 columns, with none on the left edge.
        for (int i = 1; i < 16; ++i)
            g.fillRect (area.getX() + area.getWidth() * (float) i / 16.0f, area.getY(), 3.0f, area.getHeight());
        juce::Path curve;
        curve.startNewSubPath (area.getX(), area.getBottom() - 100);
        curve.cubicTo (area.getX() + 1200, area.getBottom() - 100, area.getX() + 1400, area.getY() + 200, area.getRight(), area.getY() + 100);
        g.setColour (juce::Colour (242, 242, 242));
        g.strokePath (curve, juce::PathStrokeType (10.0f));
    }
    // Toolbar icons.
    {
        float x = 100.0f;
        const float top = 2340.0f + 54.0f;
        // Slot is the width a button takes and inset the space on each side of its icon: 318 with
        // 47 leaves 224 for the first.
        const struct { const char* file; float slot, inset; } slots[] = {
            { "graphNew.svg", 318, 47 }, { "Save.svg", 244, 80 }, { "Union.svg", 244, 80 },
            { "init_ico.svg", 244, 78 }, { "Frame 120.svg", 321, 41 }, { "curve_rnd.svg", 321, 32 },
        };
        for (const auto& s : slots)
        {
            drawIcon (g, s.file, { x + s.inset, top, s.slot - 2 * s.inset, 88 }, juce::Colour (255, 126, 178), grey);
            drawIcon (g, s.file, { x + s.inset, top, s.slot - 2 * s.inset, 88 }, grey, grey);
            // Slots are 8 apart and the divider sits inside that gap: the first slot ends at 418,
            // its divider covers 420 to 423, and the next slot starts at 426.
            x += s.slot + 8;
            g.setColour (juce::Colour (60, 60, 60));
            g.fillRect (x - 6, top, 3.0f, 88.0f);
        }
    }
    put (embedded ("tovoAudioLogoOnly.png"), { 2980, 2401, 611, 65 });

    // Slider row under the graph.
    for (int i = 0; i < 4; ++i)
    {
        // Four plates of 932 fill the width exactly.
        const juce::Rectangle<float> r (932.0f * (float) i, 2536, 932, 210);
        put (embedded (light ? "rect white.png" : "Export - Rectangle 38 (932x224).png"), r);
        const char* names[] = { "AMOUNT", "LENGTH", "QUANTIZE", "SKEW" };
        const char* values[] = { "62%", "2 bars", "1/16", "0.40" };
        const auto text = light ? ink : grey;
        auto font = style.semiBold (73.5f);
        g.setFont (font);
        g.setColour (text);
        g.drawText (juce::String (values[i]) + "   " + names[i], r.toNearestInt(), juce::Justification::centred);
        drawIcon (g, "Group 83.svg", { r.getRight() - 150, r.getCentreY() - 25, 80, 51 }, grey, text);
    }

    // The headers start at 2735, 11 above the sections, so they must be drawn after the slider
    // plates they overlap.
    put (disk ("sd images/leftSectionHeaders/" + entry.name + ".png"), { 4, 2735, 1855, 180 });
    put (disk ("sd images/combinedRightSection/" + entry.name + ".png"), { 1867, 2735, 1857, 180 });
    {
        const juce::Rectangle<float> bar (2495, 2750, 1213, 150);
        // The arrows and the name are black in both variants because they lie on the coloured
        // header.
        drawIcon (g, "Left_Arrow.svg", { bar.getX() + 50, bar.getCentreY() - 33, 31, 66 }, grey, juce::Colours::black);
        drawIcon (g, "Right_Arrow.svg", { bar.getRight() - 81, bar.getCentreY() - 35, 31, 70 }, grey, juce::Colours::black);
        g.setColour (juce::Colours::black);
        g.setFont (style.semiBold (80.0f));
        g.drawText (entry.name, bar.toNearestInt(), juce::Justification::centred);
    }

    // Knobs with the ring and dot the knob paints.
    const struct { const char* folder; const char* label; float x, y, v; } knobs[] = {
        { "rateHz", "RESOLUTION", 202, 3050, 0.3f }, { "pitch", "PITCH", 1055, 3050, 0.5f },
        { "scatter", "SCATTER", 202, 3881, 0.12f },  { "feedback", "FEEDBACK", 1055, 3881, 0.72f },
        { "macro1", "TONE", 2065, 3050, 0.4f },      { "macro2", "DRIFT", 2920, 3050, 0.85f },
        { "macro3", "GRIT", 2065, 3881, 0.05f },     { "macro4", "SPACE", 2920, 3881, 0.6f },
    };
    for (const auto& k : knobs)
    {
        // Each knob takes a square of 606, so 303 is its centre. The face below, 246 wide at an
        // offset of 180, has the same centre.
        const juce::Point<float> c (k.x + 303, k.y + 303);
        juce::Path ring;
        // The rotation by pi moves the start of the arc from the top to the bottom, from where it
        // sweeps clockwise: 0.5 ends straight up and 1 closes the ring. The radius repeats
        // ChromeArt::valueRingRadius and has to stay equal to it.
        ring.addCentredArc (c.x, c.y, 271.75f, 271.75f, juce::MathConstants<float>::pi, 0.0f, juce::MathConstants<float>::twoPi * k.v, true);
        g.setGradientFill (juce::ColourGradient (juce::Colour (244, 244, 244), 0, k.y, juce::Colour (139, 139, 139), 0, k.y + 727, false));
        g.strokePath (ring, juce::PathStrokeType (22.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
        // With sine for x and cosine for y, angle 0 points down, and the minus sign makes the dot
        // move clockwise. At 0.25 it sits on the left, in line with the ring's end.
        const float theta = -juce::MathConstants<float>::twoPi * k.v;
        // Gives 193, which puts the dot between the face, 123 in radius, and the inner edge of the
        // ring at 260.75.
        const float d = (602.0f - 216.0f) * 0.5f;
        const juce::Point<float> p (c.x + d * std::sin (theta), c.y + d * std::cos (theta));
        // The large faint discs go first and the solid one last, which leaves a soft halo around
        // the dot.
        for (auto [dia, alpha] : { std::pair { 43.0f, 0.075f }, std::pair { 35.0f, 0.15f }, std::pair { 27.0f, 1.0f } })
        {
            g.setColour (juce::Colour (186, 186, 186).withAlpha (alpha));
            g.fillEllipse (juce::Rectangle<float> (dia, dia).withCentre (p));
        }
        auto frames = folder.getChildFile ("disk/knobFrames").getChildFile (k.folder).getChildFile (entry.name)
                          .findChildFiles (juce::File::findFiles, false, "*.png");
        // The folder search promises no order, and the sort compares names as text. Frame numbers
        // need equal width, or 10 would come before 2.
        frames.sort();
        if (! frames.isEmpty())
        {
            // With 49 frames, 0.5 gives 24.5 and so frame 24, the one that points straight up. The
            // limit matters at 1, where the product would be one past the last frame.
            const int index = juce::jlimit (0, frames.size() - 1, (int) ((float) frames.size() * k.v));
            put (juce::ImageFileFormat::loadFrom (frames[index]), { k.x + 180, k.y + 180, 246, 246 });
        }
        // The gradient's centre is 350 above the label and its radius is 420. The text therefore
        // falls in the outer part, where the added stops at about 361 and 378 brighten it from top
        // to bottom.
        juce::ColourGradient labelFill (juce::Colours::black, k.x + 303, k.y + 647 - 350, juce::Colour (218, 218, 218), k.x + 303, k.y + 647 + 70, true);
        labelFill.addColour (0.86, juce::Colour (150, 150, 150));
        labelFill.addColour (0.9, juce::Colour (190, 190, 190));
        g.setGradientFill (labelFill);
        g.setFont (style.semiBold (73.5f));
        g.drawText (k.label, juce::Rectangle<float> (k.x, k.y + 647, 606, 80).toNearestInt(), juce::Justification::centred);
    }
    put (embedded (light ? "pitchQuantOn_Light.png" : "sync_button_on_frame.png"), { 1545, 3620, 210, 210 });
    put (embedded (light ? "pingPongOffLight.png" : "pingpong_button_off_swapped.png"), { 1545, 4451, 210, 210 });

    const char* sliders[] = { "MIX  45%", "LOW 120 Hz  HIGH 9.2 kHz", "OUT  -1.5 dB" };
    // The gaps between the rows are 50 and both outer margins 145. The height centres them on
    // 4887, the middle of the bottom bar.
    const juce::Rectangle<float> rows[] = { { 145, 4825, 1006, 124 }, { 1201, 4825, 1303, 124 }, { 2554, 4825, 1029, 124 } };
    for (int i = 0; i < 3; ++i)
    {
        g.setColour (juce::Colour (218, 218, 218));
        g.setFont (style.semiBold (60.0f));
        g.drawText (sliders[i], rows[i].toNearestInt(), juce::Justification::centred);
    }
    put (embedded (light ? "Corner_Light.png" : "Corner.png"), { 3728 - 73, 5060 - 73, 73, 73 });
    return out;
}

juce::Image LayoutPreview::contactSheet (const juce::String& profile) const
{
    // This sheet uses plain pixels with no scaling. The light band from 400 to 800 is the
    // background for the recoloured icons.
    juce::Image out (juce::Image::ARGB, 2000, 1560, true);
    juce::Graphics g (out);
    g.fillAll (juce::Colour (30, 30, 30));
    g.setColour (juce::Colour (205, 205, 205));
    g.fillRect (0, 400, 2000, 400);

    const char* icons[] = { "Left_Arrow_2.svg", "Right_Arrow_2.svg", "Left_Arrow.svg", "Right_Arrow.svg", "Burger.svg", "Save.svg",
                            "graphNew.svg", "Union.svg", "lock_icon.svg", "col_locked.svg", "col_unlocked.svg", "init_ico.svg",
                            "Frame 120.svg", "curve_rnd.svg", "Group 83.svg", "Subtract.svg", "settings_ico_2.svg", "mouseIcon.svg" };
    int i = 0;
    for (auto* name : icons)
    {
        // Nine icons per row fill two rows, ending at y = 380. A nineteenth icon would start a
        // third row at 400, inside the light band.
        const auto cell = juce::Rectangle<float> (20.0f + (float) (i % 9) * 220.0f, 20.0f + (float) (i / 9) * 190.0f, 190.0f, 170.0f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawRect (cell);
        drawIcon (g, name, cell.reduced (20.0f), {}, {});
        // The second copy, 400 lower, shows the dark ink used on light plates. Icons that are not
        // grey keep their own colour here.
        drawIcon (g, name, cell.reduced (20.0f).translated (0.0f, 400.0f), juce::Colour (218, 218, 218), juce::Colour (44, 44, 44));
        ++i;
    }

    const char* toggles[] = { "sync_button_on_frame.png", "sync_button_off_frame.png", "ping_pong_on_swapped.png",
                              "pingpong_button_off_swapped.png", "Corner.png" };
    const char* lightToggles[] = { "pitchQuantOn_Light.png", "pitchQuantOff_Light.png", "pingPongOnLight.png", "pingPongOffLight.png",
                                   "Corner_Light.png" };
    // The cells above leave a nearly transparent colour set, which would fade the images that
    // follow; an opaque one must be set first.
    g.setOpacity (1.0f);
    g.setColour (juce::Colour (205, 205, 205));
    g.fillRect (1000, 1070, 1000, 230);
    for (int t = 0; t < 5; ++t)
    {
        g.drawImageAt (embedded (toggles[t]), 1000 + t * 200, 840);
        g.drawImageAt (embedded (lightToggles[t]), 1000 + t * 200, 1080);
    }

    for (int k = 0; k < 8; ++k)
    {
        // The first four tiles show one knob and the next four another, each group in its own row.
        const juce::String knob = k < 4 ? "pitch" : "macro2";
        auto frames = folder.getChildFile ("disk/knobFrames").getChildFile (knob).getChildFile (profile)
                          .findChildFiles (juce::File::findFiles, false, "*.png");
        frames.sort();
        if (frames.isEmpty())
            continue;
        // Multiplying before dividing spreads four samples from first to last: 49 frames give 0,
        // 16, 32 and 48. Dividing first would lose the fraction whenever the count does not split
        // evenly.
        const int index = (k % 4) * (frames.size() - 1) / 3;
        g.drawImageAt (juce::ImageFileFormat::loadFrom (frames[index]), 20 + (k % 4) * 246, 820 + (k / 4) * 246);
    }
    g.drawImageAt (embedded ("vortelle_logo - 15px frame.png"), 20, 1340);
    g.drawImageAt (embedded ("tovo audio logo 2024.png"), 1000, 1340);
    g.drawImageAt (embedded ("tovoAudioLogoOnly.png"), 1000, 1450);
    return out;
}
