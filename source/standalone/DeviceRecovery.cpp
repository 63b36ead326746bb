#include "DeviceRecovery.h"

#include "JackDeviceType.h"

DeviceRecovery::DeviceRecovery (StandaloneDeviceManager& deviceManager,
                                const SilentOutputCallback& audio,
                                const juce::PropertySet& settingsToRead,
                                juce::String deviceChoiceKey)
    : manager (deviceManager)
    , silentOutput (audio)
    , settings (settingsToRead)
    , choiceKey (std::move (deviceChoiceKey))
{
}

void DeviceRecovery::start()
{
    startTimer (1000);
}

void DeviceRecovery::check (double nowMilliseconds)
{
    if (auto* device = manager.getCurrentAudioDevice())
    {
        watchDevice (*device, nowMilliseconds);
        return;
    }

    watchedDevice = nullptr;

    if (++looksSinceAttempt >= looksBetweenAttempts)
    {
        looksSinceAttempt = 0;
        tryAgain();
    }
}

void DeviceRecovery::watchDevice (juce::AudioIODevice& device, double nowMilliseconds)
{
    const auto blocks = silentOutput.getBlockCount();
    const auto millisecondsSinceLastLook = nowMilliseconds - lastLookMilliseconds;
    lastLookMilliseconds = nowMilliseconds;

    // A device opened since the last look (by the user, or by this) is given its time.
    if (&device != watchedDevice)
    {
        watchedDevice = &device;
        lastBlockCount = blocks;
        quietLooks = 0;
        hasDelivered = false;
        waitingForLostDevice = false;
        return;
    }

    // Opened without any channel: it runs nothing, so there is nothing to watch.
    if (! device.isOpen())
        return;

    const auto playing = device.isPlaying();

    if (playing && blocks != lastBlockCount)
    {
        const auto delivered = blocks - lastBlockCount; // unsigned: right across the wrap
        lastBlockCount = blocks;
        quietLooks = 0;
        hasDelivered = true;

        if (runsFasterThanItsClock (device, delivered, millisecondsSinceLastLook))
            loseDevice (device);

        return;
    }

    // A device that has not delivered yet is waiting, not lost: ALSA's default device through
    // PipeWire is a stream that runs once a session manager or the user links it. Closing it
    // would not help either: the framework's ALSA thread is blocked reading it, and is killed.
    if (playing && (! hasDelivered || ++quietLooks < looksBeforeStopped))
        return;

    loseDevice (device);
}

bool DeviceRecovery::runsFasterThanItsClock (juce::AudioIODevice& device,
                                             juce::uint32 blocksSinceLastLook,
                                             double millisecondsSinceLastLook) const
{
    // Looks taken in quick succession (the user reopening a device, tests) say nothing.
    constexpr double shortestLookMilliseconds = 250.0;

    if (device.getTypeName() == JackDeviceType::typeName || millisecondsSinceLastLook < shortestLookMilliseconds)
        return false;

    const auto sampleRate = device.getCurrentSampleRate();
    const auto blockSize = device.getCurrentBufferSizeSamples();

    if (sampleRate <= 0.0 || blockSize <= 0)
        return false;

    // Two blocks of slack for a look that falls between a device's bursts.
    const auto samplesDelivered = (double) blocksSinceLastLook * blockSize;
    const auto samplesPlausible = fastestPlausibleSpeed * sampleRate * millisecondsSinceLastLook / 1000.0 + 2.0 * blockSize;
    return samplesDelivered > samplesPlausible;
}

void DeviceRecovery::loseDevice (juce::AudioIODevice& device)
{
    lostDeviceType = device.getTypeName();
    lostSetup = manager.getAudioDeviceSetup();
    waitingForLostDevice = true;
    watchedDevice = nullptr;
    looksSinceAttempt = 0;

    manager.closeAudioDevice();

    if (onAudioLost != nullptr)
        onAudioLost();
}

void DeviceRecovery::tryAgain()
{
    if (waitingForLostDevice)
    {
        // The user may have chosen another type meanwhile; then the lost device is forgotten.
        if (manager.getCurrentDeviceTypeObject() == nullptr
            || manager.getCurrentDeviceTypeObject()->getTypeName() != lostDeviceType)
        {
            waitingForLostDevice = false;
            return;
        }

        manager.reopenDevice (lostDeviceType, lostSetup);
        return;
    }

    const auto savedChoice = settings.getXmlValue (choiceKey);
    const auto choseNoDevice = savedChoice != nullptr
                               && savedChoice->getStringAttribute ("audioInputDeviceName").isEmpty()
                               && savedChoice->getStringAttribute ("audioOutputDeviceName").isEmpty()
                               && savedChoice->getStringAttribute ("audioDeviceName").isEmpty();

    if (! choseNoDevice)
        manager.retryPreferredDevices (savedChoice.get());
}
