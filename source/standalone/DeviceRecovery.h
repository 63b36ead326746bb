#pragma once

#include "SilentOutputCallback.h"
#include "StandaloneDeviceManager.h"

#include <functional>

/** Keeps the Standalone's audio going without the user: once a second, on the message thread,
    it looks at the audio device.

    - A device that stops delivering audio (no block of audio for three looks in a row after it
      had delivered some, or one that says it stopped playing) has lost its server: a JACK
      server or PipeWire that went away, or PipeWire behind ALSA's default device. It is
      closed, the owner is told (the panel then shows silence rather than the last reading),
      and every other look tries to open it again until its server is back
      (StandaloneDeviceManager::reopenDevice).
    - So has a device that delivers far more audio than its clock allows. ALSA's default device
      through PipeWire does that when PipeWire restarts under it: every read fails as an xrun,
      which the framework's ALSA thread recovers from at once and hands on as a block, in a loop
      that takes a whole core and more memory every second and never ends by itself. A JACK
      server in freewheel runs fast on purpose, so JACK devices are only watched for stopping.
    - With no device at all because none could be opened (no server at start), every other
      look tries the preferred devices again (StandaloneDeviceManager::retryPreferredDevices).
      A user who chose no device at all is left alone.

    Nothing here waits: a look that finds no server costs one failed connection attempt.
*/
class DeviceRecovery final : private juce::Timer
{
public:
    /** Looks after the manager's device, whose blocks the callback counts; the user's device
        choice is read from the settings under the key. All must outlive this object. */
    DeviceRecovery (StandaloneDeviceManager& deviceManager,
                    const SilentOutputCallback& audio,
                    const juce::PropertySet& settings,
                    juce::String deviceChoiceKey);

    /** Called after a device that stopped was closed. */
    std::function<void()> onAudioLost;

    /** Looks once a second from now on. */
    void start();

    /** One look, as the timer takes it at the given time (juce::Time's millisecond counter);
        tests take them themselves, on a clock of their own. */
    void check (double nowMilliseconds);

    /** Looks without a block before a device counts as stopped. */
    static constexpr int looksBeforeStopped = 3;
    /** Looks from one attempt to open a device to the next. */
    static constexpr int looksBetweenAttempts = 2;
    /** How many times faster than its clock a device may deliver audio between two looks
        (devices deliver in bursts, and a look may fall between them) before it counts as
        failing. */
    static constexpr double fastestPlausibleSpeed = 4.0;

private:
    void timerCallback() override { check (juce::Time::getMillisecondCounterHiRes()); }
    void watchDevice (juce::AudioIODevice& device, double nowMilliseconds);
    bool runsFasterThanItsClock (juce::AudioIODevice& device, juce::uint32 blocksSinceLastLook, double millisecondsSinceLastLook) const;
    void loseDevice (juce::AudioIODevice& device);
    void tryAgain();

    StandaloneDeviceManager& manager;
    const SilentOutputCallback& silentOutput;
    const juce::PropertySet& settings;
    const juce::String choiceKey;

    juce::AudioIODevice* watchedDevice = nullptr;
    juce::uint32 lastBlockCount = 0;
    double lastLookMilliseconds = 0.0;
    int quietLooks = 0;
    bool hasDelivered = false;
    int looksSinceAttempt = 0;

    bool waitingForLostDevice = false;
    juce::String lostDeviceType;
    juce::AudioDeviceManager::AudioDeviceSetup lostSetup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceRecovery)
};
