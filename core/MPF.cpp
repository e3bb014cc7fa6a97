#include "core/MPF.h"
#include "core/InterModulator.h"

#include <bit>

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

float MPF::getValueForText (const juce::String& text) const
{
    // Texts carry units ("120 Hz", "1/16", "-6.0 dB"), so the normalised value whose text
    // matches the typed one best is found by a search over the parameter's range.
    const auto typed = text.trim();
    if (typed.isEmpty())
        return clampUnit (get());

    constexpr int steps = 2000;
    for (int i = 0; i <= steps; ++i)
    {
        const float v = (float) i / steps;
        if (textForValue (v).trim().equalsIgnoreCase (typed))
            return v;
    }

    // No exact text: take the number the user typed in real units and find the nearest value.
    const auto number = typed.retainCharacters ("0123456789.-+eE");
    if (number.isEmpty() || ! number.containsAnyOf ("0123456789"))
        return clampUnit (get());

    const double target = number.getDoubleValue();
    float best = clampUnit (get());
    double bestDistance = std::numeric_limits<double>::max();

    for (int i = 0; i <= steps; ++i)
    {
        const float v = (float) i / steps;
        const double distance = std::abs ((double) scaleFunction (v) - target);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = v;
        }
    }

    return best;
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
