#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

/**
    Asks the maker's update service, once per opening of the editor, whether a newer build of
    the plug-in exists.

    A result obtained less than a day ago for the same running version is taken from a small
    cache file and delivered without touching the network; otherwise one HTTPS request runs on
    a background thread, its answer is cached and delivered. Delivery always happens on the
    message thread through the callback given to the constructor, and never after the checker
    has been destroyed. Failures are silent: a failed connection delivers nothing.

    The owner only constructs it, reads the result from its callback and destroys it.
*/
class OrvenhalVersionChecker final : private juce::Thread
{
public:
    /** Runs the cache test and either posts the cached result or starts the request.

        @param productId        identifier sent to the service and used in the cache file name
        @param currentVersion   version of the running build, as text
        @param onFinished       called on the message thread once a result is ready
        @param serviceAddress   scheme and host of the update service (tests use a local one)
    */
    OrvenhalVersionChecker (const juce::String& productId,
                            const juce::String& currentVersion,
                            std::function<void()> onFinished,
                            const juce::String& serviceAddress = getDefaultServiceAddress());

    /** Cancels a request in flight and waits (about two seconds at most) for the thread. */
    ~OrvenhalVersionChecker() override;

    /** The update service this build was configured with. */
    static juce::String getDefaultServiceAddress();

    /** Where the result of the last successful check is kept. */
    juce::File getCacheFile() const;

    /** True when a newer version exists. */
    bool isUpdateAvailable() const noexcept { return updateAvailable.load (std::memory_order_relaxed); }

    /** True when the newer version is a major one. */
    bool isUpdateMajor() const noexcept { return isMajorUpdate.load (std::memory_order_relaxed); }

    /** A copy of the newer version's text, taken under the result lock. */
    juce::String getAvailableVersion() const;

    /** A copy of the newer version's change notes, taken under the result lock. */
    juce::String getChangelog() const;

    /** A copy of the download page's address, taken under the result lock. It comes from the
        network or from an editable file: check it with isSafeDownloadUrl before opening it. */
    juce::String getDownloadUrl() const;

    /** Largest response body that is read; a longer one is treated as not JSON. */
    static constexpr int maxResponseBytes = 64 * 1024;

    /** Largest cache file that is read; a longer one is treated as stale. What is written there
        never comes near it: at most one body's texts, escaped. */
    static constexpr juce::int64 maxCacheFileBytes = 512 * 1024;

    /** Time allowed for connecting, and for a stalled transfer, in milliseconds. */
    static constexpr int requestTimeoutMs = 8000;

    /** How long a cached result stays valid, in milliseconds. */
    static constexpr juce::int64 cacheLifetimeMs = 24 * 60 * 60 * 1000;

private:
    void run() override;

    bool deliverFromFreshCache();
    void applyResult (const juce::var& json);
    void writeCacheFile();
    void notifyFinished();
    void setActiveStream (juce::WebInputStream* stream);

    juce::String productId;
    juce::String currentVersion;
    juce::String serviceAddress;
    std::function<void()> onFinished;

    std::atomic<bool> updateAvailable { false };
    std::atomic<bool> isMajorUpdate { false };
    juce::String availableVersion;
    juce::String changelog;
    juce::String downloadUrl;

    juce::CriticalSection resultLock;
    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;

    std::shared_ptr<std::atomic<bool>> aliveFlag = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvenhalVersionChecker)
};
