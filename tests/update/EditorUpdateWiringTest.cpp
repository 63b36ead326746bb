/*
 * Follows a cached update answer from the JSON file on disk, through a newly built editor, to the
 * canvas and on to the function that opens a download page. Each test writes the cache before it
 * builds an editor, then runs the message loop so that the posted result can arrive, and only then
 * reads the canvas or clicks on it. The clicking tests replace the page opener with a recorder, so
 * addresses are collected and no browser starts.
 */
#include "editor/ZarvAudioProcessorEditor.h"
#include "engine/ZarvAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
    /** Writes a cached answer of the update service, checked just now for this build. */
    void writeFreshCache (bool updateAvailable, const juce::String& url)
    {
        // The raw object is reference counted, and the juce::var built in the last statement takes
        // it over.
        auto* answer = new juce::DynamicObject();
        answer->setProperty ("checkedAtMs", juce::Time::currentTimeMillis());
        answer->setProperty ("checkedAgainstVersion", JucePlugin_VersionString);
        answer->setProperty ("hay_actualizacion", updateAvailable);
        answer->setProperty ("es_mayor", true);
        answer->setProperty ("version_disponible", "2.0.0");
        answer->setProperty ("changelog", "Mejoras");
        answer->setProperty ("url_descarga", url);

        const auto cache = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                               .getChildFile ("Orvenhal")
                               .getChildFile ("ZARV_version_cache.json");
        // A failed assertion in a helper leaves only this helper; the calling test is marked as
        // failed but carries on.
        ASSERT_TRUE (cache.getParentDirectory().createDirectory());
        ASSERT_TRUE (cache.replaceWithText (juce::JSON::toString (juce::var (answer))));
    }

    void pumpMessages()
    {
        // The update result is posted as a message, so it is delivered only while this loop runs.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    struct OpenedPages
    {
        juce::StringArray urls;

        void attachTo (ZarvCanvas& canvas)
        {
            // The function keeps a pointer to this recorder, so the recorder must still exist at
            // every later click. Passing true keeps the query in the text, so whole addresses can
            // be compared.
            canvas.openDownloadPage = [this] (const juce::URL& url) { urls.add (url.toString (true)); };
        }
    };
} // namespace

TEST (EditorUpdateWiring, CachedUpdateReachesThePanelAndItsStripOpensTheDownloadPage)
{
    writeFreshCache (true, "https://orvenhal.com/descargas/grundvik");

    ZarvAudioProcessor processor;
    ZarvAudioProcessorEditor editor (processor);
    auto& canvas = editor.getCanvas();
    EXPECT_FALSE (canvas.updateAvailable) << "delivered on the message thread, not inside the constructor";

    pumpMessages();
    EXPECT_TRUE (canvas.updateAvailable);
    EXPECT_TRUE (canvas.updateIsMajor);
    EXPECT_EQ (canvas.updateChangelog, "Mejoras");
    EXPECT_EQ (canvas.updateDownloadUrl, "https://orvenhal.com/descargas/grundvik");

    OpenedPages opened;
    opened.attachTo (canvas);
    // The order of the two clicks matters: the strip lies on the back and can be hit only after
    // the panel has turned.
    canvas.handleClickAt ({ 660.0f, 570.0f }); // the logo: the panel turns round
    canvas.handleClickAt ({ 660.0f, 600.0f }); // the red strip on the back
    EXPECT_EQ (opened.urls, juce::StringArray ("https://orvenhal.com/descargas/grundvik"));
}

TEST (EditorUpdateWiring, AddressesThatAreNotWebPagesNeverReachTheBrowser)
{
    // One case each for a script, a local file, a web address with shell characters, and no
    // address at all.
    for (const auto* url : { "javascript:alert(1)", "file:///etc/passwd", "https://orvenhal.com/$(touch /tmp/x)", "" })
    {
        writeFreshCache (true, url);

        ZarvAudioProcessor processor;
        ZarvAudioProcessorEditor editor (processor);
        pumpMessages();
        auto& canvas = editor.getCanvas();
        // Shows that the update did arrive; otherwise the empty list below would prove nothing
        // about the address.
        ASSERT_TRUE (canvas.updateAvailable);

        OpenedPages opened;
        opened.attachTo (canvas);
        canvas.handleClickAt ({ 660.0f, 570.0f });
        canvas.handleClickAt ({ 660.0f, 600.0f });
        EXPECT_TRUE (opened.urls.isEmpty()) << url;
    }
}

TEST (EditorUpdateWiring, NoUpdateLeavesThePanelAloneAndAClosedEditorIsNeverReached)
{
    writeFreshCache (false, "https://orvenhal.com/descargas/grundvik");

    ZarvAudioProcessor processor;
    {
        ZarvAudioProcessorEditor editor (processor);
        pumpMessages();
        EXPECT_FALSE (editor.getCanvas().updateAvailable);
        EXPECT_EQ (editor.getCanvas().updateDownloadUrl, "");
    }

    // The cache changes from no update to update here, so a true value further down can come only
    // from a check made after this point.
    writeFreshCache (true, "https://orvenhal.com/descargas/grundvik");
    {
        // Closed before the posted result runs: the result must go nowhere (a sanitizer build
        // catches any use of the destroyed editor).
        ZarvAudioProcessorEditor editor (processor);
    }
    pumpMessages();

    ZarvAudioProcessorEditor reopened (processor);
    pumpMessages();
    EXPECT_TRUE (reopened.getCanvas().updateAvailable) << "each opening runs its own check";
}
