/*
 * Declares a popup creator whose own face is just a gear button, with the popup handling inherited
 * from its base class.
 */
#pragma once

#include "core/ScopedTimer.h"
#include "toolkit/MyDrawableButton.h"
#include "toolkit/MyPopupCreator.h"

#include <optional>

class ViewGlob;

// A gear button, centred at 120 x 120, that opens and closes its popup.
class SimplePopupCreator : public MyPopupCreator
{
private:
    // Declared first so that it is running before the button is built.
    std::optional<ScopedTimer> constructionTimer { std::in_place, "simplePopupCreator" };

public:
    explicit SimplePopupCreator (ViewGlob& viewGlob);
    ~SimplePopupCreator() override;

    // Left empty because the child button draws itself.
    void paint (juce::Graphics&) override {}
    void resized() override;

    static constexpr int gearSize = 120;

    MyDrawableButton gearButton;

private:
    ViewGlob& viewGlob;

    JUCE_DECLARE_NON_COPYABLE (SimplePopupCreator)
};
