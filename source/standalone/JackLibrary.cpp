/*
 * Opens a JACK client library at run time and turns it into a table of function pointers. Both
 * getters hand a list of file names to loadLibrary, which opens the first that loads, fills the
 * table through lookUp and silences the library's messages. The result is all or nothing: a caller
 * gets a complete table or nullptr. Each getter keeps its own static result, a failure included,
 * so a library installed while the app runs is found only after a restart.
 */
#include "JackLibrary.h"

#include <dlfcn.h>

#include <initializer_list>
#include <optional>

namespace
{
void ignoreMessage (const char*) {}

// Takes the pointer type from the field it fills, so the cast follows that field's declaration,
// which must match the library's real signature.
template <typename Function>
bool lookUp (void* handle, const char* name, Function& function)
{
    function = reinterpret_cast<Function> (dlsym (handle, name));
    return function != nullptr;
}

std::optional<JackLibrary> loadLibrary (std::initializer_list<const char*> fileNames)
{
    void* handle = nullptr;

    // Names are tried in order and the first that opens wins; the rest are skipped, even if the
    // opened library then turns out to lack a function.
    for (const auto* fileName : fileNames)
        if (handle == nullptr)
            handle = dlopen (fileName, RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
        return std::nullopt;

    JackLibrary library {};
    void (*setErrorFunction) (void (*) (const char*)) = nullptr;
    void (*setInfoFunction) (void (*) (const char*)) = nullptr;

    // The chain stops at the first missing symbol. The two message setters go into locals, since
    // only this function calls them.
    const bool complete = lookUp (handle, "jack_client_open", library.clientOpen)
                          && lookUp (handle, "jack_client_close", library.clientClose)
                          && lookUp (handle, "jack_get_client_name", library.getClientName)
                          && lookUp (handle, "jack_activate", library.activate)
                          && lookUp (handle, "jack_deactivate", library.deactivate)
                          && lookUp (handle, "jack_get_buffer_size", library.getBufferSize)
                          && lookUp (handle, "jack_get_sample_rate", library.getSampleRate)
                          && lookUp (handle, "jack_set_process_callback", library.setProcessCallback)
                          && lookUp (handle, "jack_set_buffer_size_callback", library.setBufferSizeCallback)
                          && lookUp (handle, "jack_set_sample_rate_callback", library.setSampleRateCallback)
                          && lookUp (handle, "jack_set_port_connect_callback", library.setPortConnectCallback)
                          && lookUp (handle, "jack_on_info_shutdown", library.onInfoShutdown)
                          && lookUp (handle, "jack_port_register", library.portRegister)
                          && lookUp (handle, "jack_port_get_buffer", library.portGetBuffer)
                          && lookUp (handle, "jack_port_name", library.portName)
                          && lookUp (handle, "jack_port_connected", library.portConnected)
                          && lookUp (handle, "jack_port_get_latency_range", library.portGetLatencyRange)
                          && lookUp (handle, "jack_get_ports", library.getPorts)
                          && lookUp (handle, "jack_connect", library.connect)
                          && lookUp (handle, "jack_free", library.freeMemory)
                          && lookUp (handle, "jack_set_error_function", setErrorFunction)
                          && lookUp (handle, "jack_set_info_function", setInfoFunction);

    if (! complete)
    {
        // The partly filled table is dropped along with the library, so no pointer into it
        // survives.
        dlclose (handle);
        return std::nullopt;
    }

    // JACK's library prints to stderr whenever it finds no server ("Cannot connect to server
    // socket", "jack server is not running"); the app probes for one at every start and while
    // it waits for one to come back, so those lines would be noise.
    setErrorFunction (ignoreMessage);
    setInfoFunction (ignoreMessage);
    // The handle is not kept, so the library is never closed and the table's pointers stay valid.
    return library;
}
} // namespace

const JackLibrary* JackLibrary::getSystemLibrary()
{
    static const auto library = loadLibrary ({ "libjack.so.0", "libjack.so" });
    // Points into the static, so every call returns the same address.
    return library.has_value() ? &*library : nullptr;
}

const JackLibrary* JackLibrary::getPipeWireLibrary()
{
    // Where pipewire-jack puts it, as pw-jack finds it: the loader expands $LIB to the
    // system's library folder (lib/x86_64-linux-gnu on Debian, lib64 on Fedora).
    static const auto library = loadLibrary ({ "/usr/$LIB/pipewire-0.3/jack/libjack.so.0" });
    return library.has_value() ? &*library : nullptr;
}
