// One thread rebuilds links and curves the way profile loads and graph edits do, while another
// renders parameter reads the way the grain engine does. Also built on its own with
// ThreadSanitizer (scripts/test.sh), where any data race fails the run.
#include <gtest/gtest.h>

#include "tests/support/LinkJson.h"

#include "core/Parameters.h"
#include "core/ScopedAudioBlock.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{

juce::var curveState (juce::Random& random)
{
    juce::Array<juce::var> list;
    const int count = 2 + random.nextInt (12);
    for (int i = 0; i < count; ++i)
    {
        auto* point = new juce::DynamicObject();
        point->setProperty ("x", i == 0 ? 0.0 : (i == count - 1 ? 1.0 : random.nextDouble()));
        point->setProperty ("y", random.nextDouble());
        point->setProperty ("t", random.nextDouble() * 2.0 - 1.0);
        list.add (juce::var (point));
    }
    auto* state = new juce::DynamicObject();
    state->setProperty ("points", list);
    return juce::var (state);
}

// Reads every parameter for every voice, block after block, until told to stop.
struct RenderLoop
{
    RenderLoop (Parameters& p, TimeInfo& t) : parameters (p), timeInfo (t) {}

    void run()
    {
        std::array<ModulatorsState, ModulatorsState::maxVoices> voices {};
        double sampleTime = 0.0;
        double ppq = 3600.0 * 130.0 / 60.0;
        const auto all = parameters.getAllMPFs();

        while (! stop.load())
        {
            const ScopedAudioBlock block (parameters.retiredSnapshots);

            for (int v = 0; v < ModulatorsState::maxVoices; ++v)
            {
                auto& state = voices[(size_t) v];
                state.voiceIndex = v;
                state.sampleTime = sampleTime;
                state.ppqPosition = ppq;
                ++state.grainIndex;

                for (auto* parameter : all)
                    if (! std::isfinite (parameter->getInterModulatedValueScaled (state)))
                        ++nonFinite;

                if (! std::isfinite (parameters.timeWarp.formula.calculatePoint ((float) v / 7.0f, &state)))
                    ++nonFinite;
            }

            sampleTime += 256.0;
            ppq += 256.0 * 130.0 / 60.0 / timeInfo.sampleRate;
            ++blocks;
        }
    }

    Parameters& parameters;
    TimeInfo& timeInfo;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    int nonFinite = 0;
};
} // namespace

TEST (ModulationStress, RepublishingLinksAndCurvesWhileRenderingIsSafe)
{
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    RenderLoop render { parameters, timeInfo };

    juce::Random random (1234);
    const auto allIds = [&parameters]
    {
        std::vector<int> ids;
        for (auto* p : parameters.getAllMPFs())
            ids.push_back (p->id);
        return ids;
    }();

    std::thread audio ([&render] { render.run(); });

    constexpr int rounds = 500;
    for (int round = 0; round < rounds; ++round)
    {
        // A profile load: every link replaced by a new batch, loops and bad ids included.
        std::vector<juce::var> batch;
        for (int i = 0; i < 24; ++i)
            batch.push_back (linkJson (random.nextInt (28) - 1, allIds[(size_t) random.nextInt ((int) allIds.size())],
                                          random.nextDouble() * 2.0 - 1.0, random.nextBool(), random.nextInt (2)));
        parameters.clearInterLinks();
        parameters.addInterLinkBatch (batch);

        // Graph edits and shape loads on the time warp and the drawn sources.
        parameters.timeWarp.formula.setState (curveState (random));
        parameters.sequencer1.setState (curveState (random));
        parameters.random3.setState (curveState (random));
        parameters.unison1.formula.setPoints ({ { 0, random.nextDouble(), 0 }, { 1, random.nextDouble(), 0 } });

        // Single links dropped on controls and removed again.
        const int dropped = parameters.addInterLink (random.nextInt (26), allIds[(size_t) random.nextInt ((int) allIds.size())], 0.25f, false, LinkType::additive);
        if (round % 2 == 0)
            parameters.removeModulation (dropped);

        // Knob moves.
        parameters.getAllMPFs()[(size_t) random.nextInt ((int) allIds.size())]->setValueNotifyingHost (random.nextFloat());

        // Let the renderer through a block now and then, so that retired lists get freed.
        if (round % 10 == 0)
        {
            const int seen = render.blocks.load();
            while (render.blocks.load() == seen)
                std::this_thread::yield();
        }
    }

    render.stop = true;
    audio.join();

    EXPECT_EQ (render.nonFinite, 0);
    EXPECT_GT (render.blocks.load(), 0);

    // Nothing is left waiting once the renderer is gone.
    parameters.retiredSnapshots.collect();
    EXPECT_EQ (parameters.retiredSnapshots.numPending(), 0u);
}

// The modulation matrix's edits: amount, polarity and type of live links changed by id, on
// links a host-thread profile load is replacing at the same time, while blocks render.
TEST (ModulationStress, EditingLinksByIdWhileProfilesReplaceThemAndBlocksRenderIsSafe)
{
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    RenderLoop render { parameters, timeInfo };
    std::thread audio ([&render] { render.run(); });

    std::atomic<bool> hostDone { false };
    std::thread host ([&]
    {
        juce::Random random (99);
        for (int load = 0; load < 400; ++load)
        {
            std::vector<juce::var> batch;
            for (int i = 0; i < 6; ++i)
                batch.push_back (linkJson (2, parameters.feedback->id, random.nextDouble(), random.nextBool(), random.nextInt (2)));
            parameters.clearInterLinks();
            parameters.addInterLinkBatch (batch);
        }
        hostDone = true;
    });

    juce::Random random (7);
    int written = 0;
    // A loaded machine may let the host finish before this thread runs at all: keep editing
    // until at least one edit has gone through, which the host's last batch still allows.
    while (! hostDone.load() || written == 0)
    {
        for (const auto& link : parameters.getInterLinkCopies())
        {
            written += parameters.setInterLinkAmount (link.id, random.nextFloat() * 2.0f - 1.0f) ? 1 : 0;
            parameters.setInterLinkBipolar (link.id, random.nextBool());
            parameters.setInterLinkType (link.id, random.nextInt (2));
        }
    }

    host.join();
    render.stop = true;
    audio.join();

    EXPECT_EQ (render.nonFinite, 0);
    EXPECT_GT (written, 0);
}
