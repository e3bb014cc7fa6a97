// Curve states (the time-warp graph, shapes, drawn modulators, undo steps) applied to a curve
// that is then evaluated across its range, as the audio thread and the graph view do.
#include "FuzzSupport.h"

#include "guarded_io/Utf8Text.h"
#include "core/VeskUtils.h"
#include "engine/Formula.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    startFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static auto& curve = *new Formula();
    if (! curve.setState (VeskUtils::parseJson (Utf8Text::fromBytes (reinterpret_cast<const char*> (data), size))))
        return 0;

    for (int i = 0; i <= 64; ++i)
    {
        const float x = (float) i / 64.0f;
        (void) curve.calculatePoint (x, nullptr);
        (void) curve.calculateDerivativePoint (x, nullptr);
    }
    (void) curve.smartSampleFormula (32, false);
    return 0;
}
