#pragma once

#include "JackLibrary.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

/** A JACK server in the test's own process, reached through a JackLibrary table of its own:
    clients, audio and MIDI ports, connections, a buffer size and rate that change when the
    test says, and the two ways a server goes away (with JACK's shutdown notice, or silently as
    PipeWire 0.3 does). Nothing runs by itself: runCycle() is one period of the graph, on the
    test's thread. One server at a time. */
class FakeJackServer
{
public:
    struct Port
    {
        std::string fullName;
        std::string type;
        unsigned long flags = 0;
        jack_nframes_t latency = 0;
        std::vector<float> buffer;
    };

    struct Client
    {
        std::string name;
        bool active = false;
        JackProcessCallback process = nullptr;
        void* processArg = nullptr;
        JackBufferSizeCallback bufferSize = nullptr;
        void* bufferSizeArg = nullptr;
        JackSampleRateCallback sampleRate = nullptr;
        void* sampleRateArg = nullptr;
        JackPortConnectCallback portConnect = nullptr;
        void* portConnectArg = nullptr;
        JackInfoShutdownCallback shutdown = nullptr;
        void* shutdownArg = nullptr;
    };

    FakeJackServer() { current = this; }
    ~FakeJackServer() { current = nullptr; }

    bool running = true;
    jack_nframes_t bufferSize = 1024;
    jack_nframes_t sampleRate = 48000;
    std::deque<Port> ports; // stable addresses: ports are never removed
    std::deque<Client> clients;
    std::set<std::pair<std::string, std::string>> connections; // source port, destination port

    /** The table the code under test is given. */
    static const JackLibrary& library()
    {
        static const JackLibrary table {
            clientOpen, clientClose, getClientName, activate, deactivate, getBufferSize, getSampleRate, setProcessCallback, setBufferSizeCallback, setSampleRateCallback, setPortConnectCallback, onInfoShutdown, portRegister, portGetBuffer, portName, portConnected, portGetLatencyRange, getPorts, connect, freeList
        };
        return table;
    }

    /** The table, as a JackDeviceType loads a library. */
    static const JackLibrary* load() { return &library(); }

    /** Another program's client with audio outputs (sources) and inputs. */
    void addProgram (const std::string& name, int numOutputs, int numInputs, bool physical = false)
    {
        clients.push_back ({ name });
        const unsigned long extra = physical ? (unsigned long) (JackPortIsPhysical | JackPortIsTerminal) : 0ul;

        for (int i = 1; i <= numOutputs; ++i)
            ports.push_back ({ name + ":capture_" + std::to_string (i), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput | extra, 256, {} });

        for (int i = 1; i <= numInputs; ++i)
            ports.push_back ({ name + ":playback_" + std::to_string (i), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput | extra, 512, {} });
    }

    /** A client with one MIDI output only. */
    void addMidiProgram (const std::string& name)
    {
        clients.push_back ({ name });
        ports.push_back ({ name + ":midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0, {} });
    }

    Port* findPort (const std::string& fullName)
    {
        for (auto& port : ports)
            if (port.fullName == fullName)
                return &port;

        return nullptr;
    }

    /** One period: fills every source port from the function (sample index → value), adds
        what is connected into each input port, then runs every active client's process. */
    template <typename Signal>
    void runCycle (jack_nframes_t frames, Signal signal)
    {
        prepareCycle (frames, signal);
        processCycle (frames);
    }

    /** The first half of a period: the ports' buffers filled. */
    template <typename Signal>
    void prepareCycle (jack_nframes_t frames, Signal signal)
    {
        for (auto& port : ports)
            port.buffer.assign (frames, 0.0f);

        for (auto& port : ports)
            if ((port.flags & JackPortIsOutput) != 0 && port.fullName.rfind ("Grundvik:", 0) != 0)
                for (jack_nframes_t i = 0; i < frames; ++i)
                    port.buffer[i] = signal (position + i);

        for (const auto& [source, destination] : connections)
            if (auto* from = findPort (source); from != nullptr)
                if (auto* to = findPort (destination); to != nullptr)
                    for (jack_nframes_t i = 0; i < frames; ++i)
                        to->buffer[i] += from->buffer[i];

        position += frames;
    }

    /** The second half of a period: every active client's process, as the server's
        real-time thread runs them. */
    void processCycle (jack_nframes_t frames)
    {
        for (auto& client : clients)
            if (client.active && client.process != nullptr)
                client.process (frames, client.processArg);
    }

    /** The server changes its period, as PipeWire does when a program asks for another
        latency; the callback comes from one of the server's threads. */
    void changeBufferSize (jack_nframes_t frames)
    {
        bufferSize = frames;
        for (auto& client : clients)
            if (client.bufferSize != nullptr)
                client.bufferSize (frames, client.bufferSizeArg);
    }

    void changeSampleRate (jack_nframes_t rate)
    {
        sampleRate = rate;
        for (auto& client : clients)
            if (client.sampleRate != nullptr)
                client.sampleRate (rate, client.sampleRateArg);
    }

    /** jackd quitting: every client gets the shutdown notice. */
    void shutDownWithNotice()
    {
        running = false;
        for (auto& client : clients)
            if (client.shutdown != nullptr)
                client.shutdown (JackServerError, "server quit", client.shutdownArg);
    }

    /** A server started anew after it went away: nothing of the old one is left. */
    void restart()
    {
        ports.clear();
        clients.clear();
        connections.clear();
        running = true;
    }

    /** The connections of one port, as full names of the other ends. */
    std::vector<std::string> connectionsOf (const std::string& portName) const
    {
        std::vector<std::string> others;
        for (const auto& [source, destination] : connections)
        {
            if (source == portName)
                others.push_back (destination);
            if (destination == portName)
                others.push_back (source);
        }
        return others;
    }

private:
    static inline FakeJackServer* current = nullptr;
    jack_nframes_t position = 0;

    static Client& clientOf (jack_client_t* client) { return *reinterpret_cast<Client*> (client); }

    static jack_client_t* clientOpen (const char* name, jack_options_t, jack_status_t* status, ...)
    {
        if (current == nullptr || ! current->running)
        {
            *status = static_cast<jack_status_t> (JackFailure | JackServerFailed);
            return nullptr;
        }

        current->clients.push_back ({ name });
        return reinterpret_cast<jack_client_t*> (&current->clients.back());
    }

    static int clientClose (jack_client_t* client)
    {
        auto& closing = clientOf (client);
        const auto prefix = closing.name + ":";

        // Its ports leave the server with it (renamed away: the deque keeps their addresses).
        for (auto& port : current->ports)
            if (port.fullName.rfind (prefix, 0) == 0)
                port.fullName = "(closed)" + port.fullName;

        closing = Client { "(closed)" + closing.name };
        return 0;
    }

    static char* getClientName (jack_client_t* client) { return clientOf (client).name.data(); }
    static int activate (jack_client_t* client) { return current->running ? (clientOf (client).active = true, 0) : 1; }
    static int deactivate (jack_client_t* client) { return (clientOf (client).active = false, 0); }
    static jack_nframes_t getBufferSize (jack_client_t*) { return current->bufferSize; }
    static jack_nframes_t getSampleRate (jack_client_t*) { return current->sampleRate; }

    static int setProcessCallback (jack_client_t* client, JackProcessCallback callback, void* arg)
    {
        clientOf (client).process = callback;
        clientOf (client).processArg = arg;
        return 0;
    }

    static int setBufferSizeCallback (jack_client_t* client, JackBufferSizeCallback callback, void* arg)
    {
        clientOf (client).bufferSize = callback;
        clientOf (client).bufferSizeArg = arg;
        return 0;
    }

    static int setSampleRateCallback (jack_client_t* client, JackSampleRateCallback callback, void* arg)
    {
        clientOf (client).sampleRate = callback;
        clientOf (client).sampleRateArg = arg;
        return 0;
    }

    static int setPortConnectCallback (jack_client_t* client, JackPortConnectCallback callback, void* arg)
    {
        clientOf (client).portConnect = callback;
        clientOf (client).portConnectArg = arg;
        return 0;
    }

    static void onInfoShutdown (jack_client_t* client, JackInfoShutdownCallback callback, void* arg)
    {
        clientOf (client).shutdown = callback;
        clientOf (client).shutdownArg = arg;
    }

    static jack_port_t* portRegister (jack_client_t* client, const char* name, const char* type, unsigned long flags, unsigned long)
    {
        current->ports.push_back ({ clientOf (client).name + ":" + name, type, flags, 0, {} });
        return reinterpret_cast<jack_port_t*> (&current->ports.back());
    }

    static Port& portOf (const jack_port_t* port) { return *reinterpret_cast<Port*> (const_cast<jack_port_t*> (port)); }

    static void* portGetBuffer (jack_port_t* port, jack_nframes_t) { return portOf (port).buffer.data(); }
    static const char* portName (const jack_port_t* port) { return portOf (port).fullName.c_str(); }
    static int portConnected (const jack_port_t* port) { return (int) current->connectionsOf (portOf (port).fullName).size(); }

    static void portGetLatencyRange (jack_port_t* port, jack_latency_callback_mode_t, jack_latency_range_t* range)
    {
        range->min = range->max = portOf (port).latency;
    }

    static const char** getPorts (jack_client_t*, const char* namePattern, const char* typePattern, unsigned long flags)
    {
        std::vector<const char*> found;

        for (const auto& port : current->ports)
            if ((port.flags & flags) == flags && port.fullName.rfind ("(closed)", 0) != 0
                && (typePattern == nullptr || port.type == typePattern)
                && (namePattern == nullptr || port.fullName.find (namePattern) != std::string::npos))
                found.push_back (port.fullName.c_str());

        if (found.empty())
            return nullptr;

        auto** list = static_cast<const char**> (std::calloc (found.size() + 1, sizeof (const char*)));
        std::copy (found.begin(), found.end(), list);
        return list;
    }

    static void freeList (void* list) { std::free (list); }

    static int connect (jack_client_t*, const char* source, const char* destination)
    {
        if (current->findPort (source) == nullptr || current->findPort (destination) == nullptr)
            return 1;

        current->connections.insert ({ source, destination });

        for (auto& client : current->clients)
            if (client.portConnect != nullptr)
                client.portConnect (0, 0, 1, client.portConnectArg);

        return 0;
    }
};
