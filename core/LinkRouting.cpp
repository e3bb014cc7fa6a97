#include "core/LinkRouting.h"
#include "core/InterModulator.h"
#include "core/MPF.h"
#include "core/ModulatorsState.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace
{
// Which sources give one value per voice while nothing they read changes, each judged once per
// table.
// A source is steady when it reads nothing of the moment and every parameter it reads belongs to
// this table and carries only links from steady sources. A parameter of another table may get
// links this table never hears of, and a source whose inputs lead back to itself (the model
// refuses such links) is found while still being judged: both count as not steady.
class SteadySources
{
public:
    explicit SteadySources (const std::vector<const MPF*>& parametersOfTheTable)
        : inTable (parametersOfTheTable.begin(), parametersOfTheTable.end()) {}

    bool of (const InterModulator& source)
    {
        const auto [found, isNew] = verdicts.try_emplace (&source, Verdict::beingJudged);
        if (! isNew)
            return found->second == Verdict::steady;

        bool steady = source.readsNothingOfTheMoment();
        for (const auto* input : source.getModulatedInputs())
            steady = steady && inTable.count (input) != 0 && ofParameter (*input);
        verdicts[&source] = steady ? Verdict::steady : Verdict::unsteady;
        return steady;
    }

    bool ofParameter (const MPF& parameter)
    {
        for (const auto* link : parameter.getInterLinks())
            if (link->source != nullptr && ! of (*link->source))
                return false;
        return true;
    }

private:
    enum class Verdict { beingJudged, steady, unsteady };
    std::unordered_map<const InterModulator*, Verdict> verdicts;
    std::unordered_set<const MPF*> inTable;
};
} // namespace

int LinkRouting::add (const MPF& parameter)
{
    parameters.push_back (&parameter);
    return (int) parameters.size() - 1;
}

void LinkRouting::changed()
{
    if (batchDepth > 0)
        pending = true;
    else
        publish();
}

LinkRouting::ScopedBatch::~ScopedBatch()
{
    if (--routing.batchDepth == 0 && routing.pending)
        routing.publish();
}

void LinkRouting::publish()
{
    pending = false;

    auto table = std::make_unique<Table>();
    table->rows.resize (parameters.size());
    SteadySources steady { parameters };

    for (size_t row = 0; row < parameters.size(); ++row)
    {
        const auto& links = parameters[row]->getInterLinks();
        auto& entries = table->rows[row].entries;
        entries.reserve (links.size());
        bool allSteady = true;
        for (const auto* link : links)
            if (link->source != nullptr)
            {
                entries.push_back ({ link->source, link->amount, link->isBipolar, link->linkType, steady.of (*link->source) });
                allSteady = allSteady && entries.back().steady;
            }
        table->rows[row].steady = allSteady && ! entries.empty();
    }

    table->serial = ++publications;
    published.publish (std::move (table));
    // What reads kept may come from the old links (for readers that pin no table).
    ModulatorsState::inputsChanged();
}
