// Every stateful filter and dynamics block must shrug off a NaN or infinite sample: the bad
// sample may be lost, but the state must not stay poisoned for the blocks after it.
#include <gtest/gtest.h>

#include "engine/Bandsplit.h"
#include "engine/DCOffsetRemoval.h"
#include "engine/DSPLimiter.h"
#include "engine/EnvelopeFollower.h"
#include "engine/SafetyHighpass.h"
#include "tests/engine/BlockResponse.h"

#include <cmath>
#include <limits>
#include <memory>

namespace
{
constexpr int rate = 48000;

float cutoffHz (float x) { return 20.0f * std::pow (1000.0f, x); }

// One block under test with what it needs to live.
struct Subject
{
    TimeInfo timeInfo;
    MPF low { "Bandsplit Low Cutoff", 36, 0.3f, cutoffHz };
    MPF high { "Bandsplit High Cutoff", 37, 0.7f, cutoffHz };
    MPF release { "envF release", 38, 0.5f, [] (float x) { return std::pow (2.0f, 10.0f * x + 1.0f); } };
    std::shared_ptr<void> owned;
    std::unique_ptr<EnvelopeFollower> follower;
    blockresponse::RenderFunction render;

    Subject() { timeInfo.sampleRate = rate; }
};

template <typename Block, typename... Args>
void hold (Subject& s, Args&&... args)
{
    auto block = std::make_shared<Block> (std::forward<Args> (args)...);
    s.render = [raw = block.get()] (auto& b) { raw->render (b); };
    s.owned = std::move (block);
}

struct Case
{
    const char* name;
    void (*build) (Subject&);
};

const Case cases[] = {
    { "Bandsplit Inside", [] (Subject& s) { hold<Bandsplit> (s, s.timeInfo, s.low, s.high, BandsplitTarget::Inside); } },
    { "Bandsplit Outside", [] (Subject& s) { hold<Bandsplit> (s, s.timeInfo, s.low, s.high, BandsplitTarget::Outside); } },
    { "SafetyHighpass", [] (Subject& s) { hold<SafetyHighpass> (s, s.timeInfo); } },
    { "DCOffsetRemoval", [] (Subject& s) { hold<DCOffsetRemoval> (s); } },
    { "DSPLimiter", [] (Subject& s) { hold<DSPLimiter> (s, s.timeInfo, nullptr, nullptr); } },
    { "EnvelopeFollower", [] (Subject& s)
      {
          s.follower = std::make_unique<EnvelopeFollower> (s.timeInfo, s.release);
          // The follower does not change the audio; what it would poison is its envelope,
          // so that is what comes out here.
          s.render = [f = s.follower.get()] (auto& b)
          {
              f->feed (b);
              for (int ch = 0; ch < 2; ++ch)
                  b.copyFrom (ch, 0, f->getFastEnvelope().values, ch, 0, b.getNumSamples());
          };
      } },
};

void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

class NonFiniteRecovery : public ::testing::TestWithParam<Case> {};

TEST_P (NonFiniteRecovery, ABadSampleDoesNotPoisonTheState)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        Subject poisoned, clean;
        GetParam().build (poisoned);
        GetParam().build (clean);

        juce::AudioBuffer<float> first (2, 256);
        testsignals::fillSine (first, 440.0, rate);
        first.setSample (0, 100, bad);
        first.setSample (1, 150, bad);
        poisoned.render (first);

        const auto sine = blockresponse::settlingSine (440.0, rate, 0.0);
        const auto out = blockresponse::renderInChunks (poisoned.render, sine);
        const auto reference = blockresponse::renderInChunks (clean.render, sine);

        ASSERT_TRUE (testsignals::allFinite (first)) << GetParam().name << " " << bad;
        ASSERT_TRUE (testsignals::allFinite (out)) << GetParam().name << " " << bad;

        // Once the block has forgotten the disturbance it behaves like a fresh one.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = rate / 2; i < rate; ++i)
                ASSERT_NEAR (out.getSample (ch, i), reference.getSample (ch, i), 1e-3f) << GetParam().name << " " << bad << " at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Blocks, NonFiniteRecovery, ::testing::ValuesIn (cases),
                          [] (const auto& p) { return blockresponse::caseName (p.param.name); });
}
