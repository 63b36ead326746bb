#include "StandaloneDeviceManager.h"

StandaloneDeviceManager::StandaloneDeviceManager (DeviceTypeFactory deviceTypeFactory)
    : factory (std::move (deviceTypeFactory))
{
}

void StandaloneDeviceManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    if (factory != nullptr)
        factory (types);
    else
        juce::AudioDeviceManager::createAudioDeviceTypes (types);

    putRunningJackFirst (types);
}

void StandaloneDeviceManager::putRunningJackFirst (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    for (int index = 0; index < types.size(); ++index)
    {
        auto* type = types.getUnchecked (index);

        if (type->getTypeName() != "JACK")
            continue;

        // The JACK type lists the server's clients as its devices, so it has none without a
        // server; looking does not start one.
        type->scanForDevices();

        if (! type->getDeviceNames (true).isEmpty() || ! type->getDeviceNames (false).isEmpty())
            types.move (index, 0);

        return;
    }
}
