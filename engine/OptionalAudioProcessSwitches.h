#pragma once

#include <array>
#include <atomic>
#include <vector>

// The on/off switches of the four optional per-grain effects, in one place: profiles set them,
// the editing panels toggle them and the grain engine reads them when a grain starts. Written on
// the message thread (or the host's, during a state restore) while the audio thread reads them,
// so each is an atomic flag.
class OptionalAudioProcessSwitches
{
public:
    // Per-grain process ids of the optional effects.
    static constexpr int lowPass = 3;
    static constexpr int frequencyShift = 4;
    static constexpr int movingBandPass = 5;
    static constexpr int sampleRateReduction = 6;

    // The grain's effect order, which is also the order of every id list this class returns.
    static constexpr std::array<int, 4> effectOrder { sampleRateReduction, lowPass, frequencyShift, movingBandPass };

    // Exactly the effects listed are on; ids of other processes are ignored; {} switches all off.
    void setOnOptionalAudioProcesses (const std::vector<int>& ids) noexcept;
    // The ids of the effects that are on, in effect order.
    std::vector<int> getOnOptionalAudioProcesses() const;

    bool isOn (int id) const noexcept;
    void setOn (int id, bool on) noexcept;

    // The flag of one effect, for the process object and the panel that toggles it; null for an id
    // that is not an optional effect.
    std::atomic<bool>* getFlag (int id) noexcept;

private:
    static int slotOf (int id) noexcept;

    // Every process starts switched on until a profile says otherwise.
    std::array<std::atomic<bool>, 4> flags { true, true, true, true };
};
