/*
 * Keeps one row for each link in Parameters by discarding all rows and building them anew from
 * copies whenever the change callback runs. A removal goes from the row's button through the
 * message queue to Parameters, and the rows themselves are replaced only in updateComponents.
 */
#include "views/SimpleModMatrix.h"

#include "core/Parameters.h"

SimpleModMatrix::SimpleModMatrix (Parameters& model, ViewGlob& context)
    : lookAndFeel (context),
      parameters (model),
      viewGlob (context)
{
    onModMatrixChange = [this] { updateComponents(); };
    // Registers the member's address, so the destructor must pass the same one; the call below
    // fills the rows without waiting for a change.
    parameters.addModMatrixChangeCallback (&onModMatrixChange);
    updateComponents();
}

SimpleModMatrix::~SimpleModMatrix()
{
    // Unregisters first so that no change can rebuild rows while they are being destroyed.
    parameters.removeModMatrixChangeCallback (&onModMatrixChange);
    while (! rows.empty())
        rows.pop_back();
}

void SimpleModMatrix::updateComponents()
{
    while (! rows.empty())
        rows.pop_back();

    for (const auto& link : parameters.getInterLinkCopies())
    {
        auto row = std::make_unique<SimpleModComponent> (link, parameters, viewGlob, lookAndFeel);
        addAndMakeVisible (*row);
        // The click that asks for the removal is still being handled by the row the removal
        // destroys: remove once it has returned, and only while the panel is there.
        row->removeButton.onClick = [safeThis = juce::Component::SafePointer<SimpleModMatrix> (this), id = link.id]
        {
            juce::MessageManager::callAsync ([safeThis, id]
            {
                if (safeThis != nullptr)
                    safeThis->parameters.removeModulation (id);
            });
        };
        rows.push_back (std::move (row));
    }

    // Called directly because the new rows have no bounds yet and the panel's own size has not
    // changed.
    resized();
}

void SimpleModMatrix::resized()
{
    const int n = (int) rows.size();
    if (n == 0)
        return;

    // One or two rows get half the height each; at 400, a single row gets 200 and four rows get
    // 100 each.
    const int rowHeight = n >= 3 ? getHeight() / n : getHeight() / 2;
    auto area = getLocalBounds();
    for (auto& row : rows)
        row->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), rowHeight)));
}
