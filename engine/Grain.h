#pragma once

#include "core/Parameters.h"
#include "core/TimeInfo.h"
#include "engine/GAudioProcess.h"
#include "engine/OptionalFX.h"
#include "engine/Pool.h"
#include "engine/Rendered_Grain.h"

#include <array>
#include <limits>
#include <memory>
#include <vector>

class CircularBuffer;

// The grain template the engine owns: its per-grain processes in render order, the pool of
// live grains and the switches of the optional per-grain effects. At each onset it freezes a
// grain with the parameter values of that instant.
class Grain
{
public:
    static constexpr int poolSize = 500;
    // Every grain runs its processes in this order of ids: read, pan, the optional effects
    // (sample-rate reduction, low-pass, frequency shift, moving band-pass), amplitude last.
    static constexpr std::array<int, 7> renderOrder { GAudioProcess::tdReadId, GAudioProcess::panId,
                                                      GAudioProcess::srrId, GAudioProcess::biquadId,
                                                      GAudioProcess::freqShiftId, GAudioProcess::movingBiquadId,
                                                      GAudioProcess::ampId };
    // The optional effects in the order profiles list them.
    static constexpr std::array<int, 4> optionalOrder { GAudioProcess::srrId, GAudioProcess::biquadId,
                                                        GAudioProcess::freqShiftId, GAudioProcess::movingBiquadId };

    Grain (TimeInfo& timeInfo, CircularBuffer& circularBuffer, Parameters& parameters);

    // A grain starting offset samples into the chunk (a fraction in (i - 1, i] for the sample i
    // at which the voice's phase wrapped), period samples per voice cycle. nullptr when a pool
    // it needs is empty: the onset is skipped and nothing is taken.
    Rendered_Grain* freeze (double offset, double period, ModulatorsState& voiceState);

    // The engine's voice count as the scaled value it was counted from ("num voices", 1..8 and
    // not truncated): the grains' gain takes it instead of reading the parameter anew, so a grain
    // made between a change and the engine's next read point gets the gain of the voices that
    // sound. Without an engine the gain reads the parameter.
    void holdVoices (double voices) noexcept { heldVoices = voices; }

    // A host's reset: no voice count held, and every process draws as in a new instance.
    void restart() noexcept;

    std::vector<int> getOnOptionalAudioProcesses() const;
    void setOnOptionalAudioProcesses (std::vector<int> ids);
    std::vector<OptionalFX> getOptionalFXStructs() const;

    // Places a process by its id in the render order, replacing one with the same id. Before
    // audio starts only: grains alive would still hold snapshots of a replaced process.
    void addAudioProcess (std::unique_ptr<GAudioProcess> process);

    TimeInfo& timeInfo;
    Parameters& parameters;
    CircularBuffer& circularBuffer;
    MPF& sizeFactor;
    std::vector<std::unique_ptr<GAudioProcess>> audioProcesses;
    // Sample-rate reduction, low-pass, frequency shift, moving band-pass; null where not built.
    std::array<GAudioProcess*, 4> optionalAudioProcesses {};
    Pool<Rendered_Grain> pool { (std::size_t) poolSize };
    ModulatorsState modulatorsState;

private:
    static int renderRank (int id) noexcept;

    double heldVoices = std::numeric_limits<double>::quiet_NaN();
    // The gain of the last grain made and what it was worked out from.
    double gainBase = 0.0, gainExponent = 0.0;
    float lastGain = 1.0f;
};
