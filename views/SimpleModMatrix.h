#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/DecentFontSizeLAF.h"
#include "views/SimpleModComponent.h"

#include <functional>
#include <memory>
#include <vector>

class Parameters;
class ViewGlob;

// Every modulation link of the model, one row each in list order, rebuilt whole whenever the
// model reports a change of the list. One or two links take half the panel each; more share
// it evenly. Message thread only.
class SimpleModMatrix : public juce::Component
{
public:
    SimpleModMatrix (Parameters& parameters, ViewGlob& viewGlob);
    ~SimpleModMatrix() override;

    void updateComponents();
    void resized() override;

    const std::vector<std::unique_ptr<SimpleModComponent>>& getRows() const noexcept { return rows; }

private:
    DecentFontSizeLAF lookAndFeel;
    std::vector<std::unique_ptr<SimpleModComponent>> rows;
    std::function<void()> onModMatrixChange;
    Parameters& parameters;
    ViewGlob& viewGlob;

    JUCE_DECLARE_NON_COPYABLE (SimpleModMatrix)
};
