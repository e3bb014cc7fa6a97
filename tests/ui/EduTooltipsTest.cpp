/*
 * Checks which component a help box speaks for, where it sits and when it hides. The fixture
 * builds a window holding a view, puts several clients and the box into it, and its tests hand
 * components straight to follow(), with no real mouse moving. Afterwards they read back
 * getCurrentClient() and isVisible(), and one also paints the box and looks at its pixels. The
 * placement arithmetic is checked without the fixture, through placeBox().
 */
#include <gtest/gtest.h>

#include "tests/ui/support/PaintedImage.h"

#include "core/Parameters.h"
#include "toolkit/EduTooltipClient.h"
#include "toolkit/EduTooltips.h"
#include "toolkit/ViewGlob.h"

#include <cmath>
#include <limits>
#include <memory>

namespace
{
// A component that is also a help client. Title and note are fixed, so the description is the one
// text a test can vary.
struct Client : juce::Component, EduTooltipClient
{
    explicit Client (juce::String d) : description (std::move (d)) {}
    juce::String getEduTooltipTitle() override { return "title"; }
    juce::String getEduTooltipDescription() override { return description; }
    juce::String getEduTooltipNote() override { return "note"; }
    juce::String description;
};

// Members are built in the order they stand here: the parameters need timeInfo, viewGlob needs the
// parameters and help needs viewGlob, so these four must keep their order.
struct HelpView : ::testing::Test
{
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    ViewGlob viewGlob { parameters };
    juce::Component window, view;
    EduTooltips help { viewGlob };
    Client knob { "Turns the grains around" };
    juce::Component knobLabel, knobLabelPart;
    Client lockButton { "never shown" };
    // A control of the window laid over the view, as the editor's own buttons are.
    Client besideTheView { "Bypass" };
    // A description of blanks alone counts as none, so follow() must pass this client over.
    Client unnamed { "  " };

    HelpView()
    {
        window.setBounds (0, 0, 3728, 5060);
        window.addAndMakeVisible (view);
        window.addAndMakeVisible (besideTheView);
        besideTheView.setBounds (2980, 2401, 611, 65);
        view.setBounds (0, 0, 3728, 5060);
        view.addAndMakeVisible (unnamed);
        unnamed.setBounds (2000, 3000, 300, 300);
        view.addAndMakeVisible (knob);
        knob.setBounds (1000, 2000, 400, 300);
        knob.addAndMakeVisible (knobLabel);
        knobLabel.setBounds (0, 250, 400, 50);
        // Two levels below the knob: knobLabel has the knob as its direct parent, while this one
        // has only knobLabel, which is no client.
        knobLabel.addAndMakeVisible (knobLabelPart);
        knobLabelPart.setBounds (0, 0, 10, 10);
        view.addAndMakeVisible (lockButton);
        lockButton.eduTooltipHidden = true;
        lockButton.setBounds (100, 100, 160, 160);
        // Added without being made visible, so a box seen in a test was shown by follow().
        view.addChildComponent (help);
    }
};
} // namespace

TEST (EduTooltipsGeometry, BoxIsCentredOnTheClientInsideTheParentAboveOrBelow)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> client;
        float textHeight;
        bool above;
        juce::Rectangle<int> box;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The box is centred on the client and held between 0 and 3728 - 900 = 2828: a client centred
    // on 3650 would give 3200 and gets 2828. Its height is the whole part of the text height plus
    // 100, so 136.5 gives 236. Above, it ends 50 over the client, 2000 - 50 - 236 = 1714; below,
    // it starts 50 under it, 2300 + 50 = 2350. The top is not clamped, hence -198.
    const Case cases[] = {
        { "400 wide at 1000", { 1000, 2000, 400, 300 }, 136.5f, true, { 750, 1714, 900, 236 } },
        { "401 wide at 1000", { 1000, 2000, 401, 300 }, 136.5f, true, { 751, 1714, 899, 236 } },
        { "below", { 1000, 2000, 400, 300 }, 68.25f, false, { 750, 2350, 900, 168 } },
        { "near the right edge", { 3600, 2000, 100, 100 }, 68.25f, true, { 2828, 1782, 900, 168 } },
        { "near the left edge", { 10, 2000, 100, 100 }, 68.25f, true, { 0, 1782, 900, 168 } },
        { "near the top goes above the view", { 1000, 20, 400, 100 }, 68.25f, true, { 750, -198, 900, 168 } },
        { "wider than the box", { 100, 2000, 1200, 100 }, 68.25f, true, { 250, 1782, 900, 168 } },
        { "text height not a number", { 1000, 2000, 400, 300 }, nan, true, { 750, 1850, 900, 100 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (EduTooltips::placeBox (c.client, 3728, c.textHeight, c.above), c.box);
    }
}

TEST_F (HelpView, ShowsTheClientOrItsDirectParentsHelpAndNothingElse)
{
    struct Case { const char* name; juce::Component* underMouse; juce::Component* shown; };
    juce::Component elsewhere;
    Client foreign { "in another window" };
    const Case cases[] = {
        { "client", &knob, &knob },
        { "plain child of a client", &knobLabel, &knob },
        { "grandchild", &knobLabelPart, nullptr },
        { "hidden client", &lockButton, nullptr },
        { "the view itself", &view, nullptr },
        { "nothing", nullptr, nullptr },
        { "a client of another window", &foreign, nullptr },
        { "a component of another window", &elsewhere, nullptr },
        { "a client of the window beside the view", &besideTheView, &besideTheView },
        { "a client without a description", &unnamed, nullptr },
        { "the window itself", &window, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Clears the client first, so that a row expecting the knob cannot pass on what the row
        // before left behind.
        help.follow (nullptr);
        help.follow (c.underMouse);
        EXPECT_EQ (help.getCurrentClient(), c.shown);
        EXPECT_EQ (help.isVisible(), c.shown != nullptr);
    }
}

TEST_F (HelpView, PlacesItsBoxAboveTheClientAndPaintsTheDescription)
{
    help.follow (&knob);
    const auto bounds = help.getBounds();
    EXPECT_EQ (bounds.getX(), 750);
    EXPECT_EQ (bounds.getWidth(), 900);
    EXPECT_EQ (bounds.getBottom(), 2000 - 50);
    EXPECT_GT (bounds.getHeight(), 2 * EduTooltips::innerMargin);

    const PaintedImage painted (help, 1.0f);
    const auto inside = painted.at (60, (float) bounds.getHeight() / 2);
    EXPECT_LT (inside.getRed(), 110);
    EXPECT_GT (inside.getAlpha(), 200);
    EXPECT_TRUE (painted.at (2, 2).isTransparent()) << "rounded corner";

    bool sawText = false;
    const auto& image = painted.getImage();
    // Each pixel overwrites sawText, so both loops have to stop at the first match or a later
    // pixel would undo it.
    for (int y = 0; y < image.getHeight() && ! sawText; ++y)
        for (int x = 0; x < image.getWidth() && ! sawText; ++x)
            sawText = channelDistance (image.getPixelAt (x, y), juce::Colour (190, 190, 190)) <= 8;
    EXPECT_TRUE (sawText);
}

TEST_F (HelpView, SwitchedOffItStaysHiddenUntilAnotherClient)
{
    Client other { "Another control" };
    view.addAndMakeVisible (other);
    other.setBounds (2000, 3000, 300, 300);

    help.follow (&knob);
    ASSERT_TRUE (help.isVisible());

    help.showTooltips = false; // what the view's setting does
    // Hiding the box leaves the knob as the current client, and follow() acts on a change of
    // client, so switching tooltips on again shows nothing until another client comes along.
    help.setVisible (false);
    help.follow (&knob);
    EXPECT_FALSE (help.isVisible());

    help.showTooltips = true;
    help.follow (&knob);
    EXPECT_FALSE (help.isVisible()) << "the same client again changes nothing";
    help.follow (&other);
    EXPECT_TRUE (help.isVisible());
}

TEST_F (HelpView, NeverTakesTheMouseAndForgetsAClientThatIsGone)
{
    // Both start as true, so the checks pass only if the call writes false into them.
    bool self = true, children = true;
    help.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    auto transient = std::make_unique<Client> ("short-lived");
    view.addAndMakeVisible (*transient);
    transient->setBounds (500, 500, 100, 100);
    help.follow (transient.get());
    ASSERT_EQ (help.getCurrentClient(), transient.get());

    transient.reset();
    EXPECT_EQ (help.getCurrentClient(), nullptr);
    help.updateBounds(); // nothing to lay out
    help.follow (&knob);
    EXPECT_EQ (help.getCurrentClient(), &knob);
}

TEST_F (HelpView, NothingShowsWhileAButtonIsDownAndTheBoxComesBackOnRelease)
{
    help.follow (&knob);
    ASSERT_TRUE (help.isVisible());

    // A held button also clears the current client, so the knob counts as new after the release
    // and the box returns, unlike after being switched off.
    help.follow (&knob, true);
    EXPECT_FALSE (help.isVisible()) << "a drag that started on the control";
    help.follow (&besideTheView, true);
    EXPECT_FALSE (help.isVisible()) << "a drag passing over another control";
    EXPECT_EQ (help.getCurrentClient(), nullptr);

    help.follow (&knob);
    EXPECT_TRUE (help.isVisible());
    EXPECT_EQ (help.getCurrentClient(), &knob);
}
