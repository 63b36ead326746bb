/*
 * Registers a do-nothing function as ALSA's process-wide error handler and never restores the old
 * one, so the silence outlasts the object.
 */
#include "QuietAlsaLibrary.h"

#include <juce_audio_devices/juce_audio_devices.h>

#if (JUCE_LINUX || JUCE_BSD) && JUCE_ALSA
    #include <alsa/asoundlib.h>

namespace
{
void ignoreAlsaMessage (const char*, int, const char*, int, const char*, ...) {}
} // namespace
#endif

QuietAlsaLibrary::QuietAlsaLibrary() noexcept
{
#if (JUCE_LINUX || JUCE_BSD) && JUCE_ALSA
    snd_lib_error_set_handler (ignoreAlsaMessage);
#endif
}
