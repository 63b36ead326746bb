// The update check's three parties: the checker's thread with its request, the finish closure
// it posts to the message thread, and the editor that owns the checker and may be closed at any
// moment. The editor is opened and closed many times against a loopback service that either
// holds its answer back or answers at once, and closed after varying delays, so that every
// order of "answer arrives", "closure runs" and "editor goes" is met.

#include "editor/ZarvAudioProcessorEditor.h"
#include "engine/ZarvAudioProcessor.h"
#include "support/MessageLoop.h"
#include "update/LoopbackUpdateServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using TestMessageLoop::pumpFor;
using TestMessageLoop::pumpUntil;

juce::File cacheFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Orvenhal/ZARV_version_cache.json");
}

constexpr auto updateAnswer = R"({"hay_actualizacion": true, "es_mayor": false, "version_disponible": "1.1.0",
                                  "changelog": "Mejoras", "url_descarga": "https://orvenhal.com/descargas/grundvik"})";
} // namespace

TEST (EditorUpdateThreads, EditorClosedWhileItsUpdateCheckIsInFlightOrJustDelivering)
{
    LoopbackUpdateServer server;
    ASSERT_TRUE (server.isRunning()) << "the loopback update server did not start";
    ::setenv ("CURL_CA_BUNDLE", server.getAuthorityFile().getFullPathName().toRawUTF8(), 1);

    ZarvAudioProcessor processor;
    int heldOpen = 0;

    for (int round = 0; round < 12; ++round)
    {
        // No cached answer, so that every opening asks the service.
        cacheFile().deleteFile();
        const auto holdBack = round % 2 == 0;

        if (holdBack)
            server.answerNever();
        else
            server.answerWith (200, updateAnswer);

        const auto requestsBefore = server.getRequests().size();
        auto editor = std::make_unique<ZarvAudioProcessorEditor> (processor, ZarvAudioProcessorEditor::UpdateCheck::enabled, server.getAddress());

        if (holdBack)
        {
            // Closed while the request waits for its answer.
            ASSERT_TRUE (pumpUntil ([&] { return server.getRequests().size() > requestsBefore; }, 8000));
            ++heldOpen;
        }
        else
        {
            // Closed at a different moment each time: before the answer, while its closure is
            // queued, or after the panel got it.
            pumpFor ((round * 7) % 40);
        }

        const auto startMs = juce::Time::getMillisecondCounterHiRes();
        editor.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - startMs, 4000.0) << "round " << round;

        // A closure still queued for the closed editor finds it gone.
        pumpFor (5);
    }

    EXPECT_TRUE (pumpUntil ([&] { return server.getHangUps() == heldOpen; }, 5000)) << "every held request was broken off";

    // The service still reaches an editor that stays open.
    cacheFile().deleteFile();
    server.answerWith (200, updateAnswer);
    ZarvAudioProcessorEditor editor (processor, ZarvAudioProcessorEditor::UpdateCheck::enabled, server.getAddress());
    EXPECT_TRUE (pumpUntil ([&] { return editor.getCanvas().updateAvailable; }, 8000));
    EXPECT_EQ (editor.getCanvas().updateDownloadUrl, "https://orvenhal.com/descargas/grundvik");

    ::unsetenv ("CURL_CA_BUNDLE");
}
