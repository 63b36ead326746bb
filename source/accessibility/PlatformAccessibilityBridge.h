#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Makes the application's windows readable by the platform's screen readers where the
    framework does not: on Linux, through AT-SPI 2, the accessibility bus Orca reads. On macOS
    and Windows the framework speaks to VoiceOver, Narrator and NVDA itself, and there is no
    bridge.

    A bridge starts without waiting on anything: without a bus it stays silent, and it keeps
    trying where a bus may still come. It reads the windows' accessibility handlers as they
    stand, so it can be made before the windows and outlives none of them in any way that
    matters. Message thread only.
*/
class PlatformAccessibilityBridge
{
public:
    /** Stops the bridge; screen readers see the application go. */
    virtual ~PlatformAccessibilityBridge() = default;

    /** The bridge for this platform under the given application name, or nullptr where the
        framework needs none, or where it is switched off (NO_AT_BRIDGE=1, as for GTK). */
    static std::unique_ptr<PlatformAccessibilityBridge> create (const juce::String& applicationName);
};
