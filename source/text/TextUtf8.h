#pragma once

#include <juce_core/juce_core.h>

/** A juce::String from a UTF-8 literal. The panel's, the app's and the analyser's texts are
    Spanish, and the plain const char* constructor would take their accented letters for
    Latin-1 bytes. */
inline juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
