#include "tests/ui/harness/HarnessProtocol.h"

#include "tests/ui/harness/HarnessProbe.h"

#include <stdexcept>

namespace
{
juce::String oneLine (const juce::String& text)
{
    return text.replace ("\r", " ").replace ("\n", " ");
}

juce::String jsonOneLine (const juce::String& text)
{
    const auto parsed = juce::JSON::parse (text);
    if (parsed.isVoid() && text.trim().isNotEmpty())
        return oneLine (text);
    return juce::JSON::toString (parsed, true, 15);
}

juce::String formatValue (float v)
{
    return juce::String (v, 6);
}

// "NAME WORDS VALUE" -> name and value; the value is the last word.
std::pair<juce::String, juce::String> splitLastWord (const juce::String& arguments)
{
    const auto trimmed = arguments.trim();
    const int space = trimmed.lastIndexOfChar (' ');
    if (space < 0)
        throw std::invalid_argument ("expected NAME VALUE");
    return { trimmed.substring (0, space).trim(), trimmed.substring (space + 1) };
}
}

HarnessProtocol::HarnessProtocol (HarnessContext& c) : context (c)
{
    auto& processor = context.processor;

    addCommand ("ping", [] (const juce::String&) { return ok ("pong"); });

    addCommand ("get", [&processor] (const juce::String& name)
    {
        auto* parameter = findParameter (processor, name.trim());
        if (parameter == nullptr)
            throw std::invalid_argument ("no parameter \"" + name.trim().toStdString() + "\"");
        return ok (formatValue (parameter->getValue()));
    });

    addCommand ("set", [&processor] (const juce::String& arguments)
    {
        const auto [name, valueText] = splitLastWord (arguments);
        auto* parameter = findParameter (processor, name);
        if (parameter == nullptr)
            throw std::invalid_argument ("no parameter \"" + name.toStdString() + "\"");
        const auto value = valueText.getFloatValue();
        if (! valueText.containsOnly ("0123456789.-+eE") || ! std::isfinite (value) || value < 0.0f || value > 1.0f)
            throw std::invalid_argument ("value must be a number from 0 to 1");
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (value);
        parameter->endChangeGesture();
        return ok (formatValue (parameter->getValue()));
    });

    addCommand ("state", [&processor] (const juce::String&)
    {
        return ok (jsonOneLine (processor.getPresetStateAsString()));
    });

    addCommand ("links", [&processor] (const juce::String&)
    {
        juce::Array<juce::var> list;
        for (auto* link : processor.parameters.getInterLinks())
        {
            auto state = link->getState();
            if (auto* object = state.getDynamicObject())
                object->setProperty ("id", link->id);
            list.add (state);
        }
        return ok (juce::JSON::toString (juce::var (list), true, 15));
    });

    addCommand ("theme", [this] (const juce::String& arguments)
    {
        const auto wanted = arguments.trim();
        if (wanted == "light" || wanted == "dark")
            context.viewGlob.setCurrentTheme (wanted == "light" ? MyAssets::Theme::Light : MyAssets::Theme::Dark);
        else if (wanted.isNotEmpty())
            throw std::invalid_argument ("theme is dark or light");
        return ok (context.isLightTheme() ? "light" : "dark");
    });

    addCommand ("undo", [&processor] (const juce::String&)
    {
        processor.undoManager.undo();
        return ok();
    });
    addCommand ("redo", [&processor] (const juce::String&)
    {
        processor.undoManager.redo();
        return ok();
    });

    addCommand ("probe", [this] (const juce::String& arguments)
    {
        auto* probe = dynamic_cast<HarnessProbe*> (shownComponent);
        if (probe == nullptr)
            throw std::invalid_argument ("the shown component answers no probes");
        const auto trimmed = arguments.trim();
        const auto key = trimmed.upToFirstOccurrenceOf (" ", false, false);
        const auto rest = trimmed.fromFirstOccurrenceOf (" ", false, false).trim();
        const auto answer = probe->probe (key, rest);
        if (! answer.has_value())
            throw std::invalid_argument ("unknown probe \"" + key.toStdString() + "\"");
        return ok (oneLine (*answer));
    });
}

void HarnessProtocol::addCommand (const juce::String& name, Handler handler)
{
    commands[name] = std::move (handler);
}

juce::String HarnessProtocol::handle (const juce::String& line)
{
    const auto trimmed = line.trim();
    const auto name = trimmed.upToFirstOccurrenceOf (" ", false, false);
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

juce::AudioProcessorParameter* HarnessProtocol::findParameter (GranularEffectAudioProcessor& processor, const juce::String& name)
{
    if (name.isEmpty())
        return nullptr;

    if (auto* mpf = processor.parameters.getMPFByName (name))
        return mpf;

    auto matches = [&name] (juce::AudioProcessorParameter* p)
    {
        if (p->getName (1024) == name)
            return true;
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            return withId->paramID == name;
        return false;
    };

    for (auto* p : processor.getParameters())
        if (matches (p))
            return p;
    for (auto* p : processor.dummyProcessor.getParameters())
        if (matches (p))
            return p;
    return nullptr;
}

juce::String HarnessProtocol::ok (const juce::String& payload)
{
    return payload.isEmpty() ? juce::String ("ok") : "ok " + payload;
}
