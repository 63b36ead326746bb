#include "JackPorts.h"

#include <algorithm>

namespace JackPorts
{
juce::StringArray find (const JackLibrary& jack, jack_client_t* client, unsigned long flags)
{
    juce::StringArray names;

    if (const auto** ports = jack.getPorts (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (auto** port = ports; *port != nullptr; ++port)
            names.add (juce::CharPointer_UTF8 (*port));

        jack.freeMemory (ports);
    }

    // PipeWire's JACK interface shows what a sound card plays as its "monitor_" outputs, beside
    // its capture ports under the same client: a card's input is what a meter wants first.
    std::stable_partition (names.begin(), names.end(), [] (const juce::String& name)
                           { return ! name.fromFirstOccurrenceOf (":", false, false).startsWith ("monitor_"); });
    return names;
}

juce::String clientOf (const juce::String& portName)
{
    return portName.upToFirstOccurrenceOf (":", false, false);
}

juce::StringArray ofClient (const juce::StringArray& portNames, const juce::String& clientName)
{
    juce::StringArray ports;

    for (const auto& name : portNames)
        if (clientOf (name) == clientName)
            ports.add (name);

    return ports;
}

juce::StringArray clients (const JackLibrary& jack, jack_client_t* client, unsigned long flags)
{
    juce::StringArray names;

    for (const auto& port : find (jack, client, flags | JackPortIsPhysical))
        names.addIfNotAlreadyThere (clientOf (port));

    for (const auto& port : find (jack, client, flags))
        names.addIfNotAlreadyThere (clientOf (port));

    return names;
}
} // namespace JackPorts
