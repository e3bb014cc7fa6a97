#include "engine/CorrelationSearch.h"
#include "engine/CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
#endif

// Every routine here has a version for the widest vectors the machine has and a plain one that
// performs the same operations in the same order, so that, with no fused multiply-adds (none is
// enabled for these targets), every machine chooses the same lag.
namespace
{
constexpr int lanes = 4;

int roundUpToLanes (int n) noexcept { return (n + lanes - 1) / lanes * lanes; }

// out[t] = sum over w of reference[w] x candidates[t + w], for t = 0 .. 31, each sum taken in
// the order of w: the thirty-two sums stay in registers while the reference streams past once.
// With resume, the sums start from what out holds, so a product taken over the first samples of
// a window and resumed over the rest is the same, to the bit, as one taken in one go.
[[maybe_unused]] void crossProductsPlain (const float* reference, const float* candidates, int window, float* out, bool resume) noexcept
{
    float sums[32] = {};
    if (resume)
        std::memcpy (sums, out, sizeof (sums));
    for (int w = 0; w < window; ++w)
        for (int t = 0; t < 32; ++t)
            sums[t] += reference[w] * candidates[t + w];
    std::memcpy (out, sums, sizeof (sums));
}

// One lag's product carried on from its first samples, with the same float operations in the
// same order as the block routines, so it is the same to the bit.
float continueProduct (const float* reference, const float* candidate, int from, int window, float sum) noexcept
{
    for (int w = from; w < window; ++w)
        sum += reference[w] * candidate[w];
    return sum;
}

// prefix[i + 1] = prefix[i] + x[i]^2 over n samples (prefix[0] = 0), in blocks of four: within a
// block the squares are summed as a two-step scan, then the running total is added. x must hold
// a multiple of four samples (zeros past n).
void prefixSquaresPlain (const float* x, int n, double* prefix) noexcept
{
    double carry = 0.0;
    prefix[0] = 0.0;
    for (int i = 0; i < n; i += lanes)
    {
        const double s0 = (double) x[i] * x[i], s1 = (double) x[i + 1] * x[i + 1];
        const double s2 = (double) x[i + 2] * x[i + 2], s3 = (double) x[i + 3] * x[i + 3];
        const double t0 = s0, t1 = s0 + s1, t2 = s1 + s2, t3 = s2 + s3;
        prefix[i + 1] = t0 + carry;
        prefix[i + 2] = t1 + carry;
        prefix[i + 3] = (t2 + t0) + carry;
        prefix[i + 4] = (t3 + t1) + carry;
        carry = prefix[i + 4];
    }
}

// Four lanes, each keeping the strictly greatest num / den it has seen, visiting the entries
// from the top index down; then the lanes are merged, ties going to the higher index. The
// result is the highest index of the greatest quotient, or -1 when none beats start.
struct Kept
{
    double num[lanes], den[lanes], index[lanes];
};

void startKept (Kept& kept, double startNum) noexcept
{
    for (int l = 0; l < lanes; ++l)
    {
        kept.num[l] = startNum;
        kept.den[l] = 1.0;
        kept.index[l] = -1.0;
    }
}

void offer (Kept& kept, int k, double num, double den) noexcept
{
    const int l = k % lanes;
    if (num * kept.den[l] > kept.num[l] * den)
    {
        kept.num[l] = num;
        kept.den[l] = den;
        kept.index[l] = (double) k;
    }
}

int mergeLanes (const Kept& kept) noexcept
{
    int winner = 0;
    for (int l = 1; l < lanes; ++l)
    {
        const double a = kept.num[l] * kept.den[winner], b = kept.num[winner] * kept.den[l];
        if (a > b || (! (a < b) && kept.index[l] > kept.index[winner]))
            winner = l;
    }
    return (int) kept.index[winner];
}

int selectPlain (const double* num, const double* den, int count, double startNum) noexcept
{
    Kept kept;
    startKept (kept, startNum);
    for (int k = count - 1; k >= 0; --k)
        offer (kept, k, num[k], den[k]);
    return mergeLanes (kept);
}

// An upper bound on a lag's signed product q = sign x product, from the product a over the
// window's first samples and the energy of the rest of the window (Cauchy-Schwarz), each term
// widened by more than the rounding of the float sums still to come and of the energies:
//     u = sign a + headSlack |a| + sqrt(tailScale (tail + tailSlack)) + floor.
// The lag cannot reach the threshold score when u |u| < threshold x (its window energy). A
// bound that comes out NaN keeps the lag.
struct PruneBound
{
    const float* partial;
    const double* prefix;
    int window, head;
    double sign, headSlack, tailScale, tailSlack, floor, threshold;
};

bool survivesPlain (const PruneBound& b, int k) noexcept
{
    const double a = b.partial[k];
    const double end = b.prefix[k + b.window];
    const double tail = (end - b.prefix[k + b.head]) + b.tailSlack;
    const double u = (b.sign * a + b.headSlack * std::abs (a)) + (std::sqrt (b.tailScale * tail) + b.floor);
    return ! (u * std::abs (u) < b.threshold * (end - b.prefix[k]));
}

int survivorsPlain (const PruneBound& b, int from, int count, int* kept, int n) noexcept
{
    for (int k = from; k < count; ++k)
        if (survivesPlain (b, k))
            kept[n++] = k;
    return n;
}

#if defined(__GNUC__) && defined(__x86_64__)
__attribute__ ((target ("avx2"))) void crossProductsAvx2 (const float* reference, const float* candidates, int window,
                                                          float* out, bool resume) noexcept
{
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    if (resume)
    {
        a0 = _mm256_loadu_ps (out);
        a1 = _mm256_loadu_ps (out + 8);
        a2 = _mm256_loadu_ps (out + 16);
        a3 = _mm256_loadu_ps (out + 24);
    }
    for (int w = 0; w < window; ++w)
    {
        const __m256 r = _mm256_set1_ps (reference[w]);
        const float* c = candidates + w;
        a0 = _mm256_add_ps (a0, _mm256_mul_ps (r, _mm256_loadu_ps (c)));
        a1 = _mm256_add_ps (a1, _mm256_mul_ps (r, _mm256_loadu_ps (c + 8)));
        a2 = _mm256_add_ps (a2, _mm256_mul_ps (r, _mm256_loadu_ps (c + 16)));
        a3 = _mm256_add_ps (a3, _mm256_mul_ps (r, _mm256_loadu_ps (c + 24)));
    }
    _mm256_storeu_ps (out, a0);
    _mm256_storeu_ps (out + 8, a1);
    _mm256_storeu_ps (out + 16, a2);
    _mm256_storeu_ps (out + 24, a3);
}

void crossProductsSse (const float* reference, const float* candidates, int window, float* out, bool resume) noexcept
{
    __m128 a[8];
    for (int v = 0; v < 8; ++v)
        a[v] = resume ? _mm_loadu_ps (out + 4 * v) : _mm_setzero_ps();
    for (int w = 0; w < window; ++w)
    {
        const __m128 r = _mm_set1_ps (reference[w]);
        const float* c = candidates + w;
        for (int v = 0; v < 8; ++v)
            a[v] = _mm_add_ps (a[v], _mm_mul_ps (r, _mm_loadu_ps (c + 4 * v)));
    }
    for (int v = 0; v < 8; ++v)
        _mm_storeu_ps (out + 4 * v, a[v]);
}

__attribute__ ((target ("avx2"))) void prefixSquaresAvx2 (const float* x, int n, double* prefix) noexcept
{
    const __m256d zero = _mm256_setzero_pd();
    __m256d carry = zero;
    prefix[0] = 0.0;
    for (int i = 0; i < n; i += lanes)
    {
        const __m256d v = _mm256_cvtps_pd (_mm_loadu_ps (x + i));
        const __m256d s = _mm256_mul_pd (v, v);
        // [s0, s0+s1, s1+s2, s2+s3], then [t0, t1, t2+t0, t3+t1]: the plain version's order.
        const __m256d t = _mm256_add_pd (s, _mm256_blend_pd (_mm256_permute4x64_pd (s, 0x90), zero, 0x1));
        const __m256d u = _mm256_add_pd (t, _mm256_blend_pd (_mm256_permute4x64_pd (t, 0x40), zero, 0x3));
        const __m256d out = _mm256_add_pd (u, carry);
        _mm256_storeu_pd (prefix + i + 1, out);
        carry = _mm256_permute4x64_pd (out, 0xff);
    }
}

__attribute__ ((target ("avx2"))) int selectAvx2 (const double* num, const double* den, int count, double startNum) noexcept
{
    __m256d keptNum = _mm256_set1_pd (startNum), keptDen = _mm256_set1_pd (1.0), keptIndex = _mm256_set1_pd (-1.0);
    const __m256d step = _mm256_set1_pd ((double) lanes);
    __m256d index = _mm256_add_pd (_mm256_set1_pd ((double) (count - lanes)), _mm256_setr_pd (0.0, 1.0, 2.0, 3.0));
    for (int k0 = count - lanes; k0 >= 0; k0 -= lanes)
    {
        const __m256d n = _mm256_loadu_pd (num + k0), d = _mm256_loadu_pd (den + k0);
        const __m256d better = _mm256_cmp_pd (_mm256_mul_pd (n, keptDen), _mm256_mul_pd (keptNum, d), _CMP_GT_OQ);
        keptNum = _mm256_blendv_pd (keptNum, n, better);
        keptDen = _mm256_blendv_pd (keptDen, d, better);
        keptIndex = _mm256_blendv_pd (keptIndex, index, better);
        index = _mm256_sub_pd (index, step);
    }
    Kept kept;
    _mm256_storeu_pd (kept.num, keptNum);
    _mm256_storeu_pd (kept.den, keptDen);
    _mm256_storeu_pd (kept.index, keptIndex);
    return mergeLanes (kept);
}

__attribute__ ((target ("avx2"))) int survivorsAvx2 (const PruneBound& b, int count, int* kept) noexcept
{
    const __m256d sign = _mm256_set1_pd (b.sign), headSlack = _mm256_set1_pd (b.headSlack);
    const __m256d tailScale = _mm256_set1_pd (b.tailScale), tailSlack = _mm256_set1_pd (b.tailSlack);
    const __m256d floor = _mm256_set1_pd (b.floor), threshold = _mm256_set1_pd (b.threshold);
    const __m256d magnitude = _mm256_castsi256_pd (_mm256_set1_epi64x (0x7fffffffffffffff));
    int n = 0, k = 0;
    for (; k + lanes <= count; k += lanes)
    {
        const __m256d a = _mm256_cvtps_pd (_mm_loadu_ps (b.partial + k));
        const __m256d end = _mm256_loadu_pd (b.prefix + k + b.window);
        const __m256d tail = _mm256_add_pd (_mm256_sub_pd (end, _mm256_loadu_pd (b.prefix + k + b.head)), tailSlack);
        const __m256d head = _mm256_add_pd (_mm256_mul_pd (sign, a), _mm256_mul_pd (headSlack, _mm256_and_pd (a, magnitude)));
        const __m256d u = _mm256_add_pd (head, _mm256_add_pd (_mm256_sqrt_pd (_mm256_mul_pd (tailScale, tail)), floor));
        const __m256d reach = _mm256_mul_pd (u, _mm256_and_pd (u, magnitude));
        const __m256d needed = _mm256_mul_pd (threshold, _mm256_sub_pd (end, _mm256_loadu_pd (b.prefix + k)));
        for (int m = _mm256_movemask_pd (_mm256_cmp_pd (reach, needed, _CMP_NLT_UQ)); m != 0; m &= m - 1)
            kept[n++] = k + __builtin_ctz ((unsigned) m);
    }
    return survivorsPlain (b, k, count, kept, n);
}

// Decided when the library loads, never on the audio thread.
const bool machineHasAvx2 = CpuFeatures::hasAvx2();

void crossProducts (const float* reference, const float* candidates, int window, float* out, bool resume) noexcept
{
    if (machineHasAvx2)
        crossProductsAvx2 (reference, candidates, window, out, resume);
    else
        crossProductsSse (reference, candidates, window, out, resume);
}

void prefixSquares (const float* x, int n, double* prefix) noexcept
{
    if (machineHasAvx2)
        prefixSquaresAvx2 (x, n, prefix);
    else
        prefixSquaresPlain (x, n, prefix);
}

int select (const double* num, const double* den, int count, double startNum) noexcept
{
    return machineHasAvx2 ? selectAvx2 (num, den, count, startNum) : selectPlain (num, den, count, startNum);
}

int survivors (const PruneBound& b, int count, int* kept) noexcept
{
    return machineHasAvx2 ? survivorsAvx2 (b, count, kept) : survivorsPlain (b, 0, count, kept, 0);
}
#else
void crossProducts (const float* reference, const float* candidates, int window, float* out, bool resume) noexcept
{
    crossProductsPlain (reference, candidates, window, out, resume);
}

void prefixSquares (const float* x, int n, double* prefix) noexcept { prefixSquaresPlain (x, n, prefix); }

int select (const double* num, const double* den, int count, double startNum) noexcept
{
    return selectPlain (num, den, count, startNum);
}

int survivors (const PruneBound& b, int count, int* kept) noexcept { return survivorsPlain (b, 0, count, kept, 0); }
#endif
}

void CorrelationSearch::prepare (int newMaxWindow, int newMaxLags)
{
    maxWindow = std::max (1, newMaxWindow);
    maxLags = std::max (1, newMaxLags);
    const int stretch = maxWindow + maxLags - 1;
    referenceScratch.assign ((size_t) maxWindow, 0.0f);
    // Room for the last block of products to run past the stretch, and for the prefix sum's
    // blocks of four.
    candidateScratch.assign ((size_t) (stretch + productBlock + lanes), 0.0f);
    productScratch.assign ((size_t) (roundUpToLanes (maxLags) + productBlock), 0.0f);
    prefixScratch.assign ((size_t) (roundUpToLanes (stretch) + 1), 0.0);
    energyScratch.assign ((size_t) roundUpToLanes (maxLags), 0.0);
    survivorScratch.assign ((size_t) maxLags, 0);
}

void CorrelationSearch::computeProducts (int window, int lags) noexcept
{
    for (int k0 = 0; k0 < lags; k0 += productBlock)
        crossProducts (referenceScratch.data(), candidateScratch.data() + k0, window, productScratch.data() + k0, false);
}

void CorrelationSearch::computePrefix (int window, int lags) noexcept
{
    const int stretch = window + lags - 1;
    float* x = candidateScratch.data();
    std::fill (x + stretch, x + roundUpToLanes (stretch), 0.0f);
    prefixSquares (x, stretch, prefixScratch.data());
}

void CorrelationSearch::computeEnergies (int window, int lags) noexcept
{
    const double* prefix = prefixScratch.data();
    double* energy = energyScratch.data();
    for (int k = 0; k < lags; ++k)
        energy[k] = std::max (0.0, prefix[k + window] - prefix[k]);
}

int CorrelationSearch::findLag (int window, int lags, float referenceEnergy, bool useBest, int likelyLag) noexcept
{
    window = std::clamp (window, 1, maxWindow);
    lags = std::clamp (lags, 0, maxLags);
    if (lags <= 1)
        return 0;

    if (likelyLag >= 0 && likelyLag < lags && window >= 2 * headSamples && lags >= 2 * productBlock)
        return findLagPruned (window, lags, referenceEnergy, useBest, lags - 1 - likelyLag);

    computeProducts (window, lags);
    computePrefix (window, lags);
    computeEnergies (window, lags);
    return rankAll (lags, referenceEnergy, useBest);
}

int CorrelationSearch::rankAll (int lags, float referenceEnergy, bool useBest) noexcept
{
    // corr = p / sqrt(D) ranks as sign(p) p^2 / D; the least similar lag is the most similar
    // with the sign turned. The products' scratch is reused for the numerators, the energies'
    // for the denominators, padded to whole blocks of four with entries that never win.
    const int count = roundUpToLanes (lags);
    const double sign = useBest ? 1.0 : -1.0;
    const double eref = referenceEnergy;
    double* num = prefixScratch.data();
    double* den = energyScratch.data();
    const float* products = productScratch.data();
    for (int k = 0; k < lags; ++k)
    {
        const double p = products[k];
        num[k] = sign * (p * std::abs (p));
        den[k] = eref * den[k] + 1e-7;
    }
    // The kept starting value: corr 0 (lag 0) for the best, corr 10 (lag 0) for the least.
    const double startNum = useBest ? 0.0 : -100.0;
    for (int k = lags; k < count; ++k)
    {
        num[k] = startNum;
        den[k] = 1.0;
    }

    const int k = select (num, den, count, startNum);
    return k < 0 ? 0 : lags - 1 - k;
}

int CorrelationSearch::findLagPruned (int window, int lags, float referenceEnergy, bool useBest, int likelyIndex) noexcept
{
    const float* reference = referenceScratch.data();
    const float* x = candidateScratch.data();
    float* products = productScratch.data();
    for (int k0 = 0; k0 < lags; k0 += productBlock)
        crossProducts (reference, x + k0, headSamples, products + k0, false);
    computePrefix (window, lags);
    const double* prefix = prefixScratch.data();

    // The same numerators and denominators as the whole search's.
    const double sign = useBest ? 1.0 : -1.0;
    const double eref = referenceEnergy;
    const double startNum = useBest ? 0.0 : -100.0;
    const auto numerator = [sign] (float product)
    {
        const double p = product;
        return sign * (p * std::abs (p));
    };
    const auto denominator = [&] (int k) { return eref * std::max (0.0, prefix[k + window] - prefix[k]) + 1e-7; };

    const float likelyProduct = continueProduct (reference, x + likelyIndex, headSamples, window, products[likelyIndex]);
    const double threshold = std::max (startNum, numerator (likelyProduct) / denominator (likelyIndex));
    const double total = prefix[window + lags - 1];

    int* kept = survivorScratch.data();
    int count = 0;
    // A threshold below zero (the least similar lag, when the likely lag is similar) bounds
    // nothing, and nothing is pruned on values that are not finite.
    if (threshold >= 0.0 && std::isfinite (threshold) && std::isfinite (total) && std::isfinite (eref))
    {
        double tailEnergy = 0.0;
        for (int w = headSamples; w < window; ++w)
            tailEnergy += (double) reference[w] * reference[w];

        // Room for the float sums of the remaining products (twice their worst case), for the
        // double prefix sums, square root and products here, and for float underflow; a pruned
        // lag falls short of the threshold by at least 1e-9 of it, far beyond the rounding of
        // the ranking's cross-multiplications.
        const double rounding = 2.0 * (window - headSamples + 2) * 0x1p-24;
        PruneBound bound;
        bound.partial = products;
        bound.prefix = prefix;
        bound.window = window;
        bound.head = headSamples;
        bound.sign = sign;
        bound.headSlack = rounding + 0x1p-40;
        bound.tailScale = tailEnergy * (1.0 + rounding) * (1.0 + rounding) * (1.0 + 0x1p-40);
        bound.tailSlack = (double) (window + lags) * 0x1p-50 * total;
        bound.floor = window * 0x1p-120;
        bound.threshold = threshold * (1.0 - 1e-9) * eref;
        count = survivors (bound, lags, kept);
    }
    else
    {
        for (int k = 0; k < lags; ++k)
            kept[k] = k;
        count = lags;
    }

    // The lags that may still win are carried on over the whole window: a block at a time
    // where several share one, one at a time otherwise.
    for (int i = 0; i < count;)
    {
        const int k0 = kept[i] / productBlock * productBlock;
        int end = i;
        while (end < count && kept[end] < k0 + productBlock)
            ++end;
        if (end - i >= 3)
            crossProducts (reference + headSamples, x + k0 + headSamples, window - headSamples, products + k0, true);
        else
            for (int m = i; m < end; ++m)
                products[kept[m]] = kept[m] == likelyIndex
                                        ? likelyProduct
                                        : continueProduct (reference, x + kept[m], headSamples, window, products[kept[m]]);
        i = end;
    }

    // The whole search's ranking, visiting only the lags kept, in its order. Every lag left out
    // scores clearly below one kept, so it can neither be chosen nor change which one is.
    Kept best;
    startKept (best, startNum);
    for (int i = count - 1; i >= 0; --i)
        offer (best, kept[i], numerator (products[kept[i]]), denominator (kept[i]));
    const int k = mergeLanes (best);
    return k < 0 ? 0 : lags - 1 - k;
}
