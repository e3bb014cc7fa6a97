/*
 * Fills the command table with what needs the real processor: its state, links, undo history and
 * parameters, plus the theme of the context and questions to the shown component. The constructor
 * registers handlers that refer to the processor and to this object, and they do their work only
 * when a line arrives. Structured answers go out as single-line JSON to fit the one-line reply.
 */
#include "tests/ui/harness/HarnessProtocol.h"

#include "tests/ui/harness/HarnessProbe.h"

#include <stdexcept>

namespace
{
juce::String jsonOneLine (const juce::String& text)
{
    const auto parsed = juce::JSON::parse (text);
    // A void result from text that isn't blank means it did not parse as JSON, so the text itself
    // is sent, flattened; without this check the reply would be "null".
    if (parsed.isVoid() && text.trim().isNotEmpty())
        return HarnessCommandTable::oneLine (text);
    return juce::JSON::toString (parsed, true, 15);
}
}

HarnessProtocol::HarnessProtocol (HarnessContext& c) : context (c)
{
    auto& processor = context.processor;

    addParameterCommands ([&processor] (const juce::String& name) { return findParameter (processor, name); });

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
            // The id is added only where the link's state is an object; any other state goes into
            // the list as it is.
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
        // The result is not looked at, so the reply is "ok" even when there was nothing to undo.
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
        // Cast on each call because the shown component is assigned after this constructor has
        // run.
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

juce::AudioProcessorParameter* HarnessProtocol::findParameter (GranularEffectAudioProcessor& processor, const juce::String& name)
{
    // Refused up front, so that an empty name cannot match a parameter whose own name or ID is
    // empty.
    if (name.isEmpty())
        return nullptr;

    if (auto* mpf = processor.parameters.getMPFByName (name))
        return mpf;

    auto matches = [&name] (juce::AudioProcessorParameter* p)
    {
        // The generous length limit keeps a long name from being cut short and then failing the
        // comparison.
        if (p->getName (1024) == name)
            return true;
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            return withId->paramID == name;
        return false;
    };

    // The first match wins: the processor's own parameters come before the dummy processor's when
    // both have the same name or ID.
    for (auto* p : processor.getParameters())
        if (matches (p))
            return p;
    for (auto* p : processor.dummyProcessor.getParameters())
        if (matches (p))
            return p;
    return nullptr;
}
