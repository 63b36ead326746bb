#include "PlatformAccessibilityBridge.h"

#if JUCE_LINUX || JUCE_BSD
    #include "linux/AtspiBridge.h"
#endif

std::unique_ptr<PlatformAccessibilityBridge> PlatformAccessibilityBridge::create ([[maybe_unused]] const juce::String& applicationName)
{
#if JUCE_LINUX || JUCE_BSD
    // The switch GTK and Qt honour, so that one setting silences every toolkit's bridge.
    if (juce::SystemStats::getEnvironmentVariable ("NO_AT_BRIDGE", {}) == "1")
        return nullptr;

    return AtspiBridge::create (applicationName, AtspiBridge::BusAddresses::fromEnvironment());
#else
    return nullptr;
#endif
}
