#pragma once

#include <gtest/gtest.h>

#include "core/Parameters.h"
#include "core/TimeInfo.h"
#include "toolkit/ViewGlob.h"

// A parameter model and a view context, as a view hands them to the widgets it builds. The
// internal parameters are adopted by the model's hidden processor: they run gestures and tell
// their listeners like the host's.
struct WidgetFixture : ::testing::Test
{
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    ViewGlob viewGlob { parameters };

    static float valueOf (const MPF& parameter) { return static_cast<const juce::AudioProcessorParameter&> (parameter).getValue(); }
};
