#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// The CRC-32 of zip entries and PNG chunks (reflected polynomial 0xedb88320).
class Crc32
{
public:
    // The checksum of data that follows data whose checksum was `crc` (0 to start).
    static juce::uint32 update (juce::uint32 crc, const void* data, size_t size) noexcept;

    static juce::uint32 of (const void* data, size_t size) noexcept { return update (0, data, size); }
};
