/*
 * Looks up the first word of a line in a map of handlers and passes the rest to the one found. A
 * handler reports failure by throwing, and the dispatcher turns any std::exception into an "err"
 * reply. The parameter commands store a finder that "automate" shares, looked up when the command
 * runs. Handlers keep references to this table and to the audio thread, so both must outlive the
 * last command.
 */
#include "tests/ui/harness/HarnessCommandTable.h"

#include "tests/ui/harness/HarnessAudioThread.h"

#include <cmath>
#include <stdexcept>

namespace
{
juce::String formatValue (float v)
{
    return juce::String (v, 6);
}

// "NAME WORDS VALUE" -> name and value; the value is the last word.
std::pair<juce::String, juce::String> splitLastWord (const juce::String& arguments)
{
    // Trimming first keeps a trailing space from being taken as the separator, which would leave
    // the value empty: "Dry Wet 0.25 " gives "Dry Wet" and "0.25".
    const auto trimmed = arguments.trim();
    const int space = trimmed.lastIndexOfChar (' ');
    if (space < 0)
        throw std::invalid_argument ("expected NAME VALUE");
    return { trimmed.substring (0, space).trim(), trimmed.substring (space + 1) };
}
}

HarnessCommandTable::HarnessCommandTable()
{
    addCommand ("ping", [] (const juce::String&) { return ok ("pong"); });
}

void HarnessCommandTable::addCommand (const juce::String& name, Handler handler)
{
    // The last registration of a name wins, which lets the editor's "theme" replace the
    // protocol's.
    commands[name] = std::move (handler);
}

juce::String HarnessCommandTable::handle (const juce::String& line)
{
    const auto trimmed = line.trim();
    const auto name = trimmed.upToFirstOccurrenceOf (" ", false, false);
    // Empty when the line has no space. Extra spaces after the name stay in here, so handlers trim
    // before comparing.
    const auto arguments = trimmed.fromFirstOccurrenceOf (" ", false, false);

    const auto found = commands.find (name);
    if (found == commands.end())
        return "err unknown command \"" + oneLine (name) + "\"";

    try
    {
        return oneLine (found->second (arguments));
    }
    catch (const std::exception& e)
    {
        return "err " + oneLine (e.what());
    }
}

void HarnessCommandTable::addParameterCommands (ParameterFinder find)
{
    findParameter = std::move (find);

    addCommand ("get", [this] (const juce::String& name)
    {
        auto* parameter = findParameter (name.trim());
        if (parameter == nullptr)
            throw std::invalid_argument ("no parameter \"" + name.trim().toStdString() + "\"");
        return ok (formatValue (parameter->getValue()));
    });

    addCommand ("set", [this] (const juce::String& arguments)
    {
        const auto [name, valueText] = splitLastWord (arguments);
        auto* parameter = findParameter (name);
        if (parameter == nullptr)
            throw std::invalid_argument ("no parameter \"" + name.toStdString() + "\"");
        const auto value = valueText.getFloatValue();
        // getFloatValue reads a word such as "abc" as 0; the character check refuses it instead of
        // setting the parameter to 0.
        if (! valueText.containsOnly ("0123456789.-+eE") || ! std::isfinite (value) || value < 0.0f || value > 1.0f)
            throw std::invalid_argument ("value must be a number from 0 to 1");
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (value);
        parameter->endChangeGesture();
        // Reads the value back, so the reply shows what the parameter now holds, not what was
        // asked for.
        return ok (formatValue (parameter->getValue()));
    });
}

void HarnessCommandTable::addAudioThreadCommands (HarnessAudioThread& audio)
{
    addCommand ("blocks", [&audio] (const juce::String&) { return ok (juce::String (audio.getBlocksRendered())); });

    addCommand ("automate", [this, &audio] (const juce::String& arguments)
    {
        const auto trimmed = arguments.trim();
        if (trimmed == "off")
        {
            audio.automate (nullptr, 0);
            return ok ("off");
        }
        const auto name = trimmed.upToLastOccurrenceOf (" ", false, false).trim();
        const auto every = trimmed.fromLastOccurrenceOf (" ", false, false).getIntValue();
        // Without a finder the name resolves to null and is refused. "Dry Wet 8" means every 8
        // blocks; a last word that is no number reads as 0 and is refused too.
        auto* parameter = findParameter ? findParameter (name) : nullptr;
        if (parameter == nullptr || every <= 0)
            throw std::invalid_argument ("expected automate NAME BLOCKS (BLOCKS > 0) or automate off");
        audio.automate (parameter, every);
        return ok();
    });

    addCommand ("guard", [&audio] (const juce::String& arguments)
    {
        if (arguments.trim() == "reset")
        {
            audio.resetGuard();
            return ok();
        }
        // JUCE takes the parameter's listener lock once in every host change, whoever listens;
        // everything beyond it is ours.
        auto report = audio.getGuardReport();
        auto beyond = report.inAutomation;
        // One lock call per step is taken off: 10 steps with 12 lock calls leave 2.
        beyond[audioguard::mutexLockCall] -= (int) report.automationSteps;
        return ok ("steps " + juce::String (report.automationSteps) + " automation-beyond-listener-lock "
                   + juce::String (audioguard::describe (beyond)) + " process-block "
                   + juce::String (audioguard::describe (report.inProcessBlock)));
    });
}

juce::String HarnessCommandTable::ok (const juce::String& payload)
{
    // An empty payload gives a bare "ok" without a trailing space.
    return payload.isEmpty() ? juce::String ("ok") : "ok " + payload;
}

juce::String HarnessCommandTable::oneLine (const juce::String& text)
{
    return text.replace ("\r", " ").replace ("\n", " ");
}
