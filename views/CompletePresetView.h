#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ScopedTimer.h"
#include "toolkit/MessageThreadHop.h"
#include "toolkit/MyDrawableButton.h"
#include "toolkit/MyLabel.h"
#include "toolkit/MyPopupCreator.h"
#include "toolkit/ThemeChangeListener.h"

#include <optional>

class GranularEffectAudioProcessor;
class TempPresetBrowserModel;
class ViewGlob;

// The preset bar: the current preset's name in title case, with "*" while it is modified, and
// the browser, previous, next and save buttons. Each button's action is a public onClick that
// starts as the catalogue default and may be replaced; a press on the name, or on the bar
// between the name and the browser button, does whatever the browser button does at that moment.
// The default browser action opens and closes the catalogue popup as every popup opener does.
class CompletePresetView : public MyPopupCreator, public ThemeChangeListener
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "complete preset view" };

public:
    // An icon drawn inside its bounds less a margin on every side.
    class PresetTopBarButton : public MyDrawableButton
    {
    public:
        using MyDrawableButton::MyDrawableButton;
        void paint (juce::Graphics& g) override;

        int margin = 0;
    };

    CompletePresetView (TempPresetBrowserModel& presets, GranularEffectAudioProcessor& processor, ViewGlob& viewGlob);
    ~CompletePresetView() override;

    void refreshName();

    const juce::String& getShownName() const noexcept { return nameLabel.getText(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void onThemeChange() override;

    PresetTopBarButton burgerButton;
    PresetTopBarButton leftButton;
    PresetTopBarButton rightButton;
    PresetTopBarButton saveButton;

private:
    TempPresetBrowserModel& presets;
    GranularEffectAudioProcessor& processor;
    ViewGlob& viewGlob;
    int loadCallbackId = -1;

public:
    MyLabel nameLabel;

private:
    MessageThreadHop messageThread { *this };

    void callBurger();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompletePresetView)
};
