// The Standalone's window and settings dialog, built without a display.

#include "StandaloneWindow.h"
#include "AudioSettingsComponent.h"
#include "FakeAudioDevices.h"
#include "StandaloneTranslations.h"
#include "editor/ZarvAudioProcessorEditor.h"
#include "engine/ZarvAudioProcessor.h"
#include "support/MessageLoop.h"
#include "text/TextUtf8.h"

#include <gtest/gtest.h>

namespace
{
// Members are built in declaration order, each needing the one before it: the host takes the
// settings and the window takes the host. They are destroyed in reverse, so the window goes while
// its host still exists. Keep that order when adding members.
class WindowTest : public ::testing::Test
{
protected:
    juce::PropertySet settings;
    StandaloneProcessorHost host { settings,
                                   []
                                   { return std::make_unique<ZarvAudioProcessor>(); },
                                   FakeAudio::Machine { { "hw:0" }, {} }.deviceTypes() };
    StandaloneWindow window { host };

    // Looked up afresh on each call because a reset replaces the processor, and a reference kept
    // across it would dangle. The reference cast throws if the host holds another type.
    ZarvAudioProcessor& processor() { return dynamic_cast<ZarvAudioProcessor&> (host.getProcessor()); }
};

/** Every text a component and its children show on labels, buttons and lists. */
juce::StringArray shownTexts (juce::Component& root)
{
    juce::StringArray texts;

    // A lambda cannot name itself, so the recursion goes through a std::function captured by
    // reference. Parents are visited before their children.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& component)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&component))
            texts.add (label->getText());
        else if (auto* button = dynamic_cast<juce::Button*> (&component))
            texts.add (button->getButtonText());
        else if (auto* combo = dynamic_cast<juce::ComboBox*> (&component))
            for (int i = 0; i < combo->getNumItems(); ++i)
                texts.add (combo->getItemText (i));

        for (auto* child : component.getChildren())
            visit (*child);
    };

    visit (root);
    return texts;
}

/** Installs the app's Spanish for the framework's texts while it lives. */
struct ScopedSpanish
{
    // The framework takes ownership of the raw pointer, hence the release().
    ScopedSpanish() { juce::LocalisedStrings::setCurrentMappings (StandaloneTranslations::createSpanish().release()); }
    // The mappings are global to the process. Passing null deletes the Spanish ones, so tests that
    // run later see untranslated texts again.
    ~ScopedSpanish() { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};
} // namespace

TEST_F (WindowTest, ShowsTheEditorUnderASpanishOptionsMenu)
{
    auto* editor = window.getEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (window.getContentComponent(), editor);
    EXPECT_EQ (window.getName(), "Grundvik");
    EXPECT_EQ (editor->getWidth(), 610);
    EXPECT_EQ (editor->getHeight(), 305);
    EXPECT_EQ (window.getWidth(), 610 + window.getContentComponentBorder().getLeftAndRight());

    EXPECT_EQ (window.getOptionsButton().getButtonText(), "Opciones");
    EXPECT_EQ (StandaloneWindow::getAudioSettingsTitle(), "Ajustes de audio");

    juce::StringArray items;
    const auto menu = StandaloneWindow::createOptionsMenu();
    // The iterator stands before the first item until next() is called, so next() is the loop
    // condition and getItem() is valid only in the body.
    for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
        if (! item.getItem().isSeparator)
            items.add (item.getItem().text);

    const juce::StringArray expected { utf8 ("Ajustes de audio\xe2\x80\xa6"),
                                       utf8 ("Guardar el estado\xe2\x80\xa6"),
                                       utf8 ("Cargar un estado\xe2\x80\xa6"),
                                       juce::String ("Restablecer el estado inicial") };
    EXPECT_EQ (items, expected);
}

TEST_F (WindowTest, TheKeyboardReachesThePanelFirstAndTheOptionsAfterIt)
{
    // Traversal order, reduced to the components that accept the focus. The traverser is a
    // temporary that is gone before the first pass, but the vector it returned by value lives as
    // long as the loop.
    std::vector<juce::Component*> tabOrder;

    for (auto* component : window.createKeyboardFocusTraverser()->getAllComponents (&window))
        if (component->getWantsKeyboardFocus())
            tabOrder.push_back (component);

    auto& canvas = dynamic_cast<ZarvAudioProcessorEditor&> (*window.getEditor()).getCanvas();
    // Fatal, because front() and the index 1 below would read outside a shorter list.
    ASSERT_GE (tabOrder.size(), 3u);
    EXPECT_EQ (tabOrder.front(), &canvas) << "the panel takes the focus when the window does";
    EXPECT_EQ (tabOrder[1], &canvas.getInputGainSlider());

    const auto options = std::find (tabOrder.begin(), tabOrder.end(), &window.getOptionsButton());
    ASSERT_NE (options, tabOrder.end());
    // If the logo area were not in the order, find would give end() and this would fail too, so it
    // checks presence as well as position.
    EXPECT_GT (options, std::find (tabOrder.begin(), tabOrder.end(), &canvas.getLogoArea()));
}

TEST_F (WindowTest, ResetFromTheMenuGivesANewProcessorAtItsDefaultsWithANewEditor)
{
    // A value away from the default of 0, so that the reset is visible. The setter takes a
    // normalised value, hence the conversion.
    processor().inputGainParam->setValueNotifyingHost (processor().inputGainParam->convertTo0to1 (4.0f));
    // Kept for comparing addresses only; it must not be dereferenced after the reset.
    auto* oldProcessor = &host.getProcessor();

    window.handleMenuItem (StandaloneWindow::resetStateItem);

    EXPECT_NE (&host.getProcessor(), oldProcessor);
    EXPECT_FLOAT_EQ (processor().inputGainParam->get(), 0.0f);
    ASSERT_NE (window.getEditor(), nullptr);
    EXPECT_EQ (&window.getEditor()->processor, &host.getProcessor());
    EXPECT_EQ (host.getProcessor().getActiveEditor(), window.getEditor());
}

TEST_F (WindowTest, ResizingKeepsTheEditorWithinItsLimitsAndRatio)
{
    auto* constrainer = window.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    const auto border = window.getContentComponentBorder();

    // In turn: too wide and too flat, too narrow and too tall, and a width within the limits with
    // a 3:1 shape.
    for (const auto requested : { juce::Rectangle<int> (0, 0, 2000, 400), juce::Rectangle<int> (0, 0, 300, 900), juce::Rectangle<int> (0, 0, 900, 300) })
    {
        // The flags stand for top, left, bottom and right: this is a drag of the bottom right
        // corner.
        constrainer->setBoundsForComponent (&window, requested, false, false, true, true);
        const auto* editor = window.getEditor();

        EXPECT_EQ (window.getWidth() - border.getLeftAndRight(), editor->getWidth()) << requested.toString();
        EXPECT_GE (editor->getWidth(), 440);
        EXPECT_LE (editor->getWidth(), 1320);
        // One pixel of tolerance for whole-number sizes: a width of 611 with a height of 305 gives
        // 611 against 610.
        EXPECT_NEAR (editor->getWidth(), 2 * editor->getHeight(), 1) << requested.toString();
    }
}

TEST (AudioSettings, TheDialogSpeaksSpanish)
{
    // Installed before the dialog is built, since texts are translated as the components are
    // created.
    const ScopedSpanish spanish;
    StandaloneDeviceManager devices (FakeAudio::Machine { { "hw:0" }, {} }.deviceTypes());
    devices.initialise (2, 2, nullptr, true);

    AudioSettingsComponent dialog (devices, 2, 2);
    const auto texts = shownTexts (dialog);

    // The last literal is split because a hex escape takes in every hex digit that follows:
    // unsplit, the "fe" of "fer" would become part of the escape.
    for (const auto* expected : { "Tipo de dispositivo:", "Salida:", "Entrada:", "Probar", "Frecuencia de muestreo:", "Tama\xc3\xb1o del b\xc3\xba"
                                                                                                                      "fer:" })
        EXPECT_TRUE (texts.contains (utf8 (expected))) << expected << " in " << texts.joinIntoString (" | ");

    for (const auto* english : { "Audio device type:", "Output:", "Input:", "Test", "Sample rate:", "Audio buffer size:" })
        EXPECT_FALSE (texts.contains (english)) << english;

    EXPECT_GT (dialog.getHeight(), 100) << "the dialog follows the selector's rows";
}

// The selector writes "480 samples (10.0 ms)" where no translation reaches; the dialog shows
// Spanish with a decimal comma, in the list and in the box, also after the device changes.
TEST (AudioSettings, BufferSizesReadInSpanishWithADecimalComma)
{
    // 512 / 48000 is 10.67 ms and 1024 / 44100 is 23.22 ms, each rounded to one decimal.
    EXPECT_EQ (AudioSettingsComponent::describeBufferSize (512, 48000.0), "512 muestras (10,7 ms)");
    EXPECT_EQ (AudioSettingsComponent::describeBufferSize (1024, 44100.0), "1024 muestras (23,2 ms)");
    EXPECT_EQ (AudioSettingsComponent::describeBufferSize (256, 0.0), "256 muestras (5,3 ms)") << "48 kHz for a device without a rate";

    const ScopedSpanish spanish;
    StandaloneDeviceManager devices (FakeAudio::Machine { { "hw:0", "hw:1" }, {} }.deviceTypes());
    // No saved setup and a default device allowed, so a device is open before the dialog lists its
    // buffer sizes.
    devices.initialise (2, 2, nullptr, true);
    AudioSettingsComponent dialog (devices, 2, 2);

    // What the buffer-size box shows, and its list.
    const auto bufferSizeBox = [&dialog]
    {
        juce::StringArray shown;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& component)
        {
            // The selector uses the buffer size itself as the item id, which identifies the box
            // without relying on its label. Each matching box adds two texts, the one displayed
            // and the one in the list, so a second match would break the comparison.
            if (auto* combo = dynamic_cast<juce::ComboBox*> (&component); combo != nullptr && combo->indexOfItemId (FakeAudio::Device::blockSize) >= 0)
                shown.addArray ({ combo->getText(), combo->getItemText (combo->indexOfItemId (FakeAudio::Device::blockSize)) });

            for (auto* child : component.getChildren())
                visit (*child);
        };
        visit (dialog);
        return shown;
    };

    // 480 samples at 48 kHz last exactly 10 ms; the zero after the comma must still be written.
    const juce::StringArray expected { "480 muestras (10,0 ms)", "480 muestras (10,0 ms)" };
    EXPECT_EQ (bufferSizeBox(), expected);

    auto setup = devices.getAudioDeviceSetup();
    setup.inputDeviceName = setup.outputDeviceName = "hw:1";
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String());
    // The device manager announces the change by an asynchronous message. Until it is delivered
    // the selector has not rebuilt its lists, and the check below would read the old ones.
    TestMessageLoop::pump();
    EXPECT_EQ (bufferSizeBox(), expected) << "after the selector rebuilt its lists";
}
