/*
 * Paints small toolkit widgets into an image and reads the pixels back, so that a colour tells
 * which state or picture a widget shows. Synthesised mouse events drive the click targets, and
 * plain flags, counters and vectors catch what they report. Tests that need a theme or a mode
 * share the View fixture, whose viewGlob is changed between two paints; ModeImages adds a folder
 * of PNG files to it. The last test paints nothing and checks which parameters have an index in
 * the host's list.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/MouseSynth.h"
#include "tests/ui/support/PaintedImage.h"

#include "core/PluginProcessor.h"
#include "toolkit/ControlParameter.h"
#include "toolkit/DrawableToggle.h"
#include "toolkit/InvisibleButton.h"
#include "toolkit/LockableComponent.h"
#include "toolkit/ModeSpecificImage.h"
#include "toolkit/MyDrawableButton.h"
#include "toolkit/MyImage.h"
#include "toolkit/MyLabel.h"
#include "toolkit/ThemeSpecificImage.h"
#include "toolkit/ViewGlob.h"

#include <functional>
#include <memory>

namespace
{
// Any two of these four differ by at least 140 in some channel (green and blue by 200 - 60), far
// beyond the tolerances of 3 and 6 below, so one can't pass for another.
const juce::Colour green { 40, 200, 90 };
const juce::Colour red { 200, 40, 60 };
const juce::Colour blue { 40, 60, 220 };
const juce::Colour yellow { 230, 220, 40 };

std::unique_ptr<juce::Drawable> square (juce::Colour colour)
{
    auto rectangle = std::make_unique<juce::DrawableRectangle>();
    rectangle->setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0, 0, 10, 10)));
    rectangle->setFill (colour);
    return rectangle;
}

juce::Image solid (juce::Colour colour, int size = 8)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    image.clear (image.getBounds(), colour);
    return image;
}

bool near (juce::Colour a, juce::Colour b) { return channelDistance (a, b) <= 3; }

// Whether any pixel of the image is within a few steps of the colour.
bool shows (const PaintedImage& painted, juce::Colour colour)
{
    const auto& image = painted.getImage();
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() == 255 && channelDistance (image.getPixelAt (x, y), colour) <= 6)
                return true;
    return false;
}

// Members are built in this order and destroyed in reverse: viewGlob takes parameters, which takes
// timeInfo, so reordering them would hand out an object not yet constructed.
struct View : ::testing::Test
{
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    ViewGlob viewGlob { parameters };
};

// A model whose lock flag lives outside the control, as the knobs' parameters hold theirs.
struct LockedModelControl : juce::Component, LockableComponent
{
    // When the body runs, the base is complete and locked is bound, so getLockState() reaches this
    // class and reads the model. The base constructor could not have called this override to set
    // the toggle.
    LockedModelControl (ViewGlob& v, bool& flag) : LockableComponent (v), locked (flag)
    {
        lockToggle.setState (getLockState());
        lockToggle.setBounds (0, 0, 160, 160);
        lockToggle.setVisible (true);
    }

    bool getLockState() override { return locked; }
    void setLockState (bool b) override { locked = b; }

    // A reference, so the flag must outlive the control, which is why the test declares its bool
    // first.
    bool& locked;
};
} // namespace

TEST (DrawableToggle, SetStateChangesThePictureQuietlyAndAClickTellsTheNewState)
{
    DrawableToggle toggle (square (green), square (red));
    toggle.setBounds (0, 0, 100, 100);
    toggle.setVisible (true);
    std::vector<bool> told;
    toggle.onToggle = [&] (bool state) { told.push_back (state); };

    EXPECT_TRUE (near (PaintedImage (toggle, 1.0f).at (50, 50), red));

    toggle.setState (true);
    EXPECT_TRUE (near (PaintedImage (toggle, 1.0f).at (50, 50), green));
    EXPECT_TRUE (told.empty());

    MouseSynth mouse (toggle);
    mouse.click ({ 50, 50 });
    // One entry, not an empty list: the braces hold a single false. The click turned true into
    // false and reported it once.
    EXPECT_EQ (told, std::vector<bool> { false });
    EXPECT_TRUE (near (PaintedImage (toggle, 1.0f).at (50, 50), red));
}

TEST (ClickTargets, ActOnMouseDownAndDoNothingWithoutACallback)
{
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    ViewGlob viewGlob { parameters };

    MyDrawableButton icon (square (green));
    InvisibleButton invisible;
    MyLabel label ("text", viewGlob);

    // Runs before any onClick is assigned, so a widget that called its callback without testing it
    // would fail here.
    for (juce::Component* target : std::initializer_list<juce::Component*> { &icon, &invisible, &label })
    {
        target->setBounds (0, 0, 100, 100);
        target->setVisible (true);
        MouseSynth mouse (*target);
        mouse.down ({ 50, 50 }); // nothing set: nothing happens
        mouse.up ({ 50, 50 });
    }

    int clicks = 0;
    icon.onClick = invisible.onClick = label.onClick = [&] { ++clicks; };

    for (juce::Component* target : std::initializer_list<juce::Component*> { &icon, &invisible, &label })
    {
        MouseSynth mouse (*target);
        const int before = clicks;
        mouse.down ({ 50, 50 });
        EXPECT_EQ (clicks, before + 1) << "on the press, before the release";
        mouse.up ({ 50, 50 });
        EXPECT_EQ (clicks, before + 1);
    }
}

TEST (ClickTargets, HoverHelpTextsComeFromTheirFields)
{
    MyDrawableButton icon (square (green));
    icon.eduTitle = "Title";
    icon.eduDescription = "Does this";
    InvisibleButton invisible;
    invisible.eduDescription = "Does that";

    EXPECT_EQ (icon.getEduTooltipTitle(), "Title");
    EXPECT_EQ (icon.getEduTooltipDescription(), "Does this");
    EXPECT_EQ (icon.getEduTooltipNote(), "");
    EXPECT_EQ (invisible.getEduTooltipTitle(), "");
    EXPECT_EQ (invisible.getEduTooltipDescription(), "Does that");
    EXPECT_TRUE (icon.eduTooltipAbove);
    EXPECT_FALSE (icon.eduTooltipHidden);
}

TEST_F (View, LabelFillsItsTextWithTheGradientFromTheNextRepaint)
{
    MyLabel label ("WWWWWWWW", viewGlob);
    label.setBounds (0, 0, 600, 100);
    // Blue lies off the path from red to green, whose middle is (120, 120, 75), so it can't turn
    // up in the gradient.
    label.setColor (blue);

    const PaintedImage solidText (label, 1.0f);
    EXPECT_TRUE (shows (solidText, blue));

    // The gradient spans the label's full 600 pixels, while the letters may stop short of both
    // ends. So channels are compared instead of exact colours: red falls from 200 to 40 as green
    // rises from 40 to 200, crossing near x 300.
    label.setGradientFill (juce::ColourGradient::horizontal (red, 0.0f, green, 600.0f));
    const PaintedImage gradientText (label, 1.0f);
    EXPECT_FALSE (shows (gradientText, blue));

    // Left of the text reads red-ish, right of it green-ish.
    juce::Colour leftmost, rightmost;
    const auto& image = gradientText.getImage();
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() == 255)
            {
                // A default Colour is transparent and stored pixels have alpha 255, so transparent
                // means not yet set. Columns are the outer loop, which makes the first hit the
                // leftmost.
                if (leftmost.isTransparent())
                    leftmost = image.getPixelAt (x, y);
                rightmost = image.getPixelAt (x, y);
            }
    EXPECT_GT (leftmost.getRed(), leftmost.getGreen());
    EXPECT_GT (rightmost.getGreen(), rightmost.getRed());
}

TEST_F (View, ThemeSpecificImageShowsTheLightPictureAfterTheThemeChanges)
{
    ThemeSpecificImage image (solid (red), solid (green), viewGlob);
    image.setBounds (0, 0, 50, 50);
    image.setVisible (true);

    EXPECT_TRUE (near (PaintedImage (image, 1.0f).at (25, 25), red));
    viewGlob.setCurrentTheme (MyAssets::Theme::Light);
    EXPECT_TRUE (near (PaintedImage (image, 1.0f).at (25, 25), green));
    viewGlob.setCurrentTheme (MyAssets::Theme::Dark);
    EXPECT_TRUE (near (PaintedImage (image, 1.0f).at (25, 25), red));
}

TEST_F (View, ThemeSpecificImageDecodesOnlyTheShownThemesPictureAndLetsTheOtherGo)
{
    int darkLoads = 0, lightLoads = 0;
    ThemeSpecificImage image ([&] { ++darkLoads; return solid (red); }, [&] { ++lightLoads; return solid (green); }, viewGlob);
    image.setBounds (0, 0, 50, 50);
    image.setVisible (true);
    EXPECT_EQ (darkLoads + lightLoads, 0) << "nothing is decoded before the first paint";

    struct Step { MyAssets::Theme theme; juce::Colour shown; int darkLoads, lightLoads; };
    // The counts are running totals, not loads per step. Dark, dark, light, dark gives 1, 1, 1, 2
    // dark loads, since the way back has to decode again, and 0, 0, 1, 1 light ones.
    const Step steps[] = {
        { MyAssets::Theme::Dark, red, 1, 0 },
        { MyAssets::Theme::Dark, red, 1, 0 },   // kept scaled: not decoded again
        { MyAssets::Theme::Light, green, 1, 1 },
        { MyAssets::Theme::Dark, red, 2, 1 },   // the dark picture was let go meanwhile
    };
    for (const auto& step : steps)
    {
        viewGlob.setCurrentTheme (step.theme);
        EXPECT_TRUE (near (PaintedImage (image, 1.0f).at (25, 25), step.shown));
        EXPECT_EQ (darkLoads, step.darkLoads);
        EXPECT_EQ (lightLoads, step.lightLoads);
    }
}

TEST (MyImage, StretchesItsPictureOverItsBounds)
{
    juce::Image picture (juce::Image::ARGB, 2, 1, true);
    picture.setPixelAt (0, 0, red);
    picture.setPixelAt (1, 0, green);
    MyImage image (picture);
    image.setBounds (0, 0, 200, 100);

    // The samples stay 5 pixels from the left and right edges, because scaling may blend the two
    // source pixels around x 100. Reading at y 90 and y 10 shows that the single row fills the
    // height.
    const PaintedImage painted (image, 1.0f);
    EXPECT_TRUE (near (painted.at (5, 90), red));
    EXPECT_TRUE (near (painted.at (195, 10), green));
}

namespace
{
struct ModeImages : View
{
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();

    ModeImages() { folder.createDirectory(); }
    // Removes the pictures along with the folder, before folderName is destroyed; a folder that
    // still holds files can't be deleted like a single file.
    ~ModeImages() override { folder.deleteRecursively(); }

    // Writes PNG data whatever the name says, so in notes.txt only the extension can rule the
    // picture out. The stream closes on return, before a widget reads the folder. FileOutputStream
    // appends to an existing file, so write each name once per test.
    void write (const juce::String& fileName, juce::Colour colour)
    {
        juce::FileOutputStream out (folder.getChildFile (fileName));
        juce::PNGImageFormat().writeImageToStream (solid (colour), out);
    }

    juce::Colour shownFor (ModeSpecificImage& image, Mode mode)
    {
        viewGlob.setCurrentMode (mode);
        return PaintedImage (image, 1.0f).at (10, 10);
    }
};
} // namespace

TEST_F (ModeImages, ShowsTheProfilesPictureAndTheLowestProfilesForOthers)
{
    write ("CLEAN WARP.png", green);
    write ("HARMO-NICER.png", red);
    write ("DEGRADE WARP.PNG", yellow); // upper-case extension: not read
    write ("notes.txt", blue);

    ModeSpecificImage image (folder, viewGlob);
    image.setBounds (0, 0, 20, 20);

    struct Case { Mode mode; juce::Colour expected; };
    // The last three modes have no readable picture, so they fall back to CLEAN_WARP's green
    // rather than HARMO_NICER's red. Yellow or blue would mean that an ignored file was read.
    const Case cases[] = { { CLEAN_WARP, green }, { HARMO_NICER, red }, { DEGRADE_WARP, green }, { FLANGE_WARP, green }, { TRADITIONAL, green } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.mode);
        EXPECT_TRUE (near (shownFor (image, c.mode), c.expected));
    }
}

TEST_F (ModeImages, AStrayPictureNeverReplacesTheFirstProfiles)
{
    // Listed before and after the profile's own file.
    write ("FLANGE WARP.png", green);
    write ("AAA.png", red);
    write ("zzz backup.png", blue);

    ModeSpecificImage image (folder, viewGlob);
    image.setBounds (0, 0, 20, 20);

    EXPECT_TRUE (near (shownFor (image, FLANGE_WARP), green));
    EXPECT_TRUE (near (shownFor (image, FAUXCODER), green));
}

TEST_F (ModeImages, RepaintsWhenTheProfileChangesAndDrawsNothingWithoutPictures)
{
    write ("FAUXCODER.png", green);
    write ("FILTER SPAM.png", red);
    ModeSpecificImage image (folder, viewGlob);
    image.setBounds (0, 0, 20, 20);
    image.setVisible (true);
    // JUCE then reuses the painted result until repaint() is called, so the widget has to ask for
    // one when the mode changes.
    image.setBufferedToImage (true);

    viewGlob.setCurrentMode (FAUXCODER);
    EXPECT_TRUE (near (PaintedImage (image, 1.0f).at (10, 10), green));
    // A stale cache would keep the old picture.
    viewGlob.setCurrentMode (FILTER_SPAM);
    EXPECT_TRUE (near (PaintedImage (image, 1.0f).at (10, 10), red));

    ModeSpecificImage empty (folder.getChildFile ("missing"), viewGlob);
    empty.setBounds (0, 0, 20, 20);
    EXPECT_TRUE (PaintedImage (empty, 1.0f).at (10, 10).isTransparent());
}

TEST_F (View, LockToggleShowsTheModelsFlagAndAClickWritesIt)
{
    const juce::Colour lockedColour (MyAssets::lockedIconColour);
    const juce::Colour unlockedColour (169, 226, 144);

    bool modelLocked = true;
    LockedModelControl control (viewGlob, modelLocked);
    EXPECT_TRUE (control.lockToggle.eduTooltipHidden);
    EXPECT_FALSE (control.lockOverlayExcluded);

    const PaintedImage lockedPicture (control.lockToggle, 1.0f);
    EXPECT_TRUE (shows (lockedPicture, lockedColour));
    EXPECT_FALSE (shows (lockedPicture, unlockedColour));

    MouseSynth mouse (control.lockToggle);
    // The centre of the 160 by 160 toggle laid out by the control's constructor. The click has to
    // travel through setLockState() and the reference into modelLocked.
    mouse.click ({ 80, 80 });
    EXPECT_FALSE (modelLocked);
    const PaintedImage unlockedPicture (control.lockToggle, 1.0f);
    EXPECT_TRUE (shows (unlockedPicture, unlockedColour));
    EXPECT_FALSE (shows (unlockedPicture, lockedColour));
}

TEST (ControlParameter, OnlyAParameterTheHostProcessorHoldsHasAnIndex)
{
    GranularEffectAudioProcessor processor;
    auto& p = processor.parameters;
    auto* firstHost = p.getHostMPFs().front();

    struct Case
    {
        const char* name;
        const juce::AudioProcessorParameter* parameter;
        const juce::AudioProcessor* host;
        int expected;
    };
    // A parameter's own index doesn't tell which processor holds it: stepEditorToggle has 0 in its
    // own, the same number as firstHost. So hostIndexOf() also takes the host, and a foreign
    // parameter or a null host gives -1.
    const Case cases[] = {
        { "first host parameter", firstHost, &processor, 0 },
        { "ping pong switch", p.pingPong, &processor, p.pingPong->getParameterIndex() },
        { "step editor switch of the hidden processor", p.stepEditorToggle, &processor, -1 },
        { "internal parameter", p.getNonBasicMPFs().front(), &processor, -1 },
        { "bypass of the hidden processor", processor.bypassParameter, &processor, -1 },
        { "no processor", firstHost, nullptr, -1 },
    };

    ASSERT_EQ (p.stepEditorToggle->getParameterIndex(), 0) << "the index a host would misread";
    // JUCE gives -1 to a parameter no processor holds. Without this check the ping pong case would
    // then expect -1 and pass for the wrong reason.
    ASSERT_GE (p.pingPong->getParameterIndex(), 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (ControlParameter::hostIndexOf (*c.parameter, c.host), c.expected);
    }
}
