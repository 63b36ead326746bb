#pragma once

#include "JackLibrary.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

/** The "JACK" device type of the Standalone, in place of the framework's: its devices are the
    clients of the running server (jackd, or PipeWire's JACK interface) whose audio ports
    Grundvik can connect to when it starts, sound cards first, plus JackAudioDevice's "no
    automatic connection" for patching by hand. That last one is there whenever a server
    answers, so a server with no ports at all (a fresh PipeWire with no sound card, a jackd
    whose clients come later) is still used; the framework's type, which lists only clients
    that have ports, had no device there and left the app on ALSA.

    It looks for a server through each JACK library it is given in turn and uses the first that
    finds one: the system's libjack (jackd, or PipeWire where that library is PipeWire's), then
    PipeWire's own. With no server, or no JACK library, it has no devices. Looking never starts
    a server.
*/
class JackDeviceType final : public juce::AudioIODeviceType
{
public:
    /** Gives a JACK library to look for a server through, or nullptr where there is none; it
        is called when the type looks, and what it gives must outlive the type and its devices. */
    using LibraryLoader = const JackLibrary* (*) ();

    /** The type's name, which its devices carry too. */
    static constexpr const char* typeName = "JACK";

    /** Looks for a server through the libraries in turn; the devices it makes register the
        given numbers of input and output ports. */
    JackDeviceType (std::vector<LibraryLoader> librariesToTry, int numInputPorts, int numOutputPorts);

    /** Asks the server, through a short-lived client, which clients have audio ports. */
    void scanForDevices() override;
    /** Clients with audio outputs (for input) or inputs (for output), then the entry for no
        automatic connection; empty without a server. */
    juce::StringArray getDeviceNames (bool wantInputNames = false) const override;
    /** The first: a sound card's client where there is one. */
    int getDefaultDeviceIndex (bool forInput) const override;
    /** Where the device's chosen client is in the lists. */
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    /** Inputs and outputs are chosen separately. */
    bool hasSeparateInputsAndOutputs() const override;
    /** A JackAudioDevice connecting to the named clients, or nullptr for names not listed. */
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

private:
    const std::vector<LibraryLoader> libraries;
    const JackLibrary* jack = nullptr; // the library that found the server
    const int numInputs, numOutputs;
    juce::StringArray inputNames, outputNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDeviceType)
};
