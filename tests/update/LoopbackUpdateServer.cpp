/*
 * Runs a Python server script as a child process and exchanges everything with it through files in
 * a temporary folder. The script's port is read from "port", the answer to give is written to
 * "answer.json", and requests and hang-ups are read back from logs with one entry per line. The
 * folder therefore has to exist before the process starts and has to outlive it.
 */
#include "LoopbackUpdateServer.h"

LoopbackUpdateServer::LoopbackUpdateServer()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("grundvik-update-server", {}, false))
{
    folder.createDirectory();
    // Creates both logs empty, so the counts start at zero.
    forgetRequests();

    // The script stops by itself after this long, should nobody be left to stop it.
    constexpr int lifetimeSeconds = 120;

    // The final 0 asks for neither output stream of the child, so nobody has to read from it.
    if (! process.start (juce::StringArray { GRUNDVIK_TEST_PYTHON, GRUNDVIK_LOOPBACK_SERVER_SCRIPT, "--dir", folder.getFullPathName(), "--lifetime", juce::String (lifetimeSeconds), "--openssl", GRUNDVIK_TEST_OPENSSL },
                         0))
        return;

    const auto portFile = folder.getChildFile ("port");
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 10000;

    // Ends when the port file appears, the script exits or ten seconds pass. Without a file the
    // port below becomes 0, and isRunning() then returns false.
    while (! portFile.existsAsFile() && process.isRunning() && juce::Time::getMillisecondCounter() < giveUpAt)
        juce::Thread::sleep (20);

    port = portFile.loadFileAsString().getIntValue();
}

LoopbackUpdateServer::~LoopbackUpdateServer()
{
    // The process is stopped before the folder goes, because it works with the files in there.
    process.kill();
    process.waitForProcessToFinish (2000);
    folder.deleteRecursively();
}

void LoopbackUpdateServer::answerWith (int status, const juce::String& body, const juce::String& contentType)
{
    auto answer = std::make_unique<juce::DynamicObject>();
    answer->setProperty ("status", status);
    answer->setProperty ("contentType", contentType);
    answer->setProperty ("body", body);
    writeAnswer (answer.release());
}

void LoopbackUpdateServer::answerNever()
{
    auto answer = std::make_unique<juce::DynamicObject>();
    answer->setProperty ("hang", true);
    writeAnswer (answer.release());
}

juce::StringArray LoopbackUpdateServer::getRequests() const
{
    juce::StringArray requests;
    folder.getChildFile ("requests.log").readLines (requests);
    requests.removeEmptyStrings();
    return requests;
}

int LoopbackUpdateServer::getHangUps() const
{
    juce::StringArray hangUps;
    folder.getChildFile ("hangups.log").readLines (hangUps);
    hangUps.removeEmptyStrings();
    return hangUps.size();
}

void LoopbackUpdateServer::forgetRequests()
{
    folder.getChildFile ("requests.log").replaceWithText ({});
    folder.getChildFile ("hangups.log").replaceWithText ({});
}

void LoopbackUpdateServer::writeAnswer (const juce::var& answer)
{
    folder.getChildFile ("answer.json").replaceWithText (juce::JSON::toString (answer, true));
}

int findClosedLoopbackPort()
{
    // Port 0 lets the system choose a free port. It is closed again before its number is returned;
    // 0 means that none could be opened.
    juce::StreamingSocket socket;

    if (! socket.createListener (0, "127.0.0.1"))
        return 0;

    const auto port = socket.getBoundPort();
    socket.close();
    return port;
}
