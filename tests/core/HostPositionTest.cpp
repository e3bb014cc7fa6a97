/*
 * Drives HostPosition block by block and checks the tempo, play state and quarter-note position it
 * leaves in a TimeInfo. The first test compares it with SongTransport, which knows the true place
 * in the song and gives a report only in some blocks. The others hand in positions directly:
 * quarter notes in every block, no place at all, and reports with unusable values. The TimeInfo
 * lives on between blocks and is written by both HostPosition and the caller, so beginBlock has to
 * run before a block's position is read or advanced.
 */
#include <gtest/gtest.h>

#include "core/HostPosition.h"
#include "tests/support/SongTransport.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
constexpr double rate = 48000.0;
// 50 blocks to a beat at 120 BPM, 40 at 150: tempo changes fall on block starts.
constexpr int block = 480;

using PositionInfo = juce::AudioPlayHead::PositionInfo;

// The tracker as the processor drives it: read at each block's start, then the processor's own
// count runs on through the block.
struct Tracked
{
    HostPosition position;
    // Carries over between blocks: beginBlock finds here the place where the last block's count
    // ended, which is all there is to go on when the host says nothing.
    TimeInfo time;

    Tracked() { time.sampleRate = (int) rate; }

    // Where the block starts.
    double runBlock (const PositionInfo* info)
    {
        position.beginBlock (info, block, time);
        const double start = time.ppqPosition;
        // At 120 BPM a block adds 120 / 60 / 48000 * 480 = 0.02 quarters. The tempo is the one
        // beginBlock has just settled, so a change counts from the block it arrives in. The step
        // does not look at isPlaying: the count runs on in stopped blocks too.
        time.ppqPosition += time.bpm / 60.0 / rate * block;
        return start;
    }
};
}

TEST (HostPosition, FollowsTheSongWhenTheHostReportsOnlyChangesWithoutQuarterNotes)
{
    struct Case
    {
        const char* name;
        int beatsPerBar, beatUnit;
        std::function<void (SongTransport&)> tempoMap;
        // Moves the transport before block `b` of 1200.
        std::function<void (SongTransport&, int b)> transport;
    };

    const auto constant = [] (SongTransport& song) { song.setTempoFrom (0.0, 120.0); };
    const Case cases[] = {
        { "stopped pre-roll, then play from the start", 4, 4, constant,
          [] (SongTransport& song, int b) { song.playing = b >= 30; } },
        { "pre-roll at a place off the bar lines, then play", 4, 4, constant,
          [] (SongTransport& song, int b)
          {
              // At 120 BPM a quarter lasts 24000 samples, so this is about quarter 4.167, inside
              // the second 4/4 bar. It is no multiple of the block size either.
              if (b == 10)
                  song.frame = 100003;
              song.playing = b >= 30;
          } },
        { "a tempo change while playing", 4, 4,
          [] (SongTransport& song)
          {
              song.setTempoFrom (0.0, 120.0);
              song.setTempoFrom (6.0, 150.0);
          },
          [] (SongTransport& song, int b) { song.playing = b >= 5; } },
        { "relocations while playing, back and forth", 4, 4, constant,
          [] (SongTransport& song, int b)
          {
              song.playing = b >= 3;
              // Jumps forward to about quarter 32.41, then at block 500 back to about 0.51. Both
              // places lie inside a bar, so rounding to bar lines would show.
              if (b == 200)
                  song.frame = 777777;
              if (b == 500)
                  song.frame = 12345;
          } },
        { "a stop, blocks while stopped, and a start from there", 3, 4, constant,
          [] (SongTransport& song, int b) { song.playing = b < 300 || b >= 420; } },
        { "a relocation to a bar line after the tempo slowed, in 6/8", 6, 8,
          [] (SongTransport& song)
          {
              song.setTempoFrom (0.0, 120.0);
              song.setTempoFrom (6.0, 60.0);
          },
          [] (SongTransport& song, int b)
          {
              song.playing = true;
              // A 6/8 bar holds 6 * 4 / 8 = 3 quarters, so quarter 15 is the line after five bars.
              // Under two tempos its sample position can't be turned into quarters with the
              // current tempo alone.
              if (b == 100)
                  song.frame = song.frameOfQuarter (3.0 * 5);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SongTransport song (rate, c.beatsPerBar, c.beatUnit);
        c.tempoMap (song);
        Tracked tracked;
        int reports = 0;

        for (int b = 0; b < 1200; ++b)
        {
            // The order matters: the transport moves first, then truth and report are taken from
            // the same moment, and the song advances only after the tracker has been compared with
            // it.
            c.transport (song, b);
            const auto truth = song.now();
            const auto report = song.changesOnly();
            reports += report.has_value() ? 1 : 0;
            const auto info = report.has_value() ? std::optional<PositionInfo> (song.changesOnlyPosition (*report)) : std::nullopt;
            const double start = tracked.runBlock (info.has_value() ? &*info : nullptr);

            // The carried position is a sum of many steps such as 0.02, which binary doubles can't
            // hold exactly, hence the small tolerance. The tempo is copied, not summed, and must
            // match exactly. ASSERT ends the whole test at the first wrong block, since a lost
            // position would fail in the blocks after it too.
            ASSERT_NEAR (start, truth.quarters, 1.0e-9) << "block " << b;
            ASSERT_EQ (tracked.time.isPlaying, truth.playing) << "block " << b;
            ASSERT_EQ (tracked.time.bpm, truth.bpm) << "block " << b;
            song.advance (block);
        }
        // The host stayed quiet in most blocks: the position was carried, not read.
        EXPECT_LT (reports, 10);
    }
}

TEST (HostPosition, TakesQuarterNotesAsTheHostGivesThemEveryBlock)
{
    Tracked tracked;
    // Repeats, a step back below zero and a huge jump: none of them fit 97 BPM, yet each must come
    // through unchanged. The sample position set below would give 100 s * 97 / 60, about 161.7
    // quarters.
    const double given[] = { 0.0, 0.02, 0.04, 7.5, 7.5, 7.5, -3.25, 1.0e9 };
    bool playing = true;
    for (const double quarters : given)
    {
        PositionInfo info;
        info.setBpm (97.0);
        info.setPpqPosition (quarters);
        info.setIsPlaying (playing);
        // A sample position that disagrees is not used when the quarter notes are there.
        info.setTimeInSamples (4800000);
        // Flipped after info has taken its value, so the play state changes with every report and
        // the check below compares against info.
        playing = ! playing;
        // Called directly rather than through runBlock, so no count of our own is added between
        // reports.
        tracked.position.beginBlock (&info, block, tracked.time);
        EXPECT_EQ (tracked.time.ppqPosition, quarters);
        EXPECT_EQ (tracked.time.bpm, 97.0);
        EXPECT_EQ (tracked.time.isPlaying, info.getIsPlaying());
    }
}

// Alternates silent blocks with reports of tempo and play state only. Neither says where the song
// is, so the caller's position must pass through untouched.
TEST (HostPosition, LeavesTheProcessorsOwnCountToAHostThatNeverPlacesIt)
{
    Tracked tracked;
    PositionInfo tempoOnly;
    tempoOnly.setBpm (90.0);
    tempoOnly.setIsPlaying (true);

    for (int b = 0; b < 20; ++b)
    {
        const double before = tracked.time.ppqPosition;
        tracked.position.beginBlock (b % 2 == 0 ? nullptr : &tempoOnly, block, tracked.time);
        EXPECT_EQ (tracked.time.ppqPosition, before);
        // Not what 90 BPM gives for a block (0.015), so a position worked out from the tempo would
        // be noticed. 0.125 is exact in binary, which allows the exact comparison above.
        tracked.time.ppqPosition += 0.125;
    }
    EXPECT_EQ (tracked.time.bpm, 90.0);
}

// Each field of a report is judged on its own: a bad tempo doesn't spoil good quarter notes beside
// it, and bad quarter notes give way to the sample position, if there is one.
TEST (HostPosition, KeepsTheLastGoodValuesWhenAHostGetsThemWrong)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // Placed at quarter 8 at 120 BPM, then one report with something wrong in it.
    const struct
    {
        // An expected 8.0 means that nothing in the report could place the song and the earlier
        // place stayed. With a sample position it is frame / 48000 * 2 at 120 BPM: 48000 gives 2.0
        // and -24000 gives -1.0.
        const char* name;
        double bpm, ppq;
        std::optional<int64_t> frame, bar;
        int numerator, denominator;
        double expectedBpm, expectedQuarters;
    } cases[] = {
        { "a zero tempo", 0.0, 4.0, {}, {}, 4, 4, 120.0, 4.0 },
        { "a negative tempo", -120.0, 4.0, {}, {}, 4, 4, 120.0, 4.0 },
        { "no number at all", nan, nan, {}, {}, 4, 4, 120.0, 8.0 },
        { "an infinite tempo and position", inf, -inf, {}, {}, 4, 4, 120.0, 8.0 },
        { "quarter notes that are no number beside a sample position", 120.0, nan, 48000, {}, 4, 4, 120.0, 2.0 },
        { "a zero time signature beside a sample position", 120.0, nan, 48000, 7, 0, 4, 120.0, 2.0 },
        { "a zero beat unit with only a bar", 120.0, nan, {}, 7, 4, 0, 120.0, 8.0 },
        { "a sample position before the song's start", 120.0, nan, -24000, -1, 4, 4, 120.0, -1.0 },
        { "a sample position far beyond any song", 120.0, nan, std::numeric_limits<int64_t>::max(), {}, 4, 4, 120.0,
          (double) std::numeric_limits<int64_t>::max() / rate * 2.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Tracked tracked;
        PositionInfo good;
        good.setBpm (120.0);
        good.setPpqPosition (8.0);
        // Sets the values to fall back on. The count isn't advanced before the next report, so a
        // kept position is exactly 8.0.
        tracked.position.beginBlock (&good, block, tracked.time);

        PositionInfo wrong;
        wrong.setBpm (c.bpm);
        wrong.setPpqPosition (c.ppq);
        // A field that isn't set stays absent in the PositionInfo, which differs from a host
        // reporting zero.
        if (c.frame.has_value())
            wrong.setTimeInSamples (*c.frame);
        if (c.bar.has_value())
            wrong.setBarCount (*c.bar);
        wrong.setTimeSignature (juce::AudioPlayHead::TimeSignature { c.numerator, c.denominator });
        tracked.position.beginBlock (&wrong, block, tracked.time);

        EXPECT_EQ (tracked.time.bpm, c.expectedBpm);
        EXPECT_DOUBLE_EQ (tracked.time.ppqPosition, c.expectedQuarters);
    }
}
