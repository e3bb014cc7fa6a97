/*
 * Tests the panel that lists modulation links, one row per link, with controls for amount, scale,
 * combination, polarity and removal. A test adds links to the parameters, opens the matrix, works
 * a row's controls and then reads the stored link by its id. Several tests go on to evaluate
 * Feedback, to show that an edit reaches the modulated value. Edits keep the existing rows, while
 * adding or removing a link changes the list. Removal is posted to the message loop, so it takes
 * effect only when that runs.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/MouseSynth.h"
#include "tests/ui/support/PaintedImage.h"
#include "tests/ui/support/WidgetFixture.h"

#include "core/PluginProcessor.h"
#include "views/SimpleModMatrix.h"

#include <cmath>

namespace
{
struct MatrixPanel : WidgetFixture
{
    // Tests count links and rows from zero, so any links present at the start are dropped.
    MatrixPanel() { parameters.clearInterLinks(); }

    // Ids of sources and destinations that may be linked in any order without a loop.
    int link (float amount, bool bipolar = false, LinkType type = LinkType::additive, int destination = 12)
    {
        return parameters.addInterLink (parameters.lfo1.id, destination, amount, bipolar, type);
    }

    // Looks the link up anew each time and returns the stored object, so callers see edits made
    // since. A missing id throws, which fails the test instead of returning a dangling reference.
    const InterLink& record (int id)
    {
        for (auto* l : parameters.getInterLinks())
            if (l->id == id)
                return *l;
        throw std::runtime_error ("no link");
    }

    std::unique_ptr<SimpleModMatrix> open (int width = 3728, int height = 800)
    {
        auto matrix = std::make_unique<SimpleModMatrix> (parameters, viewGlob);
        matrix->setBounds (0, 0, width, height);
        return matrix;
    }

    // "Macro 1" at full scale onto Feedback at a given value; returns the link's id and the
    // macro's output in `source`.
    int macroOntoFeedback (float feedbackValue, float amount, LinkType type, float& source)
    {
        // Both values are set before the macro is solved, as the output handed back is what the
        // tests multiply by the amount.
        parameters.feedback->setValueNotifyingHost (feedbackValue);
        parameters.macro1Amount->setValueNotifyingHost (1.0f);
        ModulatorsState state;
        source = parameters.macro1.solve (state, false);
        return parameters.addInterLink (parameters.macro1.id, parameters.feedback->id, amount, false, type);
    }

    // Feedback as a parameter read on the audio path sees it, normalised.
    float modulatedFeedback()
    {
        // Each call starts from a fresh modulator state, so results of an earlier call are not
        // reused. The first call is made for its effect; its scaled result is dropped and the
        // normalised one read afterwards.
        ModulatorsState state;
        parameters.feedback->getInterModulatedValueScaled (state);
        return parameters.feedback->getLastModulatedValue();
    }

    std::vector<int> rowIds (const SimpleModMatrix& m)
    {
        std::vector<int> ids;
        for (auto& row : m.getRows())
            ids.push_back (row->getLinkId());
        return ids;
    }
};

// Centre of a row's control, in the matrix's coordinates.
juce::Point<float> centreOf (const SimpleModMatrix& m, const juce::Component& c)
{
    return m.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
}
} // namespace

TEST_F (MatrixPanel, OneOrTwoLinksTakeHalfThePanelEachAndMoreShareItEvenly)
{
    // The panel is 800 high. One link still gets only 400, and three get 800 / 3 = 266 in whole
    // units, which leaves 2 unused at the bottom.
    const struct { int links; int rowHeight; } cases[] = { { 0, 0 }, { 1, 400 }, { 2, 400 }, { 3, 266 }, { 8, 100 } };
    for (auto c : cases)
    {
        SCOPED_TRACE (c.links);
        parameters.clearInterLinks();
        // The same source and destination may be linked repeatedly; each link has its own row.
        for (int i = 0; i < c.links; ++i)
            link (0.5f);
        auto matrix = open();
        ASSERT_EQ ((int) matrix->getRows().size(), c.links);
        for (int i = 0; i < c.links; ++i)
            EXPECT_EQ (matrix->getRows()[(size_t) i]->getBounds(), juce::Rectangle<int> (0, i * c.rowHeight, 3728, c.rowHeight));
    }
}

TEST_F (MatrixPanel, ARowHasSevenColumnsOfOneSeventhOfItsWidth)
{
    link (0.5f);
    auto matrix = open();
    auto& row = *matrix->getRows().front();
    // The order of this array is the order of the columns. 3728 / 7 is 532 in whole units, so 4
    // units stay free on the right.
    const juce::Component* columns[] = { &row.sourceLabel, &row.targetLabel, &row.combineBox, &row.amountSlider,
                                         &row.fineToggle, &row.bipolarToggle, &row.removeButton };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (columns[i]->getBounds(), juce::Rectangle<int> (i * 532, 0, 532, 400)) << i;
    EXPECT_EQ (row.sourceLabel.getText(), "LFO 1");
    EXPECT_EQ (row.targetLabel.getText(), "Feedback");
}

TEST_F (MatrixPanel, ARowShowsItsLinkAndBuildingItWritesNothingBack)
{
    // With the fine scale on, the slider shows ten times the stored amount: 0.025 appears as 0.25
    // and -0.049 as -0.49. An amount of 1.5 appears as 1, the slider's limit, but must stay 1.5 in
    // the link. Type 0 selects combination 1; types 1 and 2 both select 2.
    const struct { const char* what; float amount; bool bipolar; int type; double slider; bool fine; int comboId; } cases[] = {
        { "a small amount is magnified with the fine scale on", 0.025f, false, 0, 0.25, true, 1 },
        { "a negative amount", -0.6f, true, 0, -0.6, false, 1 },
        { "beyond the slider's range", 1.5f, false, 2, 1.0, false, 2 },
        { "multiplying", 0.5f, false, 1, 0.5, false, 2 },
        { "just below the threshold", -0.049f, false, 0, -0.49, true, 1 },
    };
    for (auto c : cases)
    {
        SCOPED_TRACE (c.what);
        parameters.clearInterLinks();
        const int id = link (c.amount, c.bipolar, (LinkType) c.type);
        // The whole link is compared as JSON, so a change to any field it holds would show, such
        // as 1.5 cut to the slider's 1.
        const auto before = juce::JSON::toString (record (id).getState());

        auto matrix = open();
        auto& row = *matrix->getRows().front();
        EXPECT_NEAR (row.amountSlider.getValue(), c.slider, 1e-6);
        EXPECT_EQ (row.fineToggle.getToggleState(), c.fine);
        EXPECT_EQ (row.bipolarToggle.getToggleState(), c.bipolar);
        EXPECT_EQ (row.combineBox.getSelectedId(), c.comboId);

        pumpMessages (50);
        EXPECT_EQ (juce::JSON::toString (record (id).getState()), before) << "the link as stored, after any posted update";
    }
}

TEST_F (MatrixPanel, TheFineScaleRescalesTheLinkAndLeavesTheSlider)
{
    // An amount this small opens with the fine scale on and the slider at 0.25. Switching it off
    // makes the link 0.25, and switching it on divides by ten again.
    const int id = link (0.025f);
    auto matrix = open();
    auto& row = *matrix->getRows().front();
    MouseSynth mouse (*matrix);

    mouse.click (centreOf (*matrix, row.fineToggle));
    EXPECT_FALSE (row.fineToggle.getToggleState());
    EXPECT_FLOAT_EQ (record (id).amount, 0.25f);
    EXPECT_NEAR (row.amountSlider.getValue(), 0.25, 1e-6);

    mouse.click (centreOf (*matrix, row.fineToggle));
    EXPECT_FLOAT_EQ (record (id).amount, 0.025f);
    EXPECT_EQ (matrix->getRows().front().get(), &row) << "an edit rebuilds nothing";
}

TEST_F (MatrixPanel, DraggingTheAmountWritesTheLinkAndTheAudioPathFollows)
{
    float source = 0.0f;
    const int id = macroOntoFeedback (0.5f, 0.25f, LinkType::additive, source);
    // With a source near zero the checks below would pass without any modulation at all.
    ASSERT_GT (source, 0.1f);
    auto matrix = open();
    auto& row = *matrix->getRows().front();
    EXPECT_NEAR (modulatedFeedback(), 0.5f + 0.25f * source, 1e-5);

    // Sideways, 1600 units of drag for the whole -1..1 range: 400 units to the left is -0.5.
    MouseSynth mouse (*matrix);
    const auto from = centreOf (*matrix, row.amountSlider);
    mouse.dragAlong (from, from.translated (-400.0f, 0.0f), 8);
    EXPECT_NEAR (record (id).amount, 0.25f - 0.5f, 0.01f);
    // Uses the amount actually stored, so the tolerance allowed for the drag does not loosen this
    // check.
    EXPECT_NEAR (modulatedFeedback(), 0.5f + record (id).amount * source, 1e-5);
}

TEST_F (MatrixPanel, ChoosingACombinationSetsTheLinkType)
{
    float source = 0.0f;
    const int id = macroOntoFeedback (0.4f, 0.5f, LinkType::multiplicative, source);
    auto matrix = open();
    auto& row = *matrix->getRows().front();
    EXPECT_EQ (row.combineBox.getText(), "*");
    // Multiplying gives value x amount x source; adding gives value + amount x source, which is
    // capped at 1 below.
    EXPECT_NEAR (modulatedFeedback(), 0.4f * 0.5f * source, 1e-5);

    row.combineBox.setSelectedId (1, juce::sendNotificationSync); // what choosing "+" in its menu does
    EXPECT_EQ (record (id).linkType, LinkType::additive);
    EXPECT_NEAR (modulatedFeedback(), juce::jmin (1.0f, 0.4f + 0.5f * source), 1e-5);

    row.combineBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (record (id).linkType, LinkType::multiplicative);
}

TEST_F (MatrixPanel, PressingBiFlipsThePolarityAtOnce)
{
    const int id = link (0.5f);
    auto matrix = open();
    // Kept so that the row can be compared by address after the click: flipping polarity must not
    // rebuild it.
    const auto* row = matrix->getRows().front().get();
    MouseSynth mouse (*matrix);

    mouse.click (centreOf (*matrix, row->bipolarToggle));
    EXPECT_TRUE (record (id).isBipolar);
    EXPECT_EQ (matrix->getRows().front().get(), row);
    mouse.click (centreOf (*matrix, row->bipolarToggle));
    EXPECT_FALSE (record (id).isBipolar);
}

TEST_F (MatrixPanel, RemovingTheSecondOfThreeLeavesTheOthersAtHalfHeight)
{
    const int first = link (0.1f), second = link (0.2f), third = link (0.3f);
    auto matrix = open();
    MouseSynth mouse (*matrix);

    mouse.click (centreOf (*matrix, matrix->getRows()[1]->removeButton));
    // The click only posts the removal, so the list has to be awaited. The remaining rows keep
    // their order and grow from 266 to 400.
    ASSERT_TRUE (pumpUntil ([&] { return matrix->getRows().size() == 2; }, 2000));
    EXPECT_EQ (rowIds (*matrix), (std::vector<int> { first, third }));
    EXPECT_EQ (parameters.getInterLinks().size(), 2u);
    EXPECT_EQ (matrix->getRows()[1]->getBounds(), juce::Rectangle<int> (0, 400, 3728, 400));
    (void) second;
}

TEST_F (MatrixPanel, ARemovalPostedAfterThePanelWentDoesNothing)
{
    link (0.1f);
    auto matrix = open();
    // Calls the handler directly, which posts the removal; the panel is then destroyed before the
    // message loop gets to it. The link must survive.
    matrix->getRows().front()->removeButton.onClick();
    matrix.reset();
    pumpMessages (50);
    EXPECT_EQ (parameters.getInterLinks().size(), 1u);
}

TEST_F (MatrixPanel, ADroppedLinkBecomesTheLastRow)
{
    // This row differs from a new link's defaults in amount, polarity and combination, so a new
    // row that took its neighbour's settings would be noticed.
    link (-0.7f, true, LinkType::multiplicative);
    auto matrix = open();
    ASSERT_TRUE (viewGlob.modUX.addModulation (parameters.random1.id, parameters.pitch->id));

    // Checked without pumping messages, so the row must be added during the call that adds the
    // link.
    ASSERT_EQ (matrix->getRows().size(), 2u);
    auto& row = *matrix->getRows().back();
    EXPECT_EQ (row.sourceLabel.getText(), "Random 1");
    EXPECT_EQ (row.targetLabel.getText(), "Pitch");
    EXPECT_NEAR (row.amountSlider.getValue(), 0.25, 1e-6);
    EXPECT_EQ (row.combineBox.getText(), "+");
    EXPECT_FALSE (row.bipolarToggle.getToggleState());
    EXPECT_FALSE (row.fineToggle.getToggleState());
}

TEST_F (MatrixPanel, ARowWhoseLinkIsGoneWritesNothing)
{
    const int gone = link (0.5f);
    const int kept = link (0.3f);
    // A copy of the first link, the one removed below. The row is built without a matrix, so
    // nothing takes it away when its link goes.
    const auto copy = parameters.getInterLinkCopies().front();
    const auto keptBefore = juce::JSON::toString (record (kept).getState());
    // The row is given a reference to this object, so it is declared first and destroyed last.
    DecentFontSizeLAF lookAndFeel (viewGlob);
    SimpleModComponent row (copy, parameters, viewGlob, lookAndFeel);
    row.setBounds (0, 0, 3728, 400);
    parameters.removeModulation (gone);

    MouseSynth mouse (row);
    mouse.click (row.bipolarToggle.getBounds().getCentre().toFloat());
    mouse.click (row.fineToggle.getBounds().getCentre().toFloat());
    // Every control that edits a link has now been used on the stale row; none may fall through to
    // the link that remains.
    row.combineBox.setSelectedId (2, juce::sendNotificationSync);
    row.amountSlider.setValue (-1.0, juce::sendNotificationSync);

    ASSERT_EQ (parameters.getInterLinks().size(), 1u);
    EXPECT_EQ (juce::JSON::toString (record (kept).getState()), keptBefore);
    EXPECT_FALSE (parameters.setInterLinkAmount (gone, 0.1f));
    // An existing id is not enough: an amount that is not a number is refused and the old one
    // kept.
    EXPECT_FALSE (parameters.setInterLinkAmount (kept, std::nanf ("")));
    EXPECT_FLOAT_EQ (record (kept).amount, 0.3f);
}

TEST (SimpleModComponentSlider, TheBarRunsFromTheCentreToTheValue)
{
    // A value v lies at (v + 1) / 2 of the width, so -0.6 is at 200 and its bar covers 200 to 500.
    // For 0.5 the bar covers 500 to 750, and 980 stays inside the full bar but clear of the frame.
    const struct { double value; float insideX; float outsideX; } cases[] = {
        { -0.6, 300.0f, 600.0f }, // bar from 0.2 w to the centre
        { 0.5, 700.0f, 300.0f },
        { 1.0, 980.0f, 300.0f },
    };
    for (auto c : cases)
    {
        SCOPED_TRACE (c.value);
        SimpleModComponentSlider slider;
        slider.setBounds (0, 0, 1000, 100);
        slider.setValue (c.value, juce::dontSendNotification);
        const PaintedImage painted (slider, 1.0f);
        EXPECT_EQ (painted.at (c.insideX, 50.0f), juce::Colours::blue);
        EXPECT_EQ (painted.at (c.outsideX, 50.0f).getAlpha(), 0);
        // One unit wide on the pixel edge: half of each of two pixels.
        const auto zeroLine = painted.at (500.0f, 50.0f);
        EXPECT_EQ (zeroLine.withAlpha (1.0f), juce::Colours::blue) << "the zero line";
        // Half coverage gives an alpha near 0x80; the limit sits a little lower to allow for
        // rounding.
        EXPECT_GE (zeroLine.getAlpha(), 0x70);
        EXPECT_EQ (painted.at (1.0f, 50.0f), juce::Colours::blue) << "the frame";
    }
}

// Follows an edit in the matrix through to the value Feedback has after a real audio block.
TEST (ModMatrixAudioPath, AMatrixEditChangesTheRenderedModulation)
{
    GranularEffectAudioProcessor processor;
    auto& parameters = processor.parameters;
    ViewGlob viewGlob (parameters);
    processor.prepareToPlay (48000.0, 256);
    parameters.feedback->setValueNotifyingHost (0.5f);
    parameters.macro1Amount->setValueNotifyingHost (1.0f);
    parameters.addInterLink (parameters.macro1.id, parameters.feedback->id, 0.25f, false, LinkType::additive);

    SimpleModMatrix matrix (parameters, viewGlob);
    matrix.setBounds (0, 0, 3728, 800);

    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    // Renders one block of silence and returns Feedback's last modulated value. The processor was
    // prepared for this block size above.
    const auto render = [&]
    {
        block.clear();
        processor.processBlock (block, midi);
        return parameters.feedback->getLastModulatedValue();
    };

    const auto before = render();
    // Links were not cleared in this test, so the one just added is found as the last row.
    auto& row = *matrix.getRows().back();
    row.amountSlider.setValue (-0.25, juce::sendNotificationSync);
    const auto after = render();
    // Feedback sits at 0.5: the amount 0.25 lifts it and -0.25 lowers it by the same share of the
    // macro. The margins of 0.05 only prove the direction.
    EXPECT_GT (before, 0.55f);
    EXPECT_LT (after, 0.45f);
    processor.releaseResources();
}
