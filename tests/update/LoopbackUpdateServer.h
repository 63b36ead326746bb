#pragma once

#include <juce_core/juce_core.h>

/**
    A stand-in for the update service: a Python HTTPS server on a free loopback port, with a
    certificate authority of its own, answering each request with the canned answer last set.

    The server stops when this object goes, and by itself if the test program dies.
*/
class LoopbackUpdateServer final
{
public:
    /** Starts the server in a fresh folder and waits (a few seconds at most) until it listens. */
    LoopbackUpdateServer();

    /** Stops the server and removes its folder. */
    ~LoopbackUpdateServer();

    /** True once the server listens. */
    bool isRunning() const { return port > 0 && process.isRunning(); }

    /** Scheme, host and port to hand to the checker. */
    juce::String getAddress() const { return "https://127.0.0.1:" + juce::String (port); }

    /** The authority that signed the server's certificate, as a PEM file. */
    juce::File getAuthorityFile() const { return folder.getChildFile ("ca.pem"); }

    /** Every following request is answered with this status and body. */
    void answerWith (int status, const juce::String& body, const juce::String& contentType = "application/json");

    /** Every following request is held open without an answer. */
    void answerNever();

    /** The path and query of each request received, oldest first. */
    juce::StringArray getRequests() const;

    /** How many requests held open by answerNever() the client has since broken off. */
    int getHangUps() const;

    /** Starts a new request count. */
    void forgetRequests();

private:
    void writeAnswer (const juce::var& answer);

    juce::File folder;
    juce::ChildProcess process;
    int port = 0;
};

/** A loopback port on which nothing listens, so that a connection to it is refused. */
int findClosedLoopbackPort();
