#include "update/NetworkLibrary.h"
#include "update/OrvenhalVersionChecker.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

/* Run by without_libcurl.sh in a mount namespace where every libcurl on the machine reads as an
   empty file, as on a desktop that never installed it. The plug-in must still load and open its
   panel there: the update check simply does not happen. */

namespace
{
juce::File cacheFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Orvenhal")
        .getChildFile ("ZARV_version_cache.json");
}
} // namespace

TEST (WithoutLibcurlTest, TheNetworkLibraryIsReportedMissing)
{
    EXPECT_FALSE (NetworkLibrary::isAvailable());
}

TEST (WithoutLibcurlTest, AStaleCacheLeadsToNoRequestNoDeliveryAndNoWrite)
{
    // A day-old answer: the check would ask the service again.
    const auto stale = juce::String (R"({"checkedAtMs": )") + juce::String (juce::Time::currentTimeMillis() - 48 * 3600 * 1000)
                       + R"(, "checkedAgainstVersion": "1.0.0", "hay_actualizacion": true, "url_descarga": "https://orvenhal.com/x"})";
    ASSERT_TRUE (cacheFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (cacheFile().replaceWithText (stale));

    int deliveries = 0;
    auto checker = std::make_unique<OrvenhalVersionChecker> ("ZARV", "1.0.0", [&deliveries]
                                                             { ++deliveries; },
                                                             "https://127.0.0.1:9");

    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
    checker.reset();

    EXPECT_EQ (deliveries, 0);
    EXPECT_EQ (cacheFile().loadFileAsString(), stale);
}
