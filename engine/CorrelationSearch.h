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
    //
    // likelyLag, when in 0 .. lags - 1, names a lag expected to score well (a grain continuing
    // where the previous one reads finds its own samples there). It is ranked first, and every
    // lag whose score provably stays below it, bounded from the first few samples' products and
    // the remaining energies, is never multiplied out. The chosen lag does not depend on it.
    int findLag (int window, int lags, float referenceEnergy, bool useBest, int likelyLag = -1) noexcept;

private:
    void computeProducts (int window, int lags) noexcept;
    void computePrefix (int window, int lags) noexcept;
    void computeEnergies (int window, int lags) noexcept;
    int rankAll (int lags, float referenceEnergy, bool useBest) noexcept;
    int findLagPruned (int window, int lags, float referenceEnergy, bool useBest, int likelyIndex) noexcept;

    static constexpr int productBlock = 32;
    // Samples whose products every lag pays for before the bound decides whether the rest is
    // needed: few enough to be cheap, enough that unrelated windows fall clearly short.
    static constexpr int headSamples = 8;
    std::vector<float> referenceScratch, candidateScratch, productScratch;
    std::vector<double> prefixScratch, energyScratch;
    std::vector<int> survivorScratch;
    int maxWindow = 0, maxLags = 0;
};
