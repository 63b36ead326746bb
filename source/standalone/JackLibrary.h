#pragma once

#include <jack/jack.h>

/** The functions of the JACK client library that the Standalone uses, looked up at run time.

    The app must start where JACK is not installed, so libjack is opened with dlopen the first
    time the app looks for a JACK server, never linked. PipeWire's JACK interface is the same
    library under the same name (`pw-jack` puts it first on the library path; Debian's
    pipewire-jack can make it the system's), so PipeWire is reached through this table too,
    and where it is not the system's it can be loaded by its own path.
    Tests fill a table with functions of their own to stand in for a server.
*/
struct JackLibrary
{
    jack_client_t* (*clientOpen) (const char* clientName, jack_options_t options, jack_status_t* status, ...);
    int (*clientClose) (jack_client_t* client);
    char* (*getClientName) (jack_client_t* client);
    int (*activate) (jack_client_t* client);
    int (*deactivate) (jack_client_t* client);
    jack_nframes_t (*getBufferSize) (jack_client_t* client);
    jack_nframes_t (*getSampleRate) (jack_client_t* client);

    int (*setProcessCallback) (jack_client_t* client, JackProcessCallback callback, void* arg);
    int (*setBufferSizeCallback) (jack_client_t* client, JackBufferSizeCallback callback, void* arg);
    int (*setSampleRateCallback) (jack_client_t* client, JackSampleRateCallback callback, void* arg);
    int (*setPortConnectCallback) (jack_client_t* client, JackPortConnectCallback callback, void* arg);
    void (*onInfoShutdown) (jack_client_t* client, JackInfoShutdownCallback callback, void* arg);

    jack_port_t* (*portRegister) (jack_client_t* client, const char* portName, const char* portType, unsigned long flags, unsigned long bufferSize);
    void* (*portGetBuffer) (jack_port_t* port, jack_nframes_t frames);
    const char* (*portName) (const jack_port_t* port);
    int (*portConnected) (const jack_port_t* port);
    void (*portGetLatencyRange) (jack_port_t* port, jack_latency_callback_mode_t mode, jack_latency_range_t* range);
    const char** (*getPorts) (jack_client_t* client, const char* namePattern, const char* typePattern, unsigned long flags);
    int (*connect) (jack_client_t* client, const char* sourcePort, const char* destinationPort);
    void (*freeMemory) (void* pointer);

    /** The system's libjack with its error and information messages silenced (a probe that
        finds no server must not print a word), or nullptr where it is not installed or lacks
        a function. Loaded once, on first use; stays loaded. */
    static const JackLibrary* getSystemLibrary();

    /** PipeWire's own JACK library where pipewire-jack installed it beside PipeWire (as
        Debian, Ubuntu and Fedora do, for pw-jack to put first on the library path), or
        nullptr. With it the app reaches PipeWire's JACK interface without pw-jack while the
        system's libjack is JACK's own. Loaded once, on first use; stays loaded. */
    static const JackLibrary* getPipeWireLibrary();
};
