#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// Carries finished parameter gestures from whichever thread ended them to the message thread,
// which turns them into undo steps. Gestures may end on any thread, the audio thread included,
// so pushing never locks or allocates: a bounded ring of cells, each with a sequence number that
// says whose turn it is (any number of pushing threads, one reader). A full ring refuses the
// gesture rather than wait.
class ParameterGestureQueue
{
public:
    struct Gesture
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        float startValue = 0.0f;
        float endValue = 0.0f;
    };

    static constexpr size_t capacity = 256;

    ParameterGestureQueue() noexcept
    {
        for (size_t i = 0; i < capacity; ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    // Any thread. False when the ring is full.
    bool push (const Gesture& gesture) noexcept
    {
        auto position = writePosition.load (std::memory_order_relaxed);

        for (;;)
        {
            auto& cell = cells[position & mask];
            const auto sequence = cell.sequence.load (std::memory_order_acquire);
            const auto difference = (std::intptr_t) sequence - (std::intptr_t) position;

            if (difference == 0)
            {
                if (writePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    cell.gesture = gesture;
                    cell.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                return false;
            }
            else
            {
                position = writePosition.load (std::memory_order_relaxed);
            }
        }
    }

    // The one reading thread. False when nothing is waiting.
    bool pop (Gesture& gesture) noexcept
    {
        const auto position = readPosition.load (std::memory_order_relaxed);
        auto& cell = cells[position & mask];

        if (cell.sequence.load (std::memory_order_acquire) != position + 1)
            return false;

        gesture = cell.gesture;
        readPosition.store (position + 1, std::memory_order_relaxed);
        cell.sequence.store (position + capacity, std::memory_order_release);
        return true;
    }

private:
    static_assert ((capacity & (capacity - 1)) == 0, "the ring wraps by masking");
    static constexpr size_t mask = capacity - 1;

    struct Cell
    {
        std::atomic<size_t> sequence { 0 };
        Gesture gesture;
    };

    std::array<Cell, capacity> cells;
    std::atomic<size_t> writePosition { 0 };
    std::atomic<size_t> readPosition { 0 };

    JUCE_DECLARE_NON_COPYABLE (ParameterGestureQueue)
};
