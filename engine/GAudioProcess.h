#pragma once

#include "core/MPF.h"
#include "core/ModulatorsState.h"

#include <atomic>
#include <vector>

class Rendered_Grain;
class Rendered_GAudioProcess;

// A per-grain process. At each onset it freezes the values of its parameters for that grain
// into a pooled snapshot that the grain runs for its whole life.
class GAudioProcess
{
public:
    // Process ids; profile files store them.
    static constexpr int tdReadId = 0;
    static constexpr int ampId = 1;
    static constexpr int panId = 2;
    static constexpr int biquadId = 3;
    static constexpr int freqShiftId = 4;
    static constexpr int movingBiquadId = 5;
    static constexpr int srrId = 6;

    explicit GAudioProcess (int processId) : id (processId) {}
    virtual ~GAudioProcess() = default;

    // A snapshot for this grain, or nullptr when the process's pool is empty.
    virtual Rendered_GAudioProcess* freeze (Rendered_Grain* grain, ModulatorsState& voiceState) = 0;
    virtual std::vector<MPF*> getAllMPFs() = 0;
    // Whether freeze can hand out a snapshot now; checked for every process before any of a
    // grain's snapshots is taken, so an empty pool skips the onset without leaking objects.
    virtual bool hasFreeSnapshot() const noexcept = 0;
    // A host's reset: the process draws as in a new instance. Off the audio thread, while no
    // block renders.
    virtual void restart() noexcept {}

    const int id;
    // Written by the interface (profiles, effect panels) while the audio thread reads it.
    std::atomic<bool> isOn { true };
};
