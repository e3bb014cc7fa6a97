/*
 * Finds the index under which the host knows a bound parameter.
 */
#include "toolkit/ControlParameter.h"

#include "core/MPF.h"

int ControlParameter::hostIndexOf (const juce::AudioProcessorParameter& parameter, const juce::AudioProcessor* hostProcessor)
{
    if (hostProcessor == nullptr)
        return -1;

    const auto index = parameter.getParameterIndex();
    const auto& exposed = hostProcessor->getParameters();

    // The range check must come first, since JUCE gives -1 to a parameter that no processor holds.
    return juce::isPositiveAndBelow (index, exposed.size()) && exposed[index] == &parameter ? index : -1;
}

int ControlParameter::hostIndexOf (const MPF& parameter)
{
    return parameter.isBasic ? parameter.getParameterIndex() : -1;
}
