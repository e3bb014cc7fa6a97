/*
 * Tests the picture knob from its frames upwards. PNGSequence picks one numbered image in a folder
 * by position, ModeSpecificPNGSequence swaps such sequences as the profile changes, and
 * AnimatedKnob and AnimatedKnobWName add the ring, the mouse gestures and a label that shows
 * either name or value. Frames are written to a temporary folder, and painting is checked by
 * reading pixels back. Most knob tests leave that folder empty, because ring, label and gestures
 * work without artwork.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/MouseSynth.h"
#include "tests/ui/support/PaintedImage.h"
#include "tests/ui/support/WidgetFixture.h"

#include "toolkit/AnimatedKnobWName.h"
#include "toolkit/ModeSpecificPNGSequence.h"
#include "toolkit/PNGSequence.h"

#include <cmath>
#include <limits>

namespace
{
// A folder of small one-colour PNG frames, deleted with the fixture.
struct FrameFolder
{
    juce::TemporaryFile root;
    // Initialised from root, so it has to be declared after it. TemporaryFile only chooses the
    // path; the constructor below creates the folder.
    juce::File folder = root.getFile();

    FrameFolder() { folder.createDirectory(); }
    // Runs before root is destroyed and removes the folder with its contents, which deleting a
    // single file would not do.
    ~FrameFolder() { folder.deleteRecursively(); }

    juce::File write (const juce::String& relativePath, juce::Colour colour = juce::Colours::red) const
    {
        auto file = folder.getChildFile (relativePath);
        // Lets a test write names such as "FAUXCODER/k_001.png" without making the profile's
        // folder first.
        file.getParentDirectory().createDirectory();
        juce::Image image (juce::Image::ARGB, 4, 4, true);
        image.clear (image.getBounds(), colour);
        // The stream appends to a file that already exists, so each name should be written only
        // once per folder.
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
        return file;
    }
};

juce::StringArray namesOf (const std::vector<juce::File>& files)
{
    juce::StringArray names;
    for (auto& f : files)
        names.add (f.getFileName());
    return names;
}

// Drives one real parameter of the fixture. The frame folder starts empty, and a test that needs
// artwork writes it before building the face.
struct KnobView : WidgetFixture
{
    MPF& parameter = *parameters.lfo1Amount;
    FrameFolder frames;

    // Takes a normalised value and goes through the host notification, as automation would.
    void setValue (float v) { parameter.setValueNotifyingHost (v); }
    float value() const { return valueOf (parameter); }
};
} // namespace

TEST (PNGSequence, NumbersFramesByTheirLastThreeCharactersAndIgnoresTheSpriteSheet)
{
    FrameFolder frames;
    // Written out of order, and each file holds PNG data whatever its name, so "notes.txt" can
    // only be left out because of its name.
    for (auto name : { "a_010.png", "a_002.png", "spritesheet.png", "a_001.png", "b_002.png", "notes.txt" })
        frames.write (name);

    PNGSequence sequence (frames.folder);

    // a_002 and b_002 share a number: the name sorting first keeps it.
    EXPECT_EQ (namesOf (sequence.getFrameFiles()), juce::StringArray ({ "a_001.png", "a_002.png", "a_010.png" }));
}

TEST (PNGSequence, PositionPicksTheFrame)
{
    FrameFolder frames;
    for (auto name : { "k_001.png", "k_002.png", "k_003.png" })
        frames.write (name);
    PNGSequence sequence (frames.folder);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The indices fit three equal slices: 0.33 x 3 = 0.99 gives 0, 0.5 x 3 = 1.5 gives 1 and 0.99
    // x 3 = 2.97 gives 2. Finite values outside the range go to the nearest end, while NaN and
    // infinity both go to the first frame.
    const struct { float position; int index; } cases[] = {
        { 0.0f, 0 }, { 0.33f, 0 }, { 0.5f, 1 }, { 0.99f, 2 }, { 1.0f, 2 }, { 7.0f, 2 }, { -1.0f, 0 }, { nan, 0 },
        { std::numeric_limits<float>::infinity(), 0 },
    };
    for (auto c : cases)
    {
        SCOPED_TRACE (c.position);
        EXPECT_EQ (sequence.frameIndexFor (c.position), c.index);
    }

    // With no frames there is no valid index, so callers get -1 and must not use it to index.
    EXPECT_EQ (PNGSequence (frames.folder.getChildFile ("missing")).frameIndexFor (0.5f), -1);
}

TEST (PNGSequence, PaintsTheChosenFrameAtItsOpacity)
{
    FrameFolder frames;
    // Each file has its own colour, so the pixel tells which one was drawn; green would mean the
    // sprite sheet was taken for a frame.
    frames.write ("k_001.png", juce::Colours::red);
    frames.write ("k_002.png", juce::Colours::blue);
    frames.write ("spritesheet.png", juce::Colours::green);
    PNGSequence sequence (frames.folder);
    sequence.setBounds (0, 0, 40, 40);

    sequence.setNormalizedFrame (1.0f);
    sequence.setOpacity (0.5f);
    const auto pixel = PaintedImage (sequence, 1.0f).at (20, 20);

    // The colour is read back without its alpha multiplied in: blue stays 255 while half opacity
    // brings alpha to about 128.
    EXPECT_EQ (pixel.getBlue(), 255);
    EXPECT_NEAR (pixel.getAlpha(), 128, 2);
}

TEST (PNGSequence, FramesThatAreHostileOrTooLargeDrawNothingAndNeverReachTheDecoder)
{
    FrameFolder frames;
    // A lambda without a return value, as ASSERT_TRUE needs; a failed write ends only this call.
    const auto frame = [&] (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        ASSERT_TRUE (frames.folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize()));
    };

    // A real frame whose header then declares 10^6 x 10^6 pixels (the decoder's allocation
    // failed and libpng wrote through a null row), a GIF named like a frame, and a valid frame
    // far larger than a knob needs.
    auto declaring = [] (int side)
    {
        juce::Image image (juce::Image::ARGB, side, side, true);
        image.clear (image.getBounds(), juce::Colours::red);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    };
    auto huge = declaring (4);
    // In a PNG the width takes bytes 16 to 19 and the height 20 to 23, most significant byte
    // first. The shifts of 24, 16, 8 and 0 write 1,000,000 as 00 0F 42 40 into both, while the
    // pixel data remains that of a 4 x 4 image.
    for (int i = 0; i < 4; ++i)
        static_cast<juce::uint8*> (huge.getData())[16 + i] = static_cast<juce::uint8*> (huge.getData())[20 + i] = (juce::uint8) (1'000'000 >> (24 - 8 * i));
    frame ("k_000.png", huge);
    // The length is passed explicitly because the data contains zero bytes.
    frame ("k_001.png", juce::MemoryBlock ("GIF89a\x01\x00\x01\x00\x00\x00\x00,\x00\x00\x00\x00 N N\x00\x0d\x02L\x01\x00;", 29));
    frame ("k_002.png", declaring (1500));

    PNGSequence sequence (frames.folder);
    sequence.setBounds (0, 0, 40, 40);
    // These positions select indices 0, 1 and 2 in a sequence of three, one for each file.
    for (const float position : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (position);
        sequence.setNormalizedFrame (position);
        EXPECT_EQ (PaintedImage (sequence, 1.0f).at (20, 20).getAlpha(), 0);
    }
}

TEST_F (KnobView, AProfileWithoutFramesShowsTheFirstFolderByName)
{
    // Created in an order that is not alphabetical, so "CLEAN WARP" can come first only by
    // sorting.
    for (auto profile : { "FLANGE WARP", "CLEAN WARP", "FAUXCODER" })
        frames.write (juce::String (profile) + "/k_001.png");
    ModeSpecificPNGSequence face (frames.folder, viewGlob);

    EXPECT_EQ (face.getCurrentSequenceName(), "CLEAN WARP") << "before any profile is told";

    // The third case follows a profile that has its own folder, so falling back must return to the
    // first folder and not keep the last one shown. The fourth is a number cast to a mode, which
    // must fall back in the same way.
    const struct { Mode mode; const char* shown; } cases[] = {
        { FAUXCODER, "FAUXCODER" }, { FLANGE_WARP, "FLANGE WARP" }, { TRADITIONAL, "CLEAN WARP" }, { (Mode) 42, "CLEAN WARP" },
    };
    for (auto c : cases)
    {
        SCOPED_TRACE (c.shown);
        viewGlob.setCurrentMode (c.mode);
        EXPECT_EQ (face.getCurrentSequenceName(), c.shown);
        // A switch must take the old sequence out, or the faces would pile up and paint over one
        // another.
        EXPECT_EQ (face.getNumChildComponents(), 1);
    }
}

TEST_F (KnobView, AProfileSwitchKeepsPositionAndOpacity)
{
    frames.write ("FLANGE WARP/k_001.png");
    frames.write ("FAUXCODER/k_001.png");
    ModeSpecificPNGSequence face (frames.folder, viewGlob);
    face.setNormalizedFrame (0.7f);
    face.setOpacity (0.6f);

    // The switch shows a different sequence, which has to be given the position and opacity set on
    // the face earlier.
    viewGlob.setCurrentMode (FAUXCODER);

    ASSERT_EQ (face.getCurrentSequenceName(), "FAUXCODER");
    EXPECT_EQ (face.getCurrentSequence()->getNormalizedFrame(), 0.7f);
    EXPECT_EQ (face.getCurrentSequence()->getOpacity(), 0.6f);
}

TEST_F (KnobView, AFaceWithoutFoldersIgnoresPositionAndOpacity)
{
    // With no profile folders there is no current sequence, so each setter and the mode change
    // must cope with a null one.
    ModeSpecificPNGSequence face (frames.folder, viewGlob);
    face.setNormalizedFrame (0.7f);
    face.setOpacity (0.2f);
    viewGlob.setCurrentMode (FAUXCODER);
    EXPECT_EQ (face.getCurrentSequence(), nullptr);
}

TEST (AnimatedKnob, RingAlphaFadesInOverTheFirstFivePercent)
{
    // Alpha is the distance from rest divided by 0.05, capped at 1. Rest is 0 for unipolar and 0.5
    // for bipolar: 0.475 is 0.025 away, giving 0.5, and a bipolar 0 is 0.5 away, giving 1.
    const struct { float value; bool bipolar; float alpha; } cases[] = {
        { 0.0f, false, 0.0f }, { 0.025f, false, 0.5f }, { 0.05f, false, 1.0f }, { 0.8f, false, 1.0f },
        { 0.5f, true, 0.0f }, { 0.475f, true, 0.5f }, { 0.525f, true, 0.5f }, { 0.0f, true, 1.0f },
    };
    for (auto c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.value << (c.bipolar ? " bipolar" : " unipolar"));
        EXPECT_NEAR (AnimatedKnob::ringAlpha (c.value, c.bipolar), c.alpha, 1e-5);
    }
}

TEST_F (KnobView, ThePaintedRingShowsTheFade)
{
    // Points on the ring just clockwise of its start: the bottom for unipolar, the top for bipolar.
    const struct { float value; bool bipolar; juce::Point<float> sample; int alpha; } cases[] = {
        { 0.0f, false, { 303 - 8, 303 + 271.75f }, 0 },
        { 0.025f, false, { 303 - 20, 303 + 271 }, 128 },
        { 0.6f, false, { 303 - 20, 303 + 271 }, 255 },
        { 0.5f, true, { 303 - 8, 303 - 271.75f }, 0 },
        { 0.6f, true, { 303 + 40, 303 - 269 }, 255 },
    };
    for (auto c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.value << (c.bipolar ? " bipolar" : " unipolar"));
        // Polarity and value are set before the knob is built, so it starts with both.
        parameter.isBipolar = c.bipolar;
        setValue (c.value);
        AnimatedKnob knob (parameter, viewGlob, frames.folder, nullptr, nullptr);
        knob.setBounds (0, 0, 606, 606);
        // In a 606 square the centre is (303, 303) and the samples lie about 272 from it, on the
        // ring's line. An alpha of 0.5 becomes about 128 of 255; the margin of 6 leaves room for
        // smoothed edges.
        EXPECT_NEAR (PaintedImage (knob, 1.0f).at (c.sample.x, c.sample.y).getAlpha(), c.alpha, 6);
    }
}

TEST_F (KnobView, TheLabelStripTakesWhatIsLeftBelowTheKnobUpTo80)
{
    // The knob takes the height first, up to its width of 606, and the label gets the rest up to
    // 80, placed at the bottom. At 646 that leaves 40; at 900 the label starts at 820 and the
    // space between stays empty.
    const struct { int height, knob, label; } cases[] = { { 500, 500, 0 }, { 606, 606, 0 }, { 646, 606, 40 }, { 686, 606, 80 }, { 900, 606, 80 } };
    AnimatedKnobWName knob (parameter, frames.folder, viewGlob);
    for (auto c : cases)
    {
        SCOPED_TRACE (c.height);
        knob.setBounds (0, 0, 606, c.height);
        EXPECT_EQ (knob.knob.getBounds(), juce::Rectangle<int> (0, 0, 606, c.knob));
        EXPECT_EQ (knob.label.getBounds(), juce::Rectangle<int> (0, c.height - c.label, 606, c.label));
    }
}

TEST_F (KnobView, DoubleClickAndAltClickReturnToTheDefault)
{
    const struct { const char* name; bool doubleClick; juce::ModifierKeys mods; } cases[] = {
        { "double-click", true, {} },
        { "alt-click", false, juce::ModifierKeys::altModifier },
    };
    for (auto c : cases)
    {
        SCOPED_TRACE (c.name);
        parameter.defaultValue = 0.3f;
        AnimatedKnobWName knob (parameter, frames.folder, viewGlob);
        knob.setBounds (0, 0, 606, 727);
        // Moved away from the default, so that a gesture that did nothing would fail the check.
        setValue (0.9f);
        MouseSynth mouse (knob);

        if (c.doubleClick)
            mouse.doubleClick ({ 303, 303 });
        else
            mouse.click ({ 303, 303 }, c.mods);

        EXPECT_NEAR (value(), 0.3f, 1e-6);
    }
}

TEST_F (KnobView, QuantisationAppliesOnlyWithUseQuantization)
{
    parameter.setQuantizationInterval (0.25f);
    AnimatedKnob knob (parameter, viewGlob, frames.folder, nullptr, nullptr);

    knob.refresh();
    EXPECT_EQ (knob.getInterval(), 0.25);

    parameter.setQuantizationInterval (0.1f);
    // With the flag off a refresh leaves the interval alone: it neither takes the new 0.1 nor
    // clears the old 0.25.
    knob.useQuantization = false;
    knob.refresh();
    EXPECT_EQ (knob.getInterval(), 0.25) << "keeps what the first refresh gave it";
    parameter.setQuantizationInterval (0.0f);
}

TEST_F (KnobView, AWheelStepShowsTheValueAndTheNameReturnsWithoutARepaint)
{
    setValue (0.5f);
    AnimatedKnobWName knob (parameter, frames.folder, viewGlob);
    knob.setBounds (0, 0, 606, 727);
    MouseSynth mouse (knob);
    // The label shows the name in capitals, so the comparison text is converted once here.
    const auto name = parameter.getMyName().toUpperCase();
    ASSERT_EQ (knob.label.getText(), name);

    mouse.wheel ({ 303, 303 }, 0.2f);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_NE (value(), 0.5f);
    // Nothing paints here: the only paint is this one, as the window would do once.
    PaintedImage (knob, 0.2f);
    EXPECT_EQ (knob.label.getText(), parameter.getCurrentText());
    // A wheel step has no release to end it, so the knob counts as touched for wheelTouchMs and
    // lets go by itself.
    EXPECT_TRUE (knob.knob.isTouched());

    EXPECT_TRUE (pumpUntil ([&] { return knob.label.getText() == name; }, 2000));
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    // The lower bound shows the value stays readable for the full time, the upper one that the
    // name does come back promptly.
    EXPECT_GE (elapsed, AnimatedKnob::wheelTouchMs);
    EXPECT_LT (elapsed, 1000.0) << "about 0.4 s, with slack for a loaded machine";
    EXPECT_FALSE (knob.knob.isTouched());
}

TEST_F (KnobView, ADragShowsTheValueWhileHeldAndTheNameAfter)
{
    setValue (0.2f);
    AnimatedKnobWName knob (parameter, frames.folder, viewGlob);
    knob.setBounds (0, 0, 606, 727);
    MouseSynth mouse (knob);

    mouse.down ({ 303, 500 });
    // Moved in two steps, so the value has to follow the whole path from the press and not just
    // the last move.
    mouse.drag ({ 303, 400 });
    mouse.drag ({ 303, 100 });
    PaintedImage (knob, 0.2f);
    // From y 500 up to y 100 is 400 units, and the full range takes 1600, so the value rises by
    // 0.25 from 0.2 to 0.45.
    EXPECT_NEAR (value(), 0.2f + 400.0f / 1600.0f, 0.01f);
    EXPECT_EQ (knob.label.getText(), parameter.getCurrentText());

    mouse.up ({ 303, 100 });
    // Checked straight after the release: unlike a wheel step, a drag has a clear end and needs no
    // waiting time.
    EXPECT_EQ (knob.label.getText(), parameter.getMyName().toUpperCase());
}
