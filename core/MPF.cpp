#include "core/MPF.h"
#include "core/InterModulator.h"

#include <bit>
#include <algorithm>
#include <optional>
#include <vector>

MPF::MPF (const juce::String& displayName, int parameterId, float defaultNormalised, std::function<float (float)> scale)
    : juce::AudioParameterFloat (juce::ParameterID { displayName.removeCharacters (" "), 1 }, displayName,
                                 juce::NormalisableRange<float> (0.0f, 1.0f), defaultNormalised),
      id (parameterId),
      myName (displayName),
      defaultValue (defaultNormalised),
      lastModulatedValue (defaultNormalised),
      scaleFunction (std::move (scale))
{
}

MPF::~MPF() = default;

void MPF::valueChanged (float)
{
    ModulatorsState::inputsChanged();
}

namespace
{
template <typename Function>
auto underLock (const juce::CriticalSection* lock, Function&& f)
{
    if (lock == nullptr)
        return f();
    const juce::ScopedLock locked (*lock);
    return f();
}
}

juce::String MPF::getMyName() const
{
    return underLock (stateLock, [this] { return myName; });
}

void MPF::setMyName (juce::String newName)
{
    underLock (stateLock, [&] { myName = std::move (newName); });
}

juce::String MPF::getDescription() const
{
    return underLock (stateLock, [this] { return eduDescription; });
}

void MPF::setDescription (juce::String newDescription)
{
    underLock (stateLock, [&] { eduDescription = std::move (newDescription); });
}

float MPF::getStaticValueScaled() const
{
    return scaleFunction (clampUnit (get()));
}

float MPF::scaled (float normalisedValue) const
{
    return scaleFunction (clampUnit (normalisedValue));
}

namespace
{
// The source's output for this read at this depth, solved the first time it is asked for. A
// steady source (LinkRouting::Entry::steady) is solved once for the voice while nothing it
// reads changes.
float solveOnce (InterModulator& source, ModulatorsState& state, bool isBipolar, bool steady)
{
    auto* remembered = state.solvedOutputFor (source.id, isBipolar);
    if (remembered != nullptr && remembered->source == &source && remembered->read == state.readNumber)
        return remembered->value;

    auto* kept = steady ? state.keptOutputFor (source.id, isBipolar) : nullptr;
    // Taken before the solve: a change made while it runs leaves what it gives untrusted.
    const auto generation = kept != nullptr ? ModulatorsState::currentInputs() : 0;
    float value;
    if (kept != nullptr && kept->source == &source && kept->generation == generation && kept->voiceIndex == state.voiceIndex)
    {
        value = kept->value;
    }
    else
    {
        ++state.sourcesSolved;
        value = source.solve (state, isBipolar);
        if (kept != nullptr)
            *kept = { &source, generation, state.voiceIndex, value };
    }

    // The solve may have read further parameters, which never begin a read of their own, so
    // the record found above is still this read's. A slot another source with the same id
    // holds for this read stays with it.
    if (remembered != nullptr && (remembered->source == &source || remembered->read != state.readNumber))
        *remembered = { &source, state.readNumber, value };
    return value;
}
}

float MPF::getInterModulatedValueScaled (ModulatorsState& state) const
{
    // The reads kept from earlier are answered here, before the general read's set-up: most
    // reads of a grain onset are such reads.
    if (state.onsetBatch != 0)
    {
        const auto* row = routing != nullptr ? routing->rowFor (routingRow) : nullptr;
        if (row == nullptr || row->entries.empty())
        {
            const auto& memo = unlinkedMemo;
            if (memo.generation == ModulatorsState::currentInputs() && memo.normalisedBits == std::bit_cast<std::uint32_t> (get()))
            {
                if (state.storeDisplayValue)
                    lastModulatedValue.store (memo.clamped, std::memory_order_relaxed);
                return memo.scaled;
            }
        }
        else if (row->steady && state.nestingDepth >= 0 && state.nestingDepth < maxNestingDepth
                 && state.reuseSolvedSources)
        {
            const auto& memo = steadyMemos[steadyMemoIndex (state)];
            if (memo.generation == ModulatorsState::currentInputs() && memo.row == row
                && memo.voiceIndex == state.voiceIndex && memo.normalisedBits == std::bit_cast<std::uint32_t> (get()))
            {
                if (state.storeDisplayValue)
                    lastModulatedValue.store (memo.clamped, std::memory_order_relaxed);
                return memo.scaled;
            }
        }
    }

    return readThroughLinks (state);
}

float MPF::readThroughLinks (ModulatorsState& state) const
{
    const auto* row = routing != nullptr ? routing->rowFor (routingRow) : nullptr;
    const bool unlinked = row == nullptr || row->entries.empty();

    // The generation is taken before anything is read: a change made after it leaves what this
    // read keeps untrusted.
    const auto generation = ModulatorsState::currentInputs();

    // Linked only to steady sources, a read gives one value per voice and depth.
    SteadyMemo* memo = nullptr;
    if (! unlinked && row->steady && state.nestingDepth >= 0 && state.nestingDepth < maxNestingDepth && state.keepsOutputs())
        memo = &steadyMemos[steadyMemoIndex (state)];

    float v = get();

    // Unlinked, the value depends only on the normalised value and on what the scale function
    // reads (other parameters' values): the same normalised value scales to the same bits while
    // no value changes.
    if (unlinked && state.onsetBatch != 0)
    {
        const auto bits = std::bit_cast<std::uint32_t> (v);
        if (unlinkedMemo.generation != generation || unlinkedMemo.normalisedBits != bits)
        {
            const float clamped = clampUnit (v);
            unlinkedMemo = { generation, bits, clamped, scaleFunction (clamped) };
        }

        if (state.storeDisplayValue)
            lastModulatedValue.store (unlinkedMemo.clamped, std::memory_order_relaxed);
        return unlinkedMemo.scaled;
    }

    const auto normalisedBits = std::bit_cast<std::uint32_t> (v);

    if (! unlinked && state.nestingDepth < maxNestingDepth)
    {
        if (state.nestingDepth == 0)
            state.beginRead();
        ++state.nestingDepth;

        for (const auto& link : row->entries)
        {
            const float s = solveOnce (*link.source, state, link.isBipolar, link.steady) * link.amount;
            if (! std::isfinite (s))
                continue;

            v = link.linkType == LinkType::additive ? v + s : v * s;
        }

        --state.nestingDepth;
    }

    v = clampUnit (v);

    if (state.storeDisplayValue)
        lastModulatedValue.store (v, std::memory_order_relaxed);

    const float scaled = scaleFunction (v);
    if (memo != nullptr)
        *memo = { generation, row, state.voiceIndex, normalisedBits, v, scaled };
    return scaled;
}

juce::String MPF::textForValue (float normalisedValue) const
{
    const float v = clampUnit (normalisedValue);
    if (textFunction)
        return textFunction (v);
    return juce::String (scaleFunction (v));
}

juce::String MPF::getText (float normalisedValue, int maximumLength) const
{
    auto text = textForValue (normalisedValue);
    return maximumLength > 0 ? text.substring (0, maximumLength) : text;
}

juce::String MPF::getCurrentText() const
{
    return textForValue (get());
}

namespace
{
// The number a parameter text shows, in the units it shows them: "-12", "+7.0 st", "50 %",
// "1/4" (a fraction), "1.5kHz" and "2k" (thousands). Whatever follows the number must be a unit
// (letters, "%" and spaces); anything else, or no number at all, is no reading.
std::optional<double> shownNumber (const juce::String& text)
{
    auto p = text.trim().getCharPointer();
    const auto skipSpaces = [&p] { while (juce::CharacterFunctions::isWhitespace (*p)) ++p; };

    double sign = 1.0;
    if (*p == '+' || *p == '-')
    {
        sign = *p == '-' ? -1.0 : 1.0;
        ++p;
        skipSpaces();
    }

    const auto readDecimal = [&p]() -> std::optional<double>
    {
        juce::String digits;
        bool any = false, point = false;
        for (;; ++p)
        {
            const auto c = *p;
            if (c >= '0' && c <= '9')
                any = true;
            else if (c == '.' && ! point)
                point = true;
            else
                break;
            digits << c;
        }
        if (! any)
            return std::nullopt;
        return digits.getDoubleValue();
    };

    auto number = readDecimal();
    if (! number)
        return std::nullopt;

    skipSpaces();
    if (*p == '/')
    {
        ++p;
        skipSpaces();
        const auto denominator = readDecimal();
        if (! denominator || *denominator == 0.0)
            return std::nullopt;
        *number /= *denominator;
        skipSpaces();
    }

    if (*p == 'k' || *p == 'K')
    {
        *number *= 1000.0;
        ++p;
    }

    for (; ! p.isEmpty(); ++p)
        if (! (juce::CharacterFunctions::isLetter (*p) || *p == '%' || juce::CharacterFunctions::isWhitespace (*p)))
            return std::nullopt;

    const double value = sign * *number;
    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}

bool sameText (const juce::String& a, const juce::String& b)
{
    return a.removeCharacters (" ").equalsIgnoreCase (b.removeCharacters (" "));
}
} // namespace

float MPF::getValueForText (const juce::String& text) const
{
    // Texts carry units and rounding ("1.5kHz", "1/16", "+7.0 st", "50%"): the value is found by
    // a search over the parameter's range, in the units the text shows.
    const auto typed = text.trim();
    if (typed.isEmpty())
        return clampUnit (get());

    constexpr int steps = 2000;
    const auto valueAt = [] (int i) { return (float) i / steps; };
    std::vector<juce::String> texts;
    texts.reserve (steps + 1);
    for (int i = 0; i <= steps; ++i)
        texts.push_back (textForValue (valueAt (i)));

    const auto target = shownNumber (typed);

    // The run of values whose text is the typed one, or else whose shown number is nearest to
    // the typed number. Text that reads as no number keeps the value, rather than taking an end
    // of the range.
    int first = -1, last = -1;
    for (int i = 0; i <= steps && first < 0; ++i)
        if (sameText (texts[(size_t) i], typed))
            first = i;

    if (first >= 0)
    {
        last = first;
        while (last < steps && sameText (texts[(size_t) last + 1], typed))
            ++last;
    }
    else
    {
        if (! target)
            return clampUnit (get());

        std::vector<double> distances ((size_t) steps + 1, std::numeric_limits<double>::infinity());
        for (int i = 0; i <= steps; ++i)
            if (const auto shown = shownNumber (texts[(size_t) i]))
                distances[(size_t) i] = std::abs (*shown - *target);

        const auto best = std::min_element (distances.begin(), distances.end());
        if (! std::isfinite (*best))
            return clampUnit (get());

        first = last = (int) (best - distances.begin());
        while (last < steps && distances[(size_t) last + 1] == *best)
            ++last;
    }

    // Every value of the run shows the same rounded text. The shown units are a straight line
    // through the real values on the parameters that show numbers, drawn through the two ends
    // of the range: the value of the run nearest to the typed number on that line is the one
    // typed ("100" is all of Wet Mix, not the middle of what rounds to 100 %).
    const auto shownAtStart = shownNumber (texts.front());
    const auto shownAtEnd = shownNumber (texts.back());
    const double realAtStart = scaled (0.0f), realAtEnd = scaled (1.0f);
    const double slope = shownAtStart && shownAtEnd ? (*shownAtEnd - *shownAtStart) / (realAtEnd - realAtStart) : 0.0;
    if (! target || ! std::isfinite (slope) || slope == 0.0)
        return 0.5f * (valueAt (first) + valueAt (last));

    const double wanted = realAtStart + (*target - *shownAtStart) / slope;
    int chosen = first;
    for (int i = first; i <= last; ++i)
        if (std::abs ((double) scaled (valueAt (i)) - wanted) < std::abs ((double) scaled (valueAt (chosen)) - wanted))
            chosen = i;
    return valueAt (chosen);
}

void MPF::beginGesture()
{
    if (gestureDepth++ > 0 || getParameterIndex() < 0)
        return;

    gestureReported = true;
    beginChangeGesture();
}

void MPF::endGesture()
{
    if (gestureDepth == 0 || --gestureDepth > 0 || ! gestureReported)
        return;

    gestureReported = false;
    endChangeGesture();
}

void MPF::addInterLink (InterLink* link)
{
    if (link == nullptr || std::find (interLinks.begin(), interLinks.end(), link) != interLinks.end())
        return;

    interLinks.push_back (link);
    publishInterLinks();
}

void MPF::removeInterLink (InterLink* link)
{
    const auto it = std::find (interLinks.begin(), interLinks.end(), link);
    if (it == interLinks.end())
        return;

    interLinks.erase (it);
    publishInterLinks();
}

void MPF::setLinkRouting (LinkRouting* sharedRouting)
{
    routing = sharedRouting;
    routingRow = routing != nullptr ? routing->add (*this) : -1;
}

void MPF::publishInterLinks()
{
    if (routing == nullptr)
    {
        ownRouting = std::make_unique<LinkRouting>();
        setLinkRouting (ownRouting.get());
    }

    routing->changed();
}
