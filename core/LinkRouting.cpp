#include "core/LinkRouting.h"
#include "core/MPF.h"

#include <memory>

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

    for (size_t row = 0; row < parameters.size(); ++row)
    {
        const auto& links = parameters[row]->getInterLinks();
        auto& entries = table->rows[row];
        entries.reserve (links.size());
        for (const auto* link : links)
            if (link->source != nullptr)
                entries.push_back ({ link->source, link->amount, link->isBipolar, link->linkType });
    }

    published.publish (std::move (table));
}
