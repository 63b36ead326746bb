#include "update/OrvenhalVersionChecker.h"

#include "update/NetworkLibrary.h"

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

constexpr auto checkedAtKey = "checkedAtMs";
constexpr auto checkedVersionKey = "checkedAgainstVersion";
constexpr auto updateAvailableKey = "hay_actualizacion";
constexpr auto majorUpdateKey = "es_mayor";
constexpr auto availableVersionKey = "version_disponible";
constexpr auto changelogKey = "changelog";
constexpr auto downloadUrlKey = "url_descarga";

/** The framework's parser recurses once per nesting level, so a few kilobytes of brackets, in
    an answer or in the editable cache file, would overflow the stack and take the host down.
    Our objects are flat: text nested deeper than this is treated as not JSON. */
juce::var parseShallowJson (const juce::String& text)
{
    constexpr int maxNestingDepth = 32;
    int depth = 0;
    juce::juce_wchar openQuote = 0;
    bool escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (openQuote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == openQuote)
                openQuote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            openQuote = c;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxNestingDepth)
                return {};
        }
        else if (c == ']' || c == '}')
        {
            depth = juce::jmax (0, depth - 1);
        }
    }

    return juce::JSON::parse (text);
}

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
            return juce::String::createStringFromData (body.getData(), (int) body.getSize());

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

    if (! cacheFile.existsAsFile())
        return false;

    const auto cached = parseShallowJson (cacheFile.loadFileAsString());

    // Only a real object counts; a top-level array is a damaged cache.
    if (cached.getDynamicObject() == nullptr)
        return false;

    // Compared without subtracting, so that an absurd stored time cannot overflow.
    const auto checkedAtMs = static_cast<juce::int64> (cached.getProperty (checkedAtKey, 0));
    const auto nowMs = juce::Time::currentTimeMillis();

    if (checkedAtMs > nowMs || checkedAtMs < nowMs - cacheLifetimeMs)
        return false;

    if (cached.getProperty (checkedVersionKey, {}).toString() != currentVersion)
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

    const auto json = parseShallowJson (body);

    if (json.isObject())
    {
        applyResult (json);
        writeCacheFile();
    }

    notifyFinished();
}

void OrvenhalVersionChecker::applyResult (const juce::var& json)
{
    if (! static_cast<bool> (json.getProperty (updateAvailableKey, false)))
    {
        updateAvailable.store (false, std::memory_order_relaxed);
        return;
    }

    const auto isMajor = static_cast<bool> (json.getProperty (majorUpdateKey, false));
    const auto newVersion = json.getProperty (availableVersionKey, {}).toString();
    const auto newChangelog = json.getProperty (changelogKey, {}).toString();
    const auto newDownloadUrl = json.getProperty (downloadUrlKey, {}).toString();

    {
        const juce::ScopedLock sl (resultLock);
        availableVersion = newVersion;
        changelog = newChangelog;
        downloadUrl = newDownloadUrl;
    }

    // Flag last, so that a reader who sees an update also finds its details in place.
    isMajorUpdate.store (isMajor, std::memory_order_relaxed);
    updateAvailable.store (true, std::memory_order_relaxed);
}

void OrvenhalVersionChecker::writeCacheFile()
{
    const auto cacheFile = getCacheFile();
    cacheFile.getParentDirectory().createDirectory();

    auto cached = std::make_unique<juce::DynamicObject>();
    cached->setProperty (checkedAtKey, juce::Time::currentTimeMillis());
    cached->setProperty (checkedVersionKey, currentVersion);
    cached->setProperty (updateAvailableKey, isUpdateAvailable());
    cached->setProperty (majorUpdateKey, isUpdateMajor());
    cached->setProperty (availableVersionKey, getAvailableVersion());
    cached->setProperty (changelogKey, getChangelog());
    cached->setProperty (downloadUrlKey, getDownloadUrl());

    // A failed write only means the next opening asks again.
    cacheFile.replaceWithText (juce::JSON::toString (juce::var (cached.release())), false, false, "\r\n");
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
