/*
 * Decides which audio device types are offered and in what order, and opens devices at start and
 * again later. The framework calls createAudioDeviceTypes when it needs the list, and
 * putRunningJackFirst then sets the order that default picking follows. openPreferredDevices
 * stores the channel counts that retryPreferredDevices and reopenDevice use, so it has to run
 * before them. Both of those rescan before they look at device names, because the names come from
 * the last scan.
 */
#include "StandaloneDeviceManager.h"

#include "JackDeviceType.h"

namespace
{
// Needs an earlier scanForDevices on the type; a device in one direction is enough.
bool hasDevices (juce::AudioIODeviceType& type)
{
    return ! type.getDeviceNames (true).isEmpty() || ! type.getDeviceNames (false).isEmpty();
}

// An empty name asks for no device in that direction and counts as listed: input "system" with an
// empty output needs only "system" among the inputs.
bool listsDevicesOf (juce::AudioIODeviceType& type, const juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    return (setup.inputDeviceName.isEmpty() || type.getDeviceNames (true).contains (setup.inputDeviceName))
           && (setup.outputDeviceName.isEmpty() || type.getDeviceNames (false).contains (setup.outputDeviceName));
}
} // namespace

StandaloneDeviceManager::StandaloneDeviceManager (DeviceTypeFactory deviceTypeFactory)
    : factory (std::move (deviceTypeFactory))
{
}

void StandaloneDeviceManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    if (factory != nullptr)
    {
        factory (types);
    }
    else
    {
        juce::AudioDeviceManager::createAudioDeviceTypes (types);

        // Runs backwards because remove shifts the later entries down.
        for (int index = types.size(); --index >= 0;)
            if (types.getUnchecked (index)->getTypeName() == JackDeviceType::typeName)
                types.remove (index);

        // PipeWire's own JACK library after the system's, for a PipeWire desk whose libjack
        // is JACK's: not where a JACK server is named, which PipeWire's library would ignore.
        std::vector<JackDeviceType::LibraryLoader> libraries { JackLibrary::getSystemLibrary };

        if (juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", {}).isEmpty())
            libraries.push_back (JackLibrary::getPipeWireLibrary);

        // The array owns the new type, which stands last until the call below moves it.
        types.add (new JackDeviceType (std::move (libraries), jackInputPorts, jackOutputPorts));
    }

    putRunningJackFirst (types);
}

void StandaloneDeviceManager::putRunningJackFirst (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    for (int index = 0; index < types.size(); ++index)
    {
        auto* type = types.getUnchecked (index);

        if (type->getTypeName() != JackDeviceType::typeName)
            continue;

        // The JACK type lists the server's clients as its devices, so it has none without a
        // server; looking does not start one.
        type->scanForDevices();

        // With a server, ALSA, JACK becomes JACK, ALSA.
        if (hasDevices (*type))
            types.move (index, 0);

        return;
    }
}

juce::String StandaloneDeviceManager::openPreferredDevices (int numInputChannels, int numOutputChannels, const juce::XmlElement* savedChoice)
{
    inputChannelsNeeded = numInputChannels;
    outputChannelsNeeded = numOutputChannels;
    return initialise (numInputChannels, numOutputChannels, savedChoice, true);
}

bool StandaloneDeviceManager::retryPreferredDevices (const juce::XmlElement* savedChoice)
{
    for (auto* type : getAvailableDeviceTypes())
        type->scanForDevices();

    // JACK is preferred as at start, unless the user chose otherwise.
    if (savedChoice == nullptr)
        if (auto* jack = findTypeNamed (JackDeviceType::typeName); jack != nullptr && hasDevices (*jack))
            setCurrentAudioDeviceType (JackDeviceType::typeName, false);

    // There is still no device if JACK was not found, was already the current type or failed to
    // open; the preferred choice is then tried with fallback allowed.
    if (getCurrentAudioDevice() == nullptr)
        initialise (inputChannelsNeeded, outputChannelsNeeded, savedChoice, true);

    return getCurrentAudioDevice() != nullptr;
}

bool StandaloneDeviceManager::reopenDevice (const juce::String& typeName, const AudioDeviceSetup& setup)
{
    auto* type = findTypeNamed (typeName);

    // If another type has become current since the device stopped, reopening would override that
    // switch.
    if (type == nullptr || getCurrentDeviceTypeObject() != type)
        return false;

    type->scanForDevices();

    if (! hasDevices (*type))
        return false;

    // Passing false keeps the reopened setup from counting as a choice the user made.
    if (listsDevicesOf (*type, setup))
        setAudioDeviceSetup (setup, false);
    else
        initialise (inputChannelsNeeded, outputChannelsNeeded, nullptr, false);

    return getCurrentAudioDevice() != nullptr;
}

juce::AudioIODeviceType* StandaloneDeviceManager::findTypeNamed (const juce::String& typeName)
{
    for (auto* type : getAvailableDeviceTypes())
        if (type->getTypeName() == typeName)
            return type;

    return nullptr;
}
