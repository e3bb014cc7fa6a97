/*
 * Both bodies are empty, so a call costs only building its message.
 */
#include "core/MyLogger.h"

void MyLogger::init()
{
}

void MyLogger::write (const juce::String&)
{
}
