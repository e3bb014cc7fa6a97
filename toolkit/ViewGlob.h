#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ModeUtils.h"
#include "core/ScopedTimer.h"
#include "toolkit/ModUX.h"
#include "toolkit/ModeChangeListener.h"
#include "toolkit/MyAssets.h"
#include "toolkit/RegistrationList.h"
#include "toolkit/ThemeChangeListener.h"

#include <optional>

class Parameters;

// The context of one view, handed by reference to every widget, popup and overlay the view
// builds: the 60 Hz repaint of animated components, the current profile and theme with their
// listeners, the modulation drag-and-drop coordinator, the asset catalogue and the interface
// font.
//
// The lists hold pointers the context does not own, in registration order, duplicates
// allowed; a remove erases every occurrence, so nothing is repainted or told after it left.
// Every registrant unregisters in its destructor: a view declares its context before all of
// its widgets. Message thread only.
class ViewGlob : private juce::Timer
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "viewGlob" };
    RegistrationList<juce::Component> themeChangeRepaintingComponents;
    RegistrationList<ThemeChangeListener> themeChangeListeners;
    RegistrationList<juce::Component> repaintingComponents;

public:
    ModUX modUX;
    // Read directly by widgets; set through setCurrentMode.
    Mode currentMode = FLANGE_WARP;

private:
    RegistrationList<ModeChangeListener> modeChangeListeners;

public:
    // Answers in currentTheme, whatever it is at the moment of the call.
    MyAssets assets { currentTheme };
    // Read directly by widgets; set through setCurrentTheme.
    MyAssets::Theme currentTheme = MyAssets::Theme::Dark;

    enum class FontStyle : int
    {
        Semibold = 0,
        Medium = 1
    };

    explicit ViewGlob (Parameters& parameters);
    ~ViewGlob() override;

    // Repainted on every tick of the 60 Hz timer, and nothing else is.
    void addRepaintingComponent (juce::Component* component);
    void removeRepaintingComponent (juce::Component* component);

    void addThemeChangeRepaintingComponent (juce::Component* component);
    void removeThemeChangeRepaintingComponent (juce::Component* component);

    void addThemeChangeListener (ThemeChangeListener* listener);
    void removeThemeChangeListener (ThemeChangeListener* listener);

    void addModeChangeListener (ModeChangeListener* listener);
    void removeModeChangeListener (ModeChangeListener* listener);

    // Stores the mode and tells every mode listener, also when the mode did not change.
    void setCurrentMode (Mode mode);
    // Stores the theme, repaints the theme's repaint list, then tells the theme listeners; also
    // when the theme did not change.
    void setCurrentTheme (MyAssets::Theme theme);

    // The interface font at a design height: Inter Medium at `height` for FontStyle::Medium,
    // Inter SemiBold at 1.05 x `height` for every other style. The faces are made once per
    // process and shared by every view. A height that is not a number gives the smallest font.
    static juce::Font getFont (float height, FontStyle style);

    // A typeface made from font file data, or null when the data is not a font the platform's
    // loader can take: the loader dereferences a null face on data it cannot parse.
    static juce::Typeface::Ptr loadTypeface (const void* data, size_t numBytes);

    // getFont's rule over a given face. Without a face: the platform's default font at the same
    // height, bold for Semibold and plain for Medium.
    static juce::Font fontFromTypeface (const juce::Typeface::Ptr& face, float height, FontStyle style);

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (ViewGlob)
};
