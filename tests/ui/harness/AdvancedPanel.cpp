/*
 * Fills the panel with the modulation view and answers text probes about it. Nothing is cached:
 * each answer is read from the live components when asked, so it reflects the rows and tab of that
 * moment. The probes about a single row take its number from the start of their arguments through
 * a shared lookup.
 */
#include "tests/ui/harness/AdvancedPanel.h"

AdvancedPanel::AdvancedPanel (HarnessContext& context)
    : view (context.processor)
{
    addAndMakeVisible (view);
    view.modeChanged();
}

void AdvancedPanel::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void AdvancedPanel::resized()
{
    view.setBounds (getLocalBounds());
}

const SimpleModComponent* AdvancedPanel::rowAt (const juce::String& arguments) const
{
    const auto& rows = view.modMatrix.getRows();
    // Reads the text before the first space, or all of it if there is none, so "2" and "2 amount"
    // both mean row 2. Text that is not a number reads as 0 and selects the first row.
    const int index = arguments.upToFirstOccurrenceOf (" ", false, false).getIntValue();
    // The row stays owned by the matrix, so the pointer is meant for immediate use and not for
    // keeping across a change of rows.
    return index >= 0 && index < (int) rows.size() ? rows[(size_t) index].get() : nullptr;
}

std::optional<juce::String> AdvancedPanel::probe (const juce::String& key, const juce::String& arguments)
{
    if (key == "tab")
        return view.metaModulator->getTabs()[(size_t) view.metaModulator->getSelectedIndex()]->name;

    if (key == "rows")
        return juce::String ((int) view.modMatrix.getRows().size());

    if (key == "row")
    {
        const auto* row = rowAt (arguments);
        if (row == nullptr)
            return juce::String ("none");
        // The amount has three decimals and a toggle that is off prints "-", so a row ends in, for
        // example, "|0.500|x.1|-".
        return row->sourceLabel.getText() + "|" + row->targetLabel.getText() + "|" + row->combineBox.getText() + "|"
               + juce::String (row->amountSlider.getValue(), 3) + "|" + (row->fineToggle.getToggleState() ? "x.1" : "-")
               + "|" + (row->bipolarToggle.getToggleState() ? "bi" : "-");
    }

    if (key == "control")
    {
        const auto* row = rowAt (arguments);
        const auto name = arguments.fromFirstOccurrenceOf (" ", false, false).trim();
        const juce::Component* controls[] = { &row->sourceLabel, &row->targetLabel, &row->combineBox, &row->amountSlider,
                                              &row->fineToggle, &row->bipolarToggle, &row->removeButton };
        // Paired by index with the controls above; a new control needs an entry at the same
        // position in both arrays.
        const char* names[] = { "source", "target", "combine", "amount", "fine", "bi", "remove" };
        for (size_t i = 0; row != nullptr && i < std::size (names); ++i)
        {
            if (name == names[i])
            {
                // Converted from the control's own space to this panel's, so a scale applied to
                // the panel itself does not alter the answer.
                const auto centre = getLocalPoint (controls[i], controls[i]->getLocalBounds().getCentre());
                return juce::String (centre.x) + " " + juce::String (centre.y);
            }
        }
        return juce::String ("none");
    }

    return std::nullopt;
}
