#include "update/OrvenhalVersionChecker.h"

#include "update/NetworkLibrary.h"
#include "update/UpdateAnswer.h"

#include <juce_events/juce_events.h>

#ifndef GRUNDVIK_UPDATE_SERVICE_URL
    #error "GRUNDVIK_UPDATE_SERVICE_URL must name the update service (set by source/update/CMakeLists.txt)"
#endif

namespace
{
constexpr bool isHttpsAddressWithHost (const char* address)
{
    constexpr const char prefix[] = "https://";

    for (int i = 0; prefix[i] != 0; ++i)
        if (address[i] != prefix[i])
            return false;

    return address[sizeof (prefix) - 1] != 0;
}

#if defined(NDEBUG)
// A release build must never ask for its update over a connection that anyone on the way can
// read or answer.
static_assert (isHttpsAddressWithHost (GRUNDVIK_UPDATE_SERVICE_URL),
               "The update service of a release build must be an https:// address");
#endif

/** Reads the body in chunks and gives up past the limit, so that a misbehaving server can
    neither make us hold an unbounded answer nor feed the parser one. An over-long or cancelled
    body comes back empty, which parses as "not JSON". */
juce::String readBodyWithinLimit (juce::WebInputStream& stream, const juce::Thread& reader)
{
    juce::MemoryBlock body;
    char chunk[4096];

    while (! reader.threadShouldExit())
    {
        const auto bytesRead = stream.read (chunk, (int) sizeof (chunk));

        if (bytesRead <= 0)
            return UpdateAnswer::textFromBytes (body.getData(), body.getSize());

        if (body.getSize() + (size_t) bytesRead > (size_t) OrvenhalVersionChecker::maxResponseBytes)
            return {};

        body.append (chunk, (size_t) bytesRead);
    }

    return {};
}
} // namespace

//==============================================================================
OrvenhalVersionChecker::OrvenhalVersionChecker (const juce::String& productIdToUse,
                                                const juce::String& currentVersionToUse,
                                                std::function<void()> onFinishedToUse,
                                                const juce::String& serviceAddressToUse)
    : juce::Thread ("OrvenhalVersionChecker_" + productIdToUse)
    , productId (productIdToUse)
    , currentVersion (currentVersionToUse)
    , serviceAddress (serviceAddressToUse)
    , onFinished (std::move (onFinishedToUse))
{
    if (! deliverFromFreshCache())
        startThread (juce::Thread::Priority::background);
}

OrvenhalVersionChecker::~OrvenhalVersionChecker()
{
    // A finish closure still waiting in the message queue must find us gone.
    aliveFlag->store (false);
    signalThreadShouldExit();

    {
        // Breaks a pending connect or read; run() registers its stream under the same lock
        // after testing for the exit request, so it either gets cancelled here or never connects.
        const juce::ScopedLock sl (streamLock);

        if (activeStream != nullptr)
            activeStream->cancel();
    }

    stopThread (2000);
}

juce::String OrvenhalVersionChecker::getDefaultServiceAddress()
{
    return GRUNDVIK_UPDATE_SERVICE_URL;
}

juce::File OrvenhalVersionChecker::getCacheFile() const
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Orvenhal")
        .getChildFile (productId + "_version_cache.json");
}

juce::String OrvenhalVersionChecker::getAvailableVersion() const
{
    const juce::ScopedLock sl (resultLock);
    return availableVersion;
}

juce::String OrvenhalVersionChecker::getChangelog() const
{
    const juce::ScopedLock sl (resultLock);
    return changelog;
}

juce::String OrvenhalVersionChecker::getDownloadUrl() const
{
    const juce::ScopedLock sl (resultLock);
    return downloadUrl;
}

//==============================================================================
bool OrvenhalVersionChecker::deliverFromFreshCache()
{
    const auto cacheFile = getCacheFile();

    // The file is editable: one far larger than anything written here is not read at all.
    if (! cacheFile.existsAsFile() || cacheFile.getSize() > maxCacheFileBytes)
        return false;

    juce::MemoryBlock bytes;

    if (! cacheFile.loadFileAsData (bytes))
        return false;

    const auto cached = UpdateAnswer::parse (UpdateAnswer::textFromBytes (bytes.getData(), bytes.getSize()));

    if (! UpdateAnswer::isFreshCache (cached, currentVersion, juce::Time::currentTimeMillis(), cacheLifetimeMs))
        return false;

    applyResult (cached);
    notifyFinished();
    return true;
}

void OrvenhalVersionChecker::run()
{
    // Without a network library there is no request to make: as with a failed connection,
    // nothing is delivered or written.
    if (! NetworkLibrary::isAvailable())
        return;

    const auto request = juce::URL (serviceAddress)
                             .getChildURL ("api/check_version.php")
                             .withParameter ("producto", productId)
                             .withParameter ("version_actual", currentVersion);

    juce::WebInputStream stream (request, false);
    stream.withConnectionTimeout (requestTimeoutMs);

    {
        const juce::ScopedLock sl (streamLock);

        if (threadShouldExit())
            return;

        activeStream = &stream;
    }

    // On some platforms connect() succeeds on a transfer that has already failed (refused,
    // name or certificate error, time-out) and only the error flag tells; either way nothing is
    // delivered and nothing is written, so that the next opening tries again.
    if (! stream.connect (nullptr) || stream.isError())
    {
        setActiveStream (nullptr);
        return;
    }

    const auto body = threadShouldExit() ? juce::String() : readBodyWithinLimit (stream, *this);
    const auto transferFailed = stream.isError();
    setActiveStream (nullptr);

    if (threadShouldExit() || transferFailed)
        return;

    const auto json = UpdateAnswer::parse (body);

    if (json.isObject())
    {
        applyResult (json);
        writeCacheFile();
    }

    notifyFinished();
}

void OrvenhalVersionChecker::applyResult (const juce::var& json)
{
    const auto answer = UpdateAnswer::fromJson (json);

    if (! answer.updateAvailable)
    {
        updateAvailable.store (false, std::memory_order_relaxed);
        return;
    }

    {
        const juce::ScopedLock sl (resultLock);
        availableVersion = answer.availableVersion;
        changelog = answer.changelog;
        downloadUrl = answer.downloadUrl;
    }

    // Flag last, so that a reader who sees an update also finds its details in place.
    isMajorUpdate.store (answer.isMajor, std::memory_order_relaxed);
    updateAvailable.store (true, std::memory_order_relaxed);
}

void OrvenhalVersionChecker::writeCacheFile()
{
    const auto cacheFile = getCacheFile();
    cacheFile.getParentDirectory().createDirectory();

    UpdateAnswer result;
    result.updateAvailable = isUpdateAvailable();
    result.isMajor = isUpdateMajor();
    result.availableVersion = getAvailableVersion();
    result.changelog = getChangelog();
    result.downloadUrl = getDownloadUrl();

    // A failed write only means the next opening asks again.
    const auto text = UpdateAnswer::cacheText (result, currentVersion, juce::Time::currentTimeMillis());
    cacheFile.replaceWithText (text, false, false, "\r\n");
}

void OrvenhalVersionChecker::notifyFinished()
{
    if (! onFinished)
        return;

    juce::MessageManager::callAsync ([alive = aliveFlag, callback = onFinished]
                                     {
                                         if (alive->load() && callback)
                                             callback(); });
}

void OrvenhalVersionChecker::setActiveStream (juce::WebInputStream* stream)
{
    const juce::ScopedLock sl (streamLock);
    activeStream = stream;
}
