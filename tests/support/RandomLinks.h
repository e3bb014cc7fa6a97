#pragma once

#include "core/Parameters.h"
#include "tests/support/LinkJson.h"

#include <algorithm>
#include <random>
#include <vector>

// n links between random sources and random parameters, as a profile shared by anyone might
// carry them (the parameter model refuses those that would close a loop). Sources listed in
// `leaveOut` are never drawn.
inline std::vector<juce::var> randomLinks (const Parameters& parameters, int n, unsigned seed,
                                           const std::vector<int>& leaveOut = {})
{
    std::vector<int> sources;
    for (const auto* modulator : parameters.modulators)
        if (std::find (leaveOut.begin(), leaveOut.end(), modulator->id) == leaveOut.end())
            sources.push_back (modulator->id);

    const auto destinations = parameters.getAllMPFs();
    std::mt19937 random (seed);
    std::uniform_int_distribution<size_t> source (0, sources.size() - 1);
    std::uniform_int_distribution<size_t> destination (0, destinations.size() - 1);
    std::uniform_real_distribution<double> amount (-1.0, 1.0);

    std::vector<juce::var> links;
    for (int i = 0; i < n; ++i)
    {
        const int from = sources[source (random)];
        const int to = destinations[destination (random)]->id;
        const double a = amount (random);
        const bool bipolar = (random() & 1) != 0;
        links.push_back (linkJson (from, to, a, bipolar, (int) (random() % 4 == 0)));
    }
    return links;
}
