/*
 * Exercises popups that open modally and close through the message loop, the dimming overlay, and
 * the corner that resizes a window along a fixed ratio. A toggle opens the popup at once, but
 * closing only posts a message, so the tests pump the loop before they expect the popup to be
 * hidden. The corner turns a pointer movement into a size, which the constrainer then holds to its
 * limits. Projection is checked first as plain arithmetic and then through synthesised drags on a
 * real component tree.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/MouseSynth.h"
#include "tests/ui/support/PaintedImage.h"

#include "core/Parameters.h"
#include "toolkit/MyConstrainer.h"
#include "toolkit/MyResizableCorner.h"
#include "toolkit/SimplePopupCreator.h"
#include "toolkit/StaticOverlay.h"
#include "toolkit/ViewGlob.h"

#include <memory>

namespace
{
// The fixture owns both the creator and the popup; the view and the creator only get pointers or
// references to them. That lets a test delete either side while a close is still pending.
struct ViewWithPopup : ::testing::Test
{
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    ViewGlob viewGlob { parameters };
    juce::Component view;
    std::unique_ptr<SimplePopupCreator> creator = std::make_unique<SimplePopupCreator> (viewGlob);
    std::unique_ptr<MyPopup> popup = std::make_unique<MyPopup>();

    ViewWithPopup()
    {
        view.setBounds (0, 0, 1000, 1000);
        view.addAndMakeVisible (*creator);
        creator->setBounds (0, 0, 300, 200);
        view.addChildComponent (*popup);
        popup->setBounds (100, 300, 500, 500);
        creator->setPopupComponent (popup.get());
    }

    // A failed or finished test may leave the popup open. It leaves the modal state here, while it
    // is still whole, before the members are destroyed. The null check covers tests that have
    // deleted it.
    ~ViewWithPopup() override
    {
        if (popup != nullptr && popup->isCurrentlyModal (false))
            popup->exitModalState (0);
    }

    bool shownAndModal() const { return popup->isVisible() && popup->isCurrentlyModal (false); }
};
} // namespace

TEST_F (ViewWithPopup, GearIsCentredAt120Units)
{
    // In a creator of 300 by 200 the margins are (300 - 120) / 2 = 90 and (200 - 120) / 2 = 40, so
    // the gear's centre is (150, 100), where the next test clicks.
    EXPECT_EQ (creator->gearButton.getBounds(), juce::Rectangle<int> (90, 40, 120, 120));
}

TEST_F (ViewWithPopup, ToggleOpensClosesLaterIgnoresTogglesWhileClosingThenReopens)
{
    MouseSynth mouse (view);

    mouse.click ({ 150, 100 }); // the gear
    EXPECT_TRUE (shownAndModal());
    EXPECT_TRUE (creator->isPopupOpen());

    // The open flag drops as soon as the close is asked for, while the popup stays visible and
    // modal until the loop runs; the closing flag marks the time between.
    creator->togglePopup();
    EXPECT_FALSE (creator->isPopupOpen());
    EXPECT_TRUE (creator->isPopupClosing());
    EXPECT_TRUE (shownAndModal()) << "the close is posted, not done at once";

    creator->togglePopup(); // ignored while closing
    EXPECT_FALSE (creator->isPopupOpen());
    EXPECT_TRUE (creator->isPopupClosing());

    ASSERT_TRUE (pumpUntil ([&] { return ! creator->isPopupClosing(); }, 2000));
    EXPECT_FALSE (popup->isVisible());
    EXPECT_FALSE (popup->isCurrentlyModal (false));

    creator->togglePopup();
    EXPECT_TRUE (shownAndModal());
}

TEST_F (ViewWithPopup, AnAttemptToUseTheWindowWhileModalAsksForTheClose)
{
    creator->togglePopup();
    ASSERT_TRUE (shownAndModal());

    popup->inputAttemptWhenModal();
    EXPECT_TRUE (creator->isPopupClosing());
    ASSERT_TRUE (pumpUntil ([&] { return ! popup->isVisible(); }, 2000));
}

TEST_F (ViewWithPopup, APostedCloseOutlivedByNeitherSideDoesNothingHarmful)
{
    struct Case { const char* name; bool deleteCreator; bool deletePopup; };
    const Case cases[] = { { "creator gone", true, false }, { "popup gone", false, true }, { "both gone", true, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Rebuilds whatever the previous case deleted. A new creator needs no place in the view,
        // because it is toggled directly and not clicked.
        if (creator == nullptr)
            creator = std::make_unique<SimplePopupCreator> (viewGlob);
        if (popup == nullptr)
            popup = std::make_unique<MyPopup>();
        view.addChildComponent (*popup);
        creator->setPopupComponent (popup.get());

        creator->togglePopup();
        creator->togglePopup(); // close posted

        if (c.deleteCreator) creator.reset();
        if (c.deletePopup) popup.reset();

        pumpMessages (50);

        if (creator != nullptr)
        {
            EXPECT_FALSE (creator->isPopupClosing()) << "a creator that outlives its popup is not stuck closing";
            creator->togglePopup(); // the popup is gone: only the flag flips
            EXPECT_TRUE (creator->isPopupOpen());
            // Flips the flag back to closed, so that the first toggle of the next case opens its
            // popup instead of closing it.
            creator->togglePopup();
        }
        if (popup != nullptr)
        {
            // With its creator gone nobody is left to close this popup, so it is put back to
            // hidden and not modal before the next case opens it again.
            popup->exitModalState (0);
            popup->setVisible (false);
        }
    }
}

TEST (MyPopupCreator, WithoutAPopupOnlyTheOpenFlagFlips)
{
    struct Creator : MyPopupCreator {};
    Creator creator;
    creator.togglePopup();
    EXPECT_TRUE (creator.isPopupOpen());
    EXPECT_FALSE (creator.isPopupClosing());
    creator.togglePopup();
    EXPECT_FALSE (creator.isPopupOpen());
    EXPECT_FALSE (creator.isPopupClosing());
}

TEST (StaticOverlay, DimsWhatLiesUnder)
{
    juce::Component base;
    base.setBounds (0, 0, 10, 10);
    StaticOverlay overlay;
    overlay.setBounds (0, 0, 10, 10);
    const auto pixel = PaintedImage (overlay, 1.0f).at (5, 5);
    EXPECT_EQ (pixel.getRed(), 0);
    // Alpha is stored in 8 bits, so 0.55 comes back as 140 / 255 = 0.549; the tolerance allows for
    // that rounding.
    EXPECT_NEAR (pixel.getFloatAlpha(), 0.55f, 0.01f);
}

TEST (MyResizableCornerProjection, MovementFollowsTheDiagonalOfTheRatio)
{
    // The drag is projected on the ratio's diagonal: the height grows by (dx * ratio + dy) /
    // (ratio * ratio + 1), and the width is the height times the ratio. For the wide ratio, (30 *
    // 2 + 10) / 5 = 14, so 100 becomes 114 and the width 228. Both sides stay at least 1, and the
    // huge drag ends at a height of 1048576, which keeps the result within an int.
    struct Case { const char* name; int startHeight; juce::Point<int> drag; double ratio; juce::Point<int> size; };
    const double design = 3728.0 / 5060.0;
    const Case cases[] = {
        { "down right", 1000, { 100, 50 }, design, { 796, 1080 } },
        { "along the diagonal", 1000, { 0, 0 }, design, { 737, 1000 } },
        { "only right", 1000, { 100, 0 }, design, { 772, 1048 } },
        { "far up left", 1000, { -5000, -5000 }, design, { 1, 1 } },
        { "wide ratio", 100, { 30, 10 }, 2.0, { 228, 114 } },
        { "far down right", 1000, { 2000000000, 2000000000 }, design, { 772548, 1048576 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (MyResizableCorner::projectedSize (c.startHeight, c.drag, c.ratio), c.size);
    }
}

namespace
{
// The corner is a sibling of the window, added after it so that it lies in front, and not its
// child. It therefore neither moves nor scales with the window and stays where the constructor put
// it.
struct WindowWithCorner : ::testing::Test
{
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    ViewGlob viewGlob { parameters };
    juce::Component desk;
    juce::Component window;
    MyConstrainer constrainer;
    MyResizableCorner corner { &window, &constrainer, viewGlob };
    std::vector<std::string> told;

    WindowWithCorner()
    {
        desk.setBounds (0, 0, 8000, 8000);
        desk.addAndMakeVisible (window);
        window.setBounds (0, 0, 737, 1000);
        desk.addAndMakeVisible (corner);
        corner.setBounds (737 - 121, 1000 - 121, 121, 121);
        constrainer.onResizeStart = [this] { told.push_back ("constrainer start"); };
        constrainer.onResizeEnd = [this] { told.push_back ("constrainer end"); };
        corner.onResizeStart = [this] { told.push_back ("corner start"); };
        corner.onResizeEnd = [this] { told.push_back ("corner end"); };
    }

    void dragBy (juce::Point<float> by)
    {
        MouseSynth mouse (desk);
        // This point lies inside the corner, which spans 616 to 737 across and 879 to 1000 down.
        // As the corner stays put, a second drag in the same test can press here again whatever
        // size the window has by then.
        const juce::Point<float> start (700, 950);
        mouse.down (start);
        mouse.drag (start + by * 0.5f);
        mouse.drag (start + by);
        mouse.up (start + by);
    }
};
} // namespace

TEST_F (WindowWithCorner, DragKeepsTheAspectAndTellsStartAndEnd)
{
    constrainer.setFixedAspectRatio (3728.0 / 5060.0);
    dragBy ({ 100, 50 });

    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 796, 1080));
    EXPECT_EQ (told, (std::vector<std::string> { "constrainer start", "corner start", "constrainer end", "corner end" }));
}

TEST_F (WindowWithCorner, UnderADisplayScaleTheCornerFollowsThePointer)
{
    struct Case { const char* name; float scale; juce::Point<float> drag; juce::Rectangle<int> bounds; };
    // The pointer moves in desk pixels, while the window's bounds are in its own units before the
    // transform. At scale 2 a drag of (200, 100) therefore counts as (100, 50), and every case
    // must end at the same size.
    const Case cases[] = {
        { "scale 1", 1.0f, { 100, 50 }, { 0, 0, 796, 1080 } },
        { "scale 2: twice the pixels for the same size", 2.0f, { 200, 100 }, { 0, 0, 796, 1080 } },
        { "scale 1.5", 1.5f, { 150, 75 }, { 0, 0, 796, 1080 } },
    };
    constrainer.setFixedAspectRatio (3728.0 / 5060.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Undoes the resize of the previous case, so that each drag starts from a height of 1000.
        window.setBounds (0, 0, 737, 1000);
        window.setTransform (juce::AffineTransform::scale (c.scale));
        const auto press = corner.getBounds().toFloat().getCentre();
        MouseSynth mouse (desk);
        ASSERT_EQ (mouse.targetAt (press), &corner);
        mouse.down (press);
        mouse.drag (press + c.drag * 0.5f);
        mouse.drag (press + c.drag);
        mouse.up (press + c.drag);
        EXPECT_EQ (window.getBounds(), c.bounds);
    }
}

TEST_F (WindowWithCorner, AFarDragIsHeldByTheLimits)
{
    constrainer.setFixedAspectRatio (3728.0 / 5060.0);
    constrainer.setSizeLimits (466, 632, 3728, 5060);

    dragBy ({ -3000, -3000 });
    EXPECT_EQ (window.getHeight(), 632);
    // Whole units cannot hit the ratio exactly: 466 / 632 is 0.7373 against 0.7368, hence the
    // tolerance.
    EXPECT_NEAR ((double) window.getWidth() / window.getHeight(), 3728.0 / 5060.0, 0.003);

    dragBy ({ 9000, 9000 });
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 3728, 5060));
}

TEST_F (WindowWithCorner, WithoutAFixedRatioItResizesAsTheStockCorner)
{
    dragBy ({ 100, 50 });
    // Each axis follows the pointer by itself here: 737 + 100 and 1000 + 50, with no projection.
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 837, 1050));
}

TEST_F (WindowWithCorner, ItsPictureTakesTheTopLeft74Of121)
{
    ASSERT_EQ (corner.getNumChildComponents(), 1);
    auto* image = corner.getChildComponent (0);
    EXPECT_EQ (image->getBounds(), juce::Rectangle<int> (0, 0, 74, 74));
    bool self = true, children = true;
    image->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}
