#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/ui/harness/HarnessContext.h"
#include "tests/ui/harness/HarnessProbe.h"
#include "views/AdvancedView.h"

// The modulation view on the running processor, shown as the editor would show it, over the
// editor's window colour. Probes: "tab" (the name of the tab whose editor is shown), "rows"
// (the number of link rows), "row N" (row N's source, destination, combination, slider value,
// x.1 and bi), "control N NAME" (the design point at the centre of a row's control: source,
// target, combine, amount, fine, bi, remove).
class AdvancedPanel : public juce::Component, public HarnessProbe
{
public:
    explicit AdvancedPanel (HarnessContext& context);

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::optional<juce::String> probe (const juce::String& key, const juce::String& arguments) override;

private:
    const SimpleModComponent* rowAt (const juce::String& arguments) const;

    AdvancedView view;
};
