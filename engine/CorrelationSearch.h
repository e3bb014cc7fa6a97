#pragma once

#include <vector>

// The start search's arithmetic: among lags 0 .. lags-1, the lag whose candidate window is most
// (or least) similar to a reference window by normalised cross-correlation,
//     corr(j) = product(j) / sqrt(referenceEnergy x energy(j) + 1e-7),
// a later lag replacing the kept one only when strictly better. The caller copies the windows
// into the scratch this object owns: the reference (window samples) and one contiguous stretch
// of window + lags - 1 candidate samples, in which lag j's window begins lags - 1 - j samples in
// (lag 0 is the latest window). Scratch is sized by prepare(); the search itself never allocates.
class CorrelationSearch
{
public:
    // Message thread, audio stopped.
    void prepare (int maxWindow, int maxLags);

    int getMaxWindow() const noexcept { return maxWindow; }
    int getMaxLags() const noexcept { return maxLags; }
    float* reference() noexcept { return referenceScratch.data(); }
    float* candidates() noexcept { return candidateScratch.data(); }

    // window in 1 .. getMaxWindow(), lags in 1 .. getMaxLags(); useBest false picks the least
    // similar lag. The energies come from one prefix sum of squares over the candidate stretch,
    // and lags are ranked by cross-multiplying sign(product) x product^2 with the other lag's
    // denominator, so no square root or division is taken per lag. Two lags within rounding of
    // each other (a near-tie) may be ranked the other way round than the quotients would be.
    int findLag (int window, int lags, float referenceEnergy, bool useBest) noexcept;

    // The products of every lag, product(j) at index lags - 1 - j; exposed for the tests.
    const float* products() const noexcept { return productScratch.data(); }
    // energy(j) at index lags - 1 - j, as the last findLag computed them.
    const double* energies() const noexcept { return energyScratch.data(); }

private:
    void computeProducts (int window, int lags) noexcept;
    void computeEnergies (int window, int lags) noexcept;

    static constexpr int productBlock = 32;
    std::vector<float> referenceScratch, candidateScratch, productScratch;
    std::vector<double> prefixScratch, energyScratch;
    int maxWindow = 0, maxLags = 0;
};
