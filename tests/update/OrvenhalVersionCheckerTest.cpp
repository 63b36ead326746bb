/*
 * Drives OrvenhalVersionChecker from request to callback against a loopback HTTPS server and a
 * cache file in a temporary home. A test first sets the server's answer or the cache, then builds
 * a Check, which starts the checker, and runs the message loop until the callback has filled a
 * Delivery. It then compares that delivery, the server's request log and the cache file. Home and
 * server are shared by the tests of a suite, and SetUp puts both back to a known state before each
 * test. Derived fixtures repeat this for tables of unusable answers, failed connections and stale
 * caches.
 */
#include "update/OrvenhalVersionChecker.h"
#include "LoopbackUpdateServer.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
// Matches the product and version that Check passes to the checker; the two have to change
// together.
constexpr auto expectedRequest = "/api/check_version.php?producto=ZARV&version_actual=1.0.0";
constexpr auto noUpdateAnswer = R"({"hay_actualizacion": false})";
constexpr juce::int64 hourMs = 60 * 60 * 1000;

/** Runs the message loop until the condition holds or the time is up. */
template <typename Condition>
bool pumpUntil (Condition condition, int timeoutMs)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // The condition is tested before the clock, so one that already holds returns true without
    // running any messages.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= giveUpAt)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

void pumpFor (int milliseconds)
{
    // A condition that never holds makes this last the full time, which is how tests show that
    // something does not happen.
    pumpUntil ([]
               { return false; },
               milliseconds);
}

/** What the owner's callback saw, read the way the editor reads it. */
struct Delivery
{
    // Counted apart from the values, since a delivery without an update leaves the flags just as
    // they were before any delivery.
    int calls = 0;
    bool updateAvailable = false;
    bool isMajor = false;
    juce::String changelog, downloadUrl;
};

/** A checker for "ZARV" 1.0.0 and the delivery its callback records. */
struct Check
{
    explicit Check (const juce::String& serviceAddress)
    {
        // The callback holds a pointer to this Check, so a Check must stay where it was built.
        checker = std::make_unique<OrvenhalVersionChecker> (
            "ZARV", "1.0.0", [this]
            { record(); },
            serviceAddress);
    }

    bool waitForDelivery()
    {
        return pumpUntil ([this]
                          { return delivery.calls > 0; },
                          8000);
    }

    void record()
    {
        ++delivery.calls;

        // The pointer is null while the checker is still being constructed and once reset() has
        // begun to destroy it. A callback at such a moment is counted, but the checker is not
        // read.
        if (checker == nullptr)
            return;

        delivery.updateAvailable = checker->isUpdateAvailable();
        delivery.isMajor = checker->isUpdateMajor();
        delivery.changelog = checker->getChangelog();
        delivery.downloadUrl = checker->getDownloadUrl();
    }

    Delivery delivery;
    // Declared after the delivery so that it is destroyed first, while the delivery its callback
    // writes to still exists.
    std::unique_ptr<OrvenhalVersionChecker> checker;
};

// Builds a cache entry that reports an update. Age and version are the caller's choice, because
// they decide whether the checker uses the entry or asks the server.
juce::var makeCacheObject (juce::int64 checkedAtMs, const juce::String& version)
{
    auto cached = std::make_unique<juce::DynamicObject>();
    cached->setProperty ("checkedAtMs", checkedAtMs);
    cached->setProperty ("checkedAgainstVersion", version);
    cached->setProperty ("hay_actualizacion", true);
    cached->setProperty ("es_mayor", false);
    cached->setProperty ("version_disponible", "1.1.0");
    cached->setProperty ("changelog", "Cambios de la 1.1");
    cached->setProperty ("url_descarga", "https://orvenhal.com/descargas/grundvik");
    return cached.release();
}

// GoogleTest runs the suite set-up for each fixture class derived from this one too, so every such
// suite gets its own home and server.
class VersionCheckerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The user's real settings folder is never touched: the application-data folder lives
        // in a throw-away home for this test program.
        home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("grundvik-update-home", {}, false);
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        // Started before the variable below is set, because the authority file lies in the
        // server's own folder.
        server = std::make_unique<LoopbackUpdateServer>();
        ::setenv ("CURL_CA_BUNDLE", server->getAuthorityFile().getFullPathName().toRawUTF8(), 1);
    }

    static void TearDownTestSuite()
    {
        server.reset();
        ::unsetenv ("CURL_CA_BUNDLE");
        home.deleteRecursively();
    }

    void SetUp() override
    {
        ASSERT_TRUE (server->isRunning()) << "the loopback update server did not start";
        // Must come before the recursive delete below: if the home were not redirected, that
        // delete would hit the user's real settings folder.
        ASSERT_TRUE (cacheFile().isAChildOf (home));

        // Removes the folder along with the file, so tests that need a cache have to create the
        // folder first.
        cacheFile().getParentDirectory().deleteRecursively();
        server->forgetRequests();
        // The default for tests that set no answer of their own. An update seen in such a test can
        // only come from the cache.
        server->answerWith (200, noUpdateAnswer);
    }

    static juce::File cacheFile()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
            .getChildFile ("Orvenhal/ZARV_version_cache.json");
    }

    static void writeCache (const juce::String& text)
    {
        cacheFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (cacheFile().replaceWithText (text));
    }

    static juce::var readCache() { return juce::JSON::parse (cacheFile().loadFileAsString()); }

    static inline juce::File home;
    static inline std::unique_ptr<LoopbackUpdateServer> server;
};

//==============================================================================
TEST_F (VersionCheckerTest, UpdateAnswerReachesTheOwnerAndIsCached)
{
    // The accented letters and the line break check that the text survives both the JSON escaping
    // and the UTF-8 encoding on its way to the callback and the cache file.
    const juce::String changelog (juce::CharPointer_UTF8 ("Filtros m\xc3\xa1s r\xc3\xa1pidos\nNuevo medidor"));

    auto answer = std::make_unique<juce::DynamicObject>();
    answer->setProperty ("hay_actualizacion", true);
    answer->setProperty ("es_mayor", true);
    answer->setProperty ("version_disponible", "1.2.0");
    answer->setProperty ("changelog", changelog);
    answer->setProperty ("url_descarga", "https://orvenhal.com/descargas/grundvik");
    server->answerWith (200, juce::JSON::toString (answer.release()));

    Check check (server->getAddress());
    ASSERT_TRUE (check.waitForDelivery());

    EXPECT_TRUE (check.delivery.updateAvailable);
    EXPECT_TRUE (check.delivery.isMajor);
    EXPECT_EQ (check.delivery.changelog, changelog);
    EXPECT_EQ (check.delivery.downloadUrl, "https://orvenhal.com/descargas/grundvik");
    EXPECT_EQ (server->getRequests(), juce::StringArray (expectedRequest));

    // Keeps the loop running after the first delivery so that a second one would be counted.
    pumpFor (200);
    EXPECT_EQ (check.delivery.calls, 1) << "one check delivers once";

    const auto cached = readCache();
    EXPECT_TRUE ((bool) cached["hay_actualizacion"]);
    EXPECT_TRUE ((bool) cached["es_mayor"]);
    EXPECT_EQ (cached["version_disponible"].toString(), "1.2.0");
    EXPECT_EQ (cached["changelog"].toString(), changelog);
    EXPECT_EQ (cached["url_descarga"].toString(), "https://orvenhal.com/descargas/grundvik");
}

TEST_F (VersionCheckerTest, NoUpdateAnswerIsCachedAsFalseAndEmptyAndReusedWithinADay)
{
    // The flag says no update while the other fields are filled in. The checker has to discard
    // those fields, both in what it delivers and in what it stores.
    server->answerWith (200, R"({"hay_actualizacion": false, "es_mayor": true, "version_disponible": "2.0.0",
                                 "changelog": "No debe quedar", "url_descarga": "https://orvenhal.com/x"})");

    // Taken before and after the check, so that the stored time can be tested against a range and
    // not an exact value.
    const auto before = juce::Time::currentTimeMillis();
    Check check (server->getAddress());
    ASSERT_TRUE (check.waitForDelivery());
    const auto after = juce::Time::currentTimeMillis();

    EXPECT_FALSE (check.delivery.updateAvailable);
    EXPECT_FALSE (check.delivery.isMajor);
    EXPECT_TRUE (check.delivery.downloadUrl.isEmpty());

    // Read as raw bytes, because loadFileAsString() would swallow a byte-order mark.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (cacheFile().loadFileAsData (bytes));
    const auto text = bytes.toString();

    EXPECT_EQ (text[0], '{') << "no byte-order mark";
    EXPECT_TRUE (text.contains ("\r\n"));
    // Once every CR LF pair is removed, a CR or LF that remains must have stood alone.
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n")) << "every line ends in CR LF";

    // Starts at -1 so that a first key at any position passes. A missing key also gives -1, which
    // is never greater than the last position, so one comparison catches both missing and
    // misplaced keys.
    int lastKeyAt = -1;

    for (auto key : { "checkedAtMs", "checkedAgainstVersion", "hay_actualizacion", "es_mayor", "version_disponible", "changelog", "url_descarga" })
    {
        const auto keyAt = text.indexOf ("\"" + juce::String (key) + "\"");
        EXPECT_GT (keyAt, lastKeyAt) << key << " is missing or out of order";
        lastKeyAt = keyAt;
    }

    const auto cached = readCache();
    ASSERT_NE (cached.getDynamicObject(), nullptr);
    EXPECT_EQ (cached.getDynamicObject()->getProperties().size(), 7);
    EXPECT_GE ((juce::int64) cached["checkedAtMs"], before);
    EXPECT_LE ((juce::int64) cached["checkedAtMs"], after);
    EXPECT_EQ (cached["checkedAgainstVersion"].toString(), "1.0.0");
    // The type is tested as well, since a missing value would also convert to false.
    EXPECT_TRUE (cached["hay_actualizacion"].isBool() && ! (bool) cached["hay_actualizacion"]);
    EXPECT_TRUE (cached["es_mayor"].isBool() && ! (bool) cached["es_mayor"]);

    for (auto key : { "version_disponible", "changelog", "url_descarga" })
        EXPECT_TRUE (cached[key].isString() && cached[key].toString().isEmpty()) << key;

    // The next opening within a day shows the cached answer without asking again.
    Check reopened (server->getAddress());
    ASSERT_TRUE (reopened.waitForDelivery());
    EXPECT_FALSE (reopened.delivery.updateAvailable);
    // Still one request after two checks, so the second was answered from the cache.
    EXPECT_EQ (server->getRequests().size(), 1);
}

// The array's element announces an update, but only an object at the top level counts. The answer
// is still cached, as no update.
TEST_F (VersionCheckerTest, TopLevelArrayAnswerDeliversNoUpdateAndIsCached)
{
    server->answerWith (200, R"([{"hay_actualizacion": true}])");

    Check check (server->getAddress());
    ASSERT_TRUE (check.waitForDelivery());
    EXPECT_FALSE (check.delivery.updateAvailable);

    const auto cached = readCache();
    EXPECT_EQ (cached["checkedAgainstVersion"].toString(), "1.0.0");
    EXPECT_FALSE ((bool) cached["hay_actualizacion"]);
}

TEST_F (VersionCheckerTest, LongBodyWithinTheLimitIsStillRead)
{
    // 60 * 1024 gives 61440 letters; with the 44 characters of JSON around them the body is 61484
    // bytes.
    const auto changelog = juce::String::repeatedString ("a", 60 * 1024);
    server->answerWith (200, R"({"hay_actualizacion": true, "changelog": ")" + changelog + "\"}");

    Check check (server->getAddress());
    ASSERT_TRUE (check.waitForDelivery());
    EXPECT_TRUE (check.delivery.updateAvailable);
    EXPECT_EQ (check.delivery.changelog, changelog);
}

//==============================================================================
struct UnusableAnswer
{
    // Becomes part of the test's name, so it has to be unique and made only of letters, digits and
    // underscores.
    const char* name;
    int status;
    juce::String contentType, body;
};

void PrintTo (const UnusableAnswer& testCase, std::ostream* out) { *out << testCase.name; }

class UnusableAnswerTest : public VersionCheckerTest
    , public ::testing::WithParamInterface<UnusableAnswer>
{
};

TEST_P (UnusableAnswerTest, DeliversNoUpdateAndLeavesTheCacheAlone)
{
    // Two days old, so the checker has to ask the server. The entry itself reports an update, so
    // falling back to it after the bad answer would show in the delivery.
    writeCache (juce::JSON::toString (makeCacheObject (juce::Time::currentTimeMillis() - 48 * hourMs, "1.0.0")));
    const auto staleCache = cacheFile().loadFileAsString();

    server->answerWith (GetParam().status, GetParam().body, GetParam().contentType);

    Check check (server->getAddress());
    ASSERT_TRUE (check.waitForDelivery());

    EXPECT_FALSE (check.delivery.updateAvailable);
    EXPECT_EQ (server->getRequests().size(), 1);
    // Comparing the whole text also reveals a rewrite that changes nothing but the time.
    EXPECT_EQ (cacheFile().loadFileAsString(), staleCache);
}

// The last row is a well-formed object that announces an update. Its changelog alone fills
// maxResponseBytes, so the rest of the object pushes it over the limit and only its length makes
// it unusable.
INSTANTIATE_TEST_SUITE_P (
    Answers,
    UnusableAnswerTest,
    ::testing::Values (
        UnusableAnswer { "HtmlErrorPage", 500, "text/html", "<html><body><h1>500 Internal Server Error</h1></body></html>" },
        UnusableAnswer { "DeeplyNestedArrays", 200, "application/json", juce::String::repeatedString ("[", 60000) },
        UnusableAnswer { "PlainText", 200, "text/plain", "hay_actualizacion=1" },
        UnusableAnswer { "OverLongObject", 200, "application/json", R"({"hay_actualizacion": true, "url_descarga": "https://orvenhal.com/d", "changelog": ")" + juce::String::repeatedString ("a", OrvenhalVersionChecker::maxResponseBytes) + "\"}" }),
    [] (const auto& info)
    { return std::string (info.param.name); });

//==============================================================================
struct ConnectionFailure
{
    const char* name;
    bool trustServer;
    bool serverReachable;
};

void PrintTo (const ConnectionFailure& testCase, std::ostream* out) { *out << testCase.name; }

class ConnectionFailureTest : public VersionCheckerTest
    , public ::testing::WithParamInterface<ConnectionFailure>
{
};

// Unlike an unusable answer, which is delivered as no update, a connection that fails gives no
// callback at all.
TEST_P (ConnectionFailureTest, DeliversNothingAndWritesNothing)
{
    // Copied into a String because the pointer from getenv() need not stay valid once the variable
    // is removed.
    const auto trustedAuthority = juce::String (std::getenv ("CURL_CA_BUNDLE"));

    if (! GetParam().trustServer)
        ::unsetenv ("CURL_CA_BUNDLE");

    {
        // The block destroys the checker before the variable is restored, so this check never runs
        // with the bundle back in place.
        const auto address = GetParam().serverReachable ? server->getAddress()
                                                        : "https://127.0.0.1:" + juce::String (findClosedLoopbackPort());
        Check check (address);
        // Waits the full time, since there is no event that would mark a missing callback.
        pumpFor (1500);

        EXPECT_EQ (check.delivery.calls, 0);
    }

    ::setenv ("CURL_CA_BUNDLE", trustedAuthority.toRawUTF8(), 1);

    pumpFor (100);
    EXPECT_FALSE (cacheFile().exists());
    // Holds in both cases: a refused connection goes to another port, and a rejected certificate
    // ends the TLS handshake before any HTTP request is sent.
    EXPECT_TRUE (server->getRequests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P (
    Failures,
    ConnectionFailureTest,
    ::testing::Values (ConnectionFailure { "ConnectionRefused", true, false },
                       ConnectionFailure { "UntrustedCertificate", false, true }),
    [] (const auto& info)
    { return std::string (info.param.name); });

TEST_F (VersionCheckerTest, SilentServerIsCancelledWhenTheCheckerGoes)
{
    server->answerNever();

    Check check (server->getAddress());
    // Waits until the request is logged, so that the checker is destroyed in the middle of a
    // request and not before it.
    ASSERT_TRUE (pumpUntil ([]
                            { return server->getRequests().size() == 1; },
                            5000));

    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    check.checker.reset();
    const auto destructionMs = juce::Time::getMillisecondCounterHiRes() - startMs;

    // Well above the two seconds the thread is given, far below the eight-second time-out.
    EXPECT_LT (destructionMs, 4000.0);

    // The request was broken off, not abandoned with its connection still open.
    EXPECT_TRUE (pumpUntil ([]
                            { return server->getHangUps() == 1; },
                            2000));

    EXPECT_EQ (check.delivery.calls, 0);
    EXPECT_FALSE (cacheFile().exists());
}

//==============================================================================
TEST_F (VersionCheckerTest, FreshCacheIsDeliveredWithoutAskingTheServer)
{
    // 23 hours is an hour short of the limit. The cache reports an update and the server's default
    // answer does not, so the delivery shows which of them was used.
    writeCache (juce::JSON::toString (makeCacheObject (juce::Time::currentTimeMillis() - 23 * hourMs, "1.0.0")));

    Check check (server->getAddress());
    ASSERT_TRUE (check.waitForDelivery());

    EXPECT_TRUE (check.delivery.updateAvailable);
    EXPECT_FALSE (check.delivery.isMajor);
    EXPECT_EQ (check.delivery.changelog, "Cambios de la 1.1");
    EXPECT_EQ (check.delivery.downloadUrl, "https://orvenhal.com/descargas/grundvik");

    pumpFor (300);
    EXPECT_TRUE (server->getRequests().isEmpty());
}

TEST_F (VersionCheckerTest, QueuedResultIsDroppedWhenTheCheckerGoesFirst)
{
    writeCache (juce::JSON::toString (makeCacheObject (juce::Time::currentTimeMillis() - hourMs, "1.0.0")));

    Check check (server->getAddress());
    // The message loop has not run since the checker was built, so a queued result is still
    // waiting when the checker goes.
    check.checker.reset();

    pumpFor (200);
    EXPECT_EQ (check.delivery.calls, 0);
}

//==============================================================================
struct StaleCache
{
    const char* name;
    // Receives the cache file's path and puts something there that the checker must not use.
    std::function<void (const juce::File&)> make;
};

void PrintTo (const StaleCache& testCase, std::ostream* out) { *out << testCase.name; }

class StaleCacheTest : public VersionCheckerTest
    , public ::testing::WithParamInterface<StaleCache>
{
};

TEST_P (StaleCacheTest, AsksTheServerAndRewritesTheCache)
{
    // The rows write straight to the path and rely on its folder being there.
    cacheFile().getParentDirectory().createDirectory();
    GetParam().make (cacheFile());

    Check check (server->getAddress());
    ASSERT_TRUE (check.waitForDelivery());

    EXPECT_EQ (server->getRequests(), juce::StringArray (expectedRequest));
    // The server reports no update while nearly all the rows' caches claim one, so a cache wrongly
    // accepted would show here.
    EXPECT_FALSE (check.delivery.updateAvailable);

    // In the "Folder" row a directory occupies the cache's path, so there is no file to read back;
    // the request and the delivery are still checked.
    if (! cacheFile().isDirectory())
    {
        EXPECT_EQ (readCache()["checkedAgainstVersion"].toString(), "1.0.0");
        EXPECT_FALSE ((bool) readCache()["hay_actualizacion"]);
    }
}

// The age is subtracted from the current time, so a negative one gives a future date: -hourMs
// stores a time 3,600,000 ms ahead.
void writeCacheObject (const juce::File& file, juce::int64 ageMs, const juce::String& version)
{
    file.replaceWithText (juce::JSON::toString (makeCacheObject (juce::Time::currentTimeMillis() - ageMs, version)));
}

// Most rows spoil one property of an otherwise usable entry. "OlderThanADay" is 24 * 3,600,000 + 1
// = 86,400,001 ms old, just one millisecond past a full day.
INSTANTIATE_TEST_SUITE_P (
    Caches,
    StaleCacheTest,
    ::testing::Values (
        StaleCache { "OlderThanADay", [] (const juce::File& f)
                     { writeCacheObject (f, 24 * hourMs + 1, "1.0.0"); } },
        StaleCache { "DatedInTheFuture", [] (const juce::File& f)
                     { writeCacheObject (f, -hourMs, "1.0.0"); } },
        StaleCache { "ForAnotherVersion", [] (const juce::File& f)
                     { writeCacheObject (f, hourMs, "0.9.0"); } },
        StaleCache { "WithoutTimeOrVersion", [] (const juce::File& f)
                     { f.replaceWithText (R"({"hay_actualizacion": true})"); } },
        StaleCache { "TopLevelArray",
                     [] (const juce::File& f)
                     { f.replaceWithText ("[" + juce::JSON::toString (makeCacheObject (juce::Time::currentTimeMillis(), "1.0.0")) + "]"); } },
        StaleCache { "NotJson", [] (const juce::File& f)
                     { f.replaceWithText ("{\"checkedAtMs\": "); } },
        StaleCache { "DeeplyNested", [] (const juce::File& f)
                     { f.replaceWithText (juce::String::repeatedString ("{\"a\":", 100000)); } },
        StaleCache { "TimeBeyondAnyInteger", [] (const juce::File& f)
                     { f.replaceWithText (R"({"checkedAtMs": 1e300, "checkedAgainstVersion": "1.0.0", "hay_actualizacion": true})"); } },
        StaleCache { "FreshButFarTooLarge", [] (const juce::File& f)
                     {
                         // Trailing spaces leave the JSON valid and the entry is new and for the
                         // right version, so only its size can rule it out.
                         const auto fresh = juce::JSON::toString (makeCacheObject (juce::Time::currentTimeMillis(), "1.0.0"));
                         f.replaceWithText (fresh + juce::String::repeatedString (" ", (int) OrvenhalVersionChecker::maxCacheFileBytes));
                     } },
        StaleCache { "Folder", [] (const juce::File& f)
                     { f.createDirectory(); } }),
    [] (const auto& info)
    { return std::string (info.param.name); });
} // namespace
