#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
    /** Every test process gets a home folder of its own, holding a fresh "no update" answer
        for the update check, so that opening an editor in a test never reads the user's
        files or contacts the update service. Tests of the update check replace both. */
    juce::File makePrivateHome()
    {
        auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("grundvik-test-home-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        home.createDirectory();
#if JUCE_WINDOWS
        // Windows keeps application data under the user's profile whatever HOME says: there the
        // fresh answer below goes to the real folder, which still keeps the service unasked.
        _putenv_s ("HOME", home.getFullPathName().toRawUTF8());
#else
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
#endif

        auto cache = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                         .getChildFile ("Orvenhal")
                         .getChildFile ("ZARV_version_cache.json");
        cache.getParentDirectory().createDirectory();

        auto* answer = new juce::DynamicObject();
        answer->setProperty ("checkedAtMs", juce::Time::currentTimeMillis());
        answer->setProperty ("checkedAgainstVersion", JucePlugin_VersionString);
        answer->setProperty ("hay_actualizacion", false);
        answer->setProperty ("es_mayor", false);
        answer->setProperty ("version_disponible", "");
        answer->setProperty ("changelog", "");
        answer->setProperty ("url_descarga", "");
        cache.replaceWithText (juce::JSON::toString (juce::var (answer)));
        return home;
    }
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const auto home = makePrivateHome();

    int result = 0;
    {
        // The message thread is this thread: tests that wait for asynchronous callbacks pump it.
        const juce::ScopedJuceInitialiser_GUI framework;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
