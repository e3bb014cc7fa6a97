#pragma once

#include "core/MPF.h"
#include "core/TimeInfo.h"
#include "engine/CircularBuffer.h"

// A history as the processor builds it, with the history limiter's parameters at their
// defaults (0 dB pre-gain, 0 dB threshold), not yet prepared.
struct HistoryRig
{
    TimeInfo timeInfo;
    MPF preGain { "limiter 1 pregain", 75, 0.5f, [] (float x) { return 40.0f * x - 20.0f; } };
    MPF threshold { "limiter 1 thres", 76, 1.0f, [] (float x) { return 20.0f * x - 20.0f; } };
    CircularBuffer buffer { timeInfo, preGain, threshold };
};
