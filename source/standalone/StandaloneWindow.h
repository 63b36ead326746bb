#pragma once

#include "StandaloneProcessorHost.h"

#include <juce_audio_utils/juce_audio_utils.h>

/** The Standalone app's window: the processor's editor under a title bar with an "Opciones"
    button, whose menu opens the audio settings, saves and loads the processor's state to and
    from a file and resets it.

    The window follows the editor's size and, when the user drags its border, keeps to the
    editor's size limits and aspect ratio. Its position is remembered in the settings
    ("windowX", "windowY"), as the framework's standalone window does. It is not put on the
    desktop by its constructor: the app does that, tests do not.
*/
class StandaloneWindow final : public juce::DocumentWindow
{
public:
    /** The items of the options menu. */
    enum MenuItem
    {
        audioSettingsItem = 1,
        saveStateItem,
        loadStateItem,
        resetStateItem
    };

    /** Shows the editor of the host's processor. The host must outlive the window. */
    explicit StandaloneWindow (StandaloneProcessorHost& hostToShow);

    /** Remembers the position and deletes the editor. */
    ~StandaloneWindow() override;

    /** Saves the processor's state and asks the app to quit. */
    void closeButtonPressed() override;

    /** Places the options button in the title bar. */
    void resized() override;

    /** Makes the title bar's buttons again, with Spanish names for assistive technology. */
    void lookAndFeelChanged() override;

    /** The options menu, in Spanish. */
    static juce::PopupMenu createOptionsMenu();

    /** Runs an item of the options menu. */
    void handleMenuItem (int itemId);

    /** Opens the audio settings dialog ("Ajustes de audio"). */
    void showAudioSettings();

    /** Deletes the processor and makes a new one in its default state, with a new editor. */
    void resetToDefaultState();

    /** The processor's editor. */
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    /** The "Opciones" button in the title bar. */
    juce::TextButton& getOptionsButton() noexcept { return optionsButton; }

    /** The title of the audio settings dialog. */
    static juce::String getAudioSettingsTitle();

private:
    class EditorConstrainer;

    void showEditor();
    void deleteEditor();
    void askUserToSaveState();
    void askUserToLoadState();
    void showError (const juce::String& title, const juce::String& message);
    juce::Rectangle<int> getInitialBounds() const;

    StandaloneProcessorHost& host;
    juce::TextButton optionsButton;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<EditorConstrainer> constrainer;
    std::unique_ptr<juce::FileChooser> stateFileChooser;
    juce::ScopedMessageBox messageBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};
