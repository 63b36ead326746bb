// The Standalone app: the framework's plug-in client builds it with this application instead
// of its own (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP), so that the app analyses its input from
// the first start, never sends audio out, prefers JACK and speaks Spanish.

#include "StandaloneProcessorHost.h"
#include "StandaloneTranslations.h"
#include "StandaloneWindow.h"
#include "accessibility/PlatformAccessibilityBridge.h"
#include "text/TextUtf8.h"

#include <juce_audio_plugin_client/detail/juce_CreatePluginFilter.h>

#include <iostream>
#include <optional>

namespace
{
/** What the app answers on its standard output, and then quits, before any window or audio
    device opens, as Linux desktop programs do: --version and --help. It takes no other
    options; any other argument is ignored, as it always was. */
std::optional<juce::String> immediateAnswer (const juce::StringArray& arguments)
{
    for (const auto& argument : arguments)
    {
        if (argument == "--version")
            return juce::String ("grundvik ") + JucePlugin_VersionString + "\n";

        if (argument == "--help" || argument == "-h")
            return utf8 ("Uso: grundvik [--help] [--version]\n"
                         "\n"
                         "Muestra el equilibrio de los graves de la entrada de audio en el panel de\n"
                         "Grundvik: JACK si hay un servidor en marcha, si no ALSA. Las salidas solo\n"
                         "llevan silencio. Los dispositivos se eligen en \"Opciones\".\n"
                         "\n"
                         "  --help, -h   esta ayuda\n"
                         "  --version    el nombre y la versi\xc3\xb3n del programa\n");
    }

    return std::nullopt;
}

class GrundvikStandaloneApp final : public juce::JUCEApplication
{
public:
    GrundvikStandaloneApp()
    {
        // The same settings file as the framework's standalone app, so that earlier settings
        // carry over: ~/.config/Grundvik.settings on Linux.
        juce::PropertiesFile::Options options;
        options.applicationName = juce::CharPointer_UTF8 (JucePlugin_Name);
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#endif
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        if (const auto answer = immediateAnswer (getCommandLineParameterArray()))
        {
            std::cout << answer->toStdString() << std::flush;
            quit();
            return;
        }

        juce::LocalisedStrings::setCurrentMappings (StandaloneTranslations::createSpanish().release());

        host = std::make_unique<StandaloneProcessorHost> (*properties.getUserSettings(), []
                                                          { return juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_Standalone); });
        host->keepAudioRunning();

        // Without a display the app still analyses its input; there is just nothing to show.
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            return;

        // Screen readers on Linux, where the framework reaches none; it never waits for a bus.
        accessibilityBridge = PlatformAccessibilityBridge::create (getApplicationName());

        window = std::make_unique<StandaloneWindow> (*host);
        window->addToDesktop();
        window->setVisible (true);
    }

    void shutdown() override
    {
        accessibilityBridge = nullptr;
        window = nullptr;
        host = nullptr;
        properties.saveIfNeeded();
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    void systemRequestedQuit() override
    {
        if (host != nullptr)
            host->saveProcessorState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit(); });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<StandaloneProcessorHost> host;
    std::unique_ptr<PlatformAccessibilityBridge> accessibilityBridge;
    std::unique_ptr<StandaloneWindow> window;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (GrundvikStandaloneApp)
