/*
 * Sends text commands to the protocol object and compares the one-line replies, which start with
 * "ok" or "err". A command goes through handle, which changes or reads the processor or the view
 * context, and the tests check both the reply and the object behind it. State carries over from
 * one command to the next within a test, so the order of the table rows matters.
 */
#include <gtest/gtest.h>

#include "tests/ui/harness/HarnessProtocol.h"

#include <memory>

namespace
{
// The members are built in this order because each one is constructed from the one before it; they
// are destroyed in reverse.
struct ProtocolFixture : ::testing::Test
{
    std::unique_ptr<GranularEffectAudioProcessor> processor = std::make_unique<GranularEffectAudioProcessor>();
    HarnessContext context { *processor };
    HarnessProtocol protocol { context };
};
}

TEST_F (ProtocolFixture, EachCommandAnswersOneLine)
{
    struct Case
    {
        const char* command;
        const char* reply;
    };
    // All rows run against one protocol, so "get Wet Mix" relies on the set before it and a bare
    // "theme" reports the last choice. In "set" the last word is the value and the rest is the
    // name: "set Wet Mix" therefore looks for a parameter called "Wet". Names match without regard
    // to case or spaces, as "pingpong" and "Ping Pong" show.
    const Case cases[] = {
        { "ping", "ok pong" },
        { "  ping  ", "ok pong" },
        { "set Wet Mix 0.25", "ok 0.250000" },
        { "get Wet Mix", "ok 0.250000" },
        { "set pingpong 1", "ok 1.000000" },
        { "get Ping Pong", "ok 1.000000" },
        { "get bypass", "ok 0.000000" },
        { "set Wet Mix 1.5", "err value must be a number from 0 to 1" },
        { "set Wet Mix nan", "err value must be a number from 0 to 1" },
        { "set Wet Mix", "err no parameter \"Wet\"" },
        { "set 0.5", "err expected NAME VALUE" },
        { "get No Such Thing", "err no parameter \"No Such Thing\"" },
        { "get", "err no parameter \"\"" },
        { "theme", "ok dark" },
        { "theme light", "ok light" },
        { "theme", "ok light" },
        { "theme purple", "err theme is dark or light" },
        { "theme dark", "ok dark" },
        { "probe text", "err the shown component answers no probes" },
        { "frobnicate now", "err unknown command \"frobnicate\"" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (protocol.handle (c.command), c.reply) << c.command;
}

TEST_F (ProtocolFixture, ASetValueReachesTheProcessorAndTheThemeTheViewContext)
{
    struct Counter : ThemeChangeListener
    {
        int told = 0;
        void onThemeChange() override { ++told; }
    } counter;
    // The counter is local while the context belongs to the fixture and outlives it, so it must be
    // removed again before the test ends.
    context.viewGlob.addThemeChangeListener (&counter);

    protocol.handle ("set Wet Mix 0.125");
    EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (processor->parameters.wetMix)->getValue(), 0.125f);
    protocol.handle ("set bypass 1");
    EXPECT_TRUE (processor->bypassParameter->get());

    protocol.handle ("theme light");
    EXPECT_EQ (context.viewGlob.currentTheme, MyAssets::Theme::Light);
    EXPECT_EQ (counter.told, 1);
    context.viewGlob.removeThemeChangeListener (&counter);
}

TEST_F (ProtocolFixture, UndoAndRedoStepThroughTheProcessorsHistory)
{
    struct Case
    {
        const char* command;
        const char* wetMix;
    };
    // Wet Mix starts at 1, so two sets leave the history 1, 0.25, 0.75. Undo walks back to 1 and
    // redo forward to 0.75; a step past either end still answers ok and keeps the value.
    const Case cases[] = {
        { "set Wet Mix 0.25", "ok 0.250000" },
        { "set Wet Mix 0.75", "ok 0.750000" },
        { "undo", "ok 0.250000" },
        { "undo", "ok 1.000000" },
        { "undo", "ok 1.000000" },
        { "redo", "ok 0.250000" },
        { "redo", "ok 0.750000" },
        { "redo", "ok 0.750000" },
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE (protocol.handle (c.command).startsWith ("ok")) << c.command;
        EXPECT_EQ (protocol.handle ("get Wet Mix"), c.wetMix) << "after " << c.command;
    }
}

TEST_F (ProtocolFixture, StateAndLinksAreJsonOnOneLine)
{
    processor->parameters.clearInterLinks();
    const int destination = processor->parameters.wetMix->id;
    processor->parameters.addInterLink (2, destination, 0.25f, false, LinkType::additive);

    // The reply is "ok " followed by JSON, hence the substring from 3 before parsing.
    const auto links = protocol.handle ("links");
    ASSERT_TRUE (links.startsWith ("ok ")) << links;
    EXPECT_FALSE (links.containsAnyOf ("\r\n"));
    const auto list = juce::JSON::parse (links.substring (3));
    ASSERT_TRUE (list.isArray());
    ASSERT_EQ (list.size(), 1);
    EXPECT_EQ ((int) list[0]["sourceID"], 2);
    EXPECT_EQ ((int) list[0]["destinationID"], destination);
    EXPECT_DOUBLE_EQ ((double) list[0]["amount"], 0.25);
    EXPECT_FALSE ((bool) list[0]["isBipolar"]);
    EXPECT_EQ ((int) list[0]["linkType"], 0);
    EXPECT_TRUE (list[0].hasProperty ("id"));

    protocol.handle ("set Wet Mix 0.5");
    const auto state = protocol.handle ("state");
    ASSERT_TRUE (state.startsWith ("ok {")) << state.substring (0, 80);
    EXPECT_FALSE (state.containsAnyOf ("\r\n"));
    EXPECT_TRUE (juce::JSON::parse (state.substring (3)).isObject());
}

TEST_F (ProtocolFixture, AddedCommandsJoinTheTableAndTheirErrorsBecomeReplies)
{
    protocol.addCommand ("echo", [] (const juce::String& arguments) { return HarnessProtocol::ok (arguments.trim()); });
    // The return type is spelled out because a lambda that only throws would deduce void. The line
    // break in the message must come back as a space to keep the reply on one line.
    protocol.addCommand ("fail", [] (const juce::String&) -> juce::String { throw std::invalid_argument ("two\nlines"); });
    EXPECT_EQ (protocol.handle ("echo hello there"), "ok hello there");
    EXPECT_EQ (protocol.handle ("fail"), "err two lines");
}
