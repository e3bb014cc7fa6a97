#include "core/SoundFingerprint.h"

#include "core/InterLink.h"
#include "core/MPF.h"
#include "core/Parameters.h"
#include "engine/CurveModulator.h"
#include "engine/Grain.h"

SoundFingerprint SoundFingerprint::take (const Parameters& parameters, const Grain& grain,
                                         const juce::String& profileFolder, const juce::String& profileName)
{
    SoundFingerprint f;

    const auto mpfs = parameters.getAllMPFs();
    f.values.reserve (mpfs.size() + 2);
    for (const auto* mpf : mpfs)
        f.values.push_back (mpf->get());
    f.values.push_back (parameters.pingPong->get() ? 1.0f : 0.0f);
    f.values.push_back (parameters.pitchQuant->get() ? 1.0f : 0.0f);

    // Every change of a curve's points is published to the audio thread, so the count of
    // publications moves with every edit. The time warp is listed on its own as well: its
    // curve is compared even where the profile does not hold it.
    f.curvePublications.push_back (parameters.timeWarp.formula.getPublicationCount());
    for (const auto* modulator : parameters.modulators)
        if (const auto* curve = dynamic_cast<const CurveModulator*> (modulator))
            f.curvePublications.push_back (curve->formula.getPublicationCount());

    for (const auto* link : parameters.getInterLinks())
        f.links.push_back ({ link->source, link->destination, link->amount, link->isBipolar, link->linkType });

    for (const auto* macro : { parameters.macro1Amount, parameters.macro2Amount, parameters.macro3Amount, parameters.macro4Amount })
    {
        f.texts.push_back (macro->getMyName());
        f.texts.push_back (macro->getDescription());
        f.values.push_back (macro->getQuantizationInterval());
    }
    f.texts.push_back (profileFolder);
    f.texts.push_back (profileName);

    f.effectSwitches = grain.getOnOptionalAudioProcesses();
    return f;
}
