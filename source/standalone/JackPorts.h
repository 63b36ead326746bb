#pragma once

#include "JackLibrary.h"

#include <juce_core/juce_core.h>

/** Questions about the audio ports a JACK server holds, asked through any client of it. MIDI
    and other non-audio ports are never counted: a MIDI bridge is not an audio device. */
namespace JackPorts
{
/** Full names ("client:port") of the server's audio ports that have all the given flags, in
    the server's order except that PipeWire's monitor ports (what a sound card plays, named
    "monitor_FL" and so on) come last. */
juce::StringArray find (const JackLibrary& jack, jack_client_t* client, unsigned long flags);

/** The client's part of a full port name: "system" for "system:capture_1". */
juce::String clientOf (const juce::String& portName);

/** The ports of one client among full port names, in their order. */
juce::StringArray ofClient (const juce::StringArray& portNames, const juce::String& clientName);

/** The clients that own audio ports with the given flags, each once: clients with physical
    ports (the sound card's) first, then the others in the server's order. */
juce::StringArray clients (const JackLibrary& jack, jack_client_t* client, unsigned long flags);
} // namespace JackPorts
