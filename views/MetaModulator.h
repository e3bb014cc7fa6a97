#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "views/ModulatorSourceTab.h"

#include <memory>
#include <vector>

class FormulaEditorWKnobs;
class ViewGlob;

// The modulator editors behind a column of source tabs: one editor shows at a time, picked by
// its tab (or by dragging a source over the tab). The editors belong to the caller and must
// outlive the panel; the panel only shows and places them. Message thread only.
class MetaModulator : public juce::Component
{
public:
    // At least one editor. Each tab takes the modulator id, name and view context of its editor.
    MetaModulator (std::vector<FormulaEditorWKnobs*> editors, ViewGlob& viewGlob);
    ~MetaModulator() override;

    void setShowTabs (bool show);
    void resized() override;

    static constexpr int tabWidth = 260;

    int getSelectedIndex() const noexcept { return selectedIndex; }
    const std::vector<FormulaEditorWKnobs*>& getEditors() const noexcept { return editors; }
    const std::vector<std::unique_ptr<ModulatorSourceTab>>& getTabs() const noexcept { return tabs; }

private:
    std::vector<FormulaEditorWKnobs*> editors;
    std::vector<std::unique_ptr<ModulatorSourceTab>> tabs;
    bool showTabs = true;
    int selectedIndex = 0;

    JUCE_DECLARE_NON_COPYABLE (MetaModulator)
};
