/*
 * Lists the clients of a running JACK server as audio devices and creates a JackAudioDevice for a
 * chosen pair. scanForDevices() has to run first: it picks the library that reaches a server and
 * fills the two name lists from which the other methods answer.
 */
#include "JackDeviceType.h"

#include "JackAudioDevice.h"
#include "JackPorts.h"

JackDeviceType::JackDeviceType (std::vector<LibraryLoader> librariesToTry, int numInputPorts, int numOutputPorts)
    : juce::AudioIODeviceType (typeName)
    , libraries (std::move (librariesToTry))
    , numInputs (numInputPorts)
    , numOutputs (numOutputPorts)
{
}

void JackDeviceType::scanForDevices()
{
    // Cleared first, so a scan that finds no server leaves empty lists and createDevice() returns
    // nullptr.
    inputNames.clear();
    outputNames.clear();
    jack = nullptr;
    jack_client_t* probe = nullptr;

    for (auto load : libraries)
    {
        if (auto* library = load != nullptr ? load() : nullptr)
        {
            jack_status_t status {};
            probe = library->clientOpen ("Grundvik-sonda", JackNoStartServer, &status);

            if (probe != nullptr)
            {
                jack = library;
                break;
            }
        }
    }

    if (probe == nullptr)
        return;

    // Inputs are fed by clients' outputs, and the other way round.
    inputNames = JackPorts::clients (*jack, probe, JackPortIsOutput);
    outputNames = JackPorts::clients (*jack, probe, JackPortIsInput);
    // The probe is closed through the library that opened it, once both lists are read.
    jack->clientClose (probe);

    // Another Grundvik's ports are no device to open by default.
    inputNames.removeString (JackAudioDevice::clientName);
    outputNames.removeString (JackAudioDevice::clientName);

    // Added last, so the default index 0 is a real client whenever one is listed and this entry
    // otherwise.
    inputNames.add (JackAudioDevice::getNoAutomaticConnectionName());
    outputNames.add (JackAudioDevice::getNoAutomaticConnectionName());
}

juce::StringArray JackDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? inputNames : outputNames;
}

int JackDeviceType::getDefaultDeviceIndex (bool) const
{
    return 0;
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* jackDevice = dynamic_cast<JackAudioDevice*> (device))
        return asInput ? inputNames.indexOf (jackDevice->getInputDeviceName())
                       : outputNames.indexOf (jackDevice->getOutputDeviceName());

    return -1;
}

bool JackDeviceType::hasSeparateInputsAndOutputs() const
{
    return true;
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    // One listed name is enough, so a device may have an input client and no output client, or the
    // reverse.
    if (jack == nullptr || ! (inputNames.contains (inputDeviceName) || outputNames.contains (outputDeviceName)))
        return nullptr;

    return new JackAudioDevice (*jack, inputDeviceName, outputDeviceName, numInputs, numOutputs);
}
