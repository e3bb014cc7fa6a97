/*
 * Shows a column of settings rows and connects four switches to the stored state, the view, the
 * processor and the theme. The constructor only builds and shows the rows; until init has run, the
 * switches do not reflect the stored settings and flipping them has no effect. After init, a flip
 * goes through the installed handler to the setting, the save and the matching apply method. The
 * state, view, processor and ViewGlob are held by reference and must outlive the popup.
 */
#include "views/SettingsPopup.h"

#include "core/PluginProcessor.h"
#include "toolkit/ProductVersion.h"
#include "toolkit/ViewGlob.h"
#include "toolkit/WebLink.h"
#include "views/BasicView.h"

// The order in rows, not the order of the members, decides the order on screen.
SettingsPopup::SettingsPopup (ViewGlob& glob, PersistentState& state, BasicView& basicView, GranularEffectAudioProcessor& p)
    : tooltipsRow (glob, "TOOLTIPS"),
      visualizerRow (glob, "VISUALIZER"),
      safetyLimiterRow (glob, "SAFETY LIMITER"),
      lightThemeRow (glob, "LIGHT THEME"),
      versionRow (glob, "VERSION #", ProductVersion::text()),
      manualRow (glob, "GO TO MANUAL", {}),
      rows { &tooltipsRow, &lightThemeRow, &visualizerRow, &safetyLimiterRow, &versionRow, &manualRow },
      viewGlob (glob),
      settings (state),
      view (basicView),
      processor (p)
{
    for (auto* row : rows)
        addAndMakeVisible (row);

    constructionTimer.reset();
}

int SettingsPopup::getDesiredHeight() const
{
    // Six rows of 120 and a margin of 40 above and below give 800.
    return (int) rows.size() * rowHeight + 2 * margin;
}

void SettingsPopup::applyTooltips (bool on) { view.setShowTooltips (on); }
void SettingsPopup::applyVisualizer (bool on) { view.setShowWaveformVisualizers (on); }
void SettingsPopup::applySafetyLimiter (bool on) { processor.setUseSafetyLimiter (on); }
void SettingsPopup::applyLightTheme (bool on) { viewGlob.setCurrentTheme (on ? MyAssets::Theme::Light : MyAssets::Theme::Dark); }

void SettingsPopup::installHandler (NamedSettingsToggle& row, bool& setting, PersistentState::Field field, std::function<void (bool)> apply)
{
    auto& toggle = row.toggle;
    // Capturing toggle and setting by reference binds to the objects themselves, so the handler
    // stays valid after this method returns, as long as both objects live.
    toggle.onStateChange = [this, &toggle, &setting, field, apply]
    {
        const bool on = toggle.getToggleState();
        if (on == setting)
            return;

        // Assigned before the save, because save is given only the field and not the new value.
        setting = on;
        settings.save (field);
        apply (on);
    };
}

void SettingsPopup::init()
{
    struct Switch
    {
        NamedSettingsToggle& row;
        bool& setting;
        PersistentState::Field field;
        void (SettingsPopup::*apply) (bool);
    };

    const Switch switches[] = {
        { tooltipsRow, settings.showTooltips, PersistentState::Field::showTooltips, &SettingsPopup::applyTooltips },
        { visualizerRow, settings.showWaveformVisualizer, PersistentState::Field::showWaveformVisualizer, &SettingsPopup::applyVisualizer },
        { safetyLimiterRow, settings.safetyLimiter, PersistentState::Field::safetyLimiter, &SettingsPopup::applySafetyLimiter },
        { lightThemeRow, settings.lightTheme, PersistentState::Field::lightTheme, &SettingsPopup::applyLightTheme },
    };

    for (auto& s : switches)
    {
        // The switch is set silently and the setting is applied directly, so stored values take
        // effect at startup, off ones included, without being saved again. The handler is
        // installed last and first sees a switch that already matches its setting.
        s.row.toggle.setToggleState (s.setting, juce::dontSendNotification);
        (this->*s.apply) (s.setting);
        // Copies the method pointer because the switches table is gone once init returns.
        installHandler (s.row, s.setting, s.field, [this, apply = s.apply] (bool on) { (this->*apply) (on); });
    }

    manualRow.onClick = [] { WebLink::open (WebLink::manualPage); };
    manualRow.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SettingsPopup::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (31, 31, 31));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 16.0f);
}

void SettingsPopup::resized()
{
    auto area = getLocalBounds();
    area.removeFromTop (juce::jmin (margin, area.getHeight()));

    // Rows are cut to the height left: at 500, the first three get 120, the fourth gets 100 and
    // the last two get none.
    for (auto* row : rows)
        row->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), rowHeight)));
}
