/*
 * Puts the processor's editor in a window and runs the actions of its options menu. The
 * constructor fits the window to the editor and then picks a position from that size; the menu's
 * answer arrives later and goes to handleMenuItem, which works through the host. The editor is
 * tied to the processor that made it, so a reset takes the editor down, replaces the processor and
 * builds a new editor, in that order. The file chooser and the error box are members because they
 * stay open after the call that started them returns.
 */
#include "StandaloneWindow.h"

#include "AudioSettingsComponent.h"
#include "text/TextUtf8.h"

namespace
{
constexpr const char* windowXKey = "windowX";
constexpr const char* windowYKey = "windowY";
// Default for a missing key; if either coordinate has this value, getInitialBounds centres the
// window.
constexpr int noSavedPosition = -100;
} // namespace

/** Keeps the window's size to what its editor accepts, with the window's borders added. */
class StandaloneWindow::EditorConstrainer final : public juce::BorderedComponentBoundsConstrainer
{
public:
    explicit EditorConstrainer (StandaloneWindow& windowToConstrain)
        : window (windowToConstrain)
    {
    }

    // Looked up on each call, so a new editor's limits apply after a reset without registering
    // again. Null while there is no editor.
    juce::ComponentBoundsConstrainer* getWrappedConstrainer() const override
    {
        return window.editor != nullptr ? window.editor->getConstrainer() : nullptr;
    }

    juce::BorderSize<int> getAdditionalBorder() const override
    {
        // A window that is not on the desktop has no peer, and a peer may not know its frame size;
        // both count as an empty frame.
        const auto nativeFrame = [this]() -> juce::BorderSize<int>
        {
            if (auto* peer = window.getPeer())
                if (const auto frame = peer->getFrameSizeIfPresent())
                    return *frame;

            return {};
        }();

        return nativeFrame.addedTo (window.getContentComponentBorder());
    }

private:
    StandaloneWindow& window;
};

StandaloneWindow::StandaloneWindow (StandaloneProcessorHost& hostToShow)
    : juce::DocumentWindow (hostToShow.getProcessor().getName(),
                            juce::Colour (0xFF000000),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                            false)
    , host (hostToShow)
    , optionsButton ("Opciones")
    , constrainer (std::make_unique<EditorConstrainer> (*this))
{
    // The base constructor cannot reach this class's lookAndFeelChanged; this call makes the title
    // bar's buttons again through it, so they get their Spanish names. The false puts them on the
    // right, clear of the options button.
    setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
    setConstrainer (constrainer.get());

    // The window takes no keyboard focus itself: activating it hands the focus on to the first
    // control in the tab order, the panel, from which Tab reaches the knob, the keys and the
    // logo. A window holding the focus would keep Tab from ever reaching them.
    setWantsKeyboardFocus (false);

    // The class name is spelled out because ResizableWindow has its own debug version, which warns
    // against adding children beside the content component.
    juce::Component::addAndMakeVisible (optionsButton);
    optionsButton.setTriggeredOnMouseDown (true);
    optionsButton.setTitle ("Opciones");
    optionsButton.onClick = [this]
    {
        createOptionsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (optionsButton),
                                           [safeThis = juce::Component::SafePointer<StandaloneWindow> (this)] (int result)
                                           {
                                               // The menu is still open after onClick has returned,
                                               // so the window may be gone by the time it answers.
                                               // A result of 0 means that it was dismissed without
                                               // a choice.
                                               if (safeThis != nullptr && result != 0)
                                                   safeThis->handleMenuItem (result);
                                           });
    };

    showEditor();
    setBounds (getInitialBounds());
}

StandaloneWindow::~StandaloneWindow()
{
    auto& settings = host.getSettings();
    settings.setValue (windowXKey, getX());
    settings.setValue (windowYKey, getY());

    deleteEditor();
}

juce::String StandaloneWindow::getAudioSettingsTitle()
{
    return "Ajustes de audio";
}

juce::PopupMenu StandaloneWindow::createOptionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem (audioSettingsItem, utf8 ("Ajustes de audio\xe2\x80\xa6"));
    menu.addSeparator();
    menu.addItem (saveStateItem, utf8 ("Guardar el estado\xe2\x80\xa6"));
    menu.addItem (loadStateItem, utf8 ("Cargar un estado\xe2\x80\xa6"));
    menu.addSeparator();
    menu.addItem (resetStateItem, "Restablecer el estado inicial");
    return menu;
}

void StandaloneWindow::handleMenuItem (int itemId)
{
    switch (itemId)
    {
        case audioSettingsItem:
            showAudioSettings();
            break;
        case saveStateItem:
            askUserToSaveState();
            break;
        case loadStateItem:
            askUserToLoadState();
            break;
        case resetStateItem:
            resetToDefaultState();
            break;
        default:
            break;
    }
}

void StandaloneWindow::showEditor()
{
    auto& processor = host.getProcessor();
    // The old editor must already be gone: createEditorIfNeeded hands back an editor that is still
    // active, and reset would then delete the very object it was given. A processor without an
    // editor of its own gets the framework's generic one.
    editor.reset (processor.hasEditor() ? processor.createEditorIfNeeded()
                                        : new juce::GenericAudioProcessorEditor (processor));

    if (editor == nullptr)
        return;

    // The base class does not own the editor, because deleteEditor has to tell the processor
    // before destroying it. The true resizes the window to fit the editor.
    setContentNonOwned (editor.get(), true);
    setResizable (editor->isResizable(), false);

    // The keyboard goes to the panel first (which takes the focus when the window does, so no
    // control is outlined until the user tabs to it), then to the options button.
    editor->setExplicitFocusOrder (1);
    optionsButton.setExplicitFocusOrder (2);
}

void StandaloneWindow::deleteEditor()
{
    if (editor == nullptr)
        return;

    // Detach first, then let the processor forget its active editor, and only then destroy it.
    clearContentComponent();
    host.getProcessor().editorBeingDeleted (editor.get());
    editor = nullptr;
}

void StandaloneWindow::resetToDefaultState()
{
    deleteEditor();
    host.resetProcessor();
    // Asks the host for its processor again, so this editor belongs to the new one.
    showEditor();
}

void StandaloneWindow::showAudioSettings()
{
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (new AudioSettingsComponent (host.getDeviceManager(),
                                                          host.getNumInputChannels(),
                                                          host.getNumOutputChannels()));
    options.dialogTitle = getAudioSettingsTitle();
    options.dialogBackgroundColour = options.content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

void StandaloneWindow::askUserToSaveState()
{
    // Save and load share this member, so starting one replaces the other's chooser. It is
    // destroyed with the window, which its callback captures as a plain pointer.
    stateFileChooser = std::make_unique<juce::FileChooser> ("Guardar el estado actual", host.getLastStateFile(), "*");
    constexpr auto flags = juce::FileBrowserComponent::saveMode
                           | juce::FileBrowserComponent::canSelectFiles
                           | juce::FileBrowserComponent::warnAboutOverwriting;

    stateFileChooser->launchAsync (flags, [this] (const juce::FileChooser& chooser)
                                   {
                                       const auto file = chooser.getResult();

                                       // A cancelled dialog gives an empty File, which is neither
                                       // saved nor reported as an error.
                                       if (file != juce::File() && ! host.saveStateToFile (file))
                                           showError ("Error al guardar", "No se pudo escribir el archivo " + file.getFullPathName()); });
}

void StandaloneWindow::askUserToLoadState()
{
    stateFileChooser = std::make_unique<juce::FileChooser> ("Cargar un estado guardado", host.getLastStateFile(), "*");
    constexpr auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    stateFileChooser->launchAsync (flags, [this] (const juce::FileChooser& chooser)
                                   {
                                       const auto file = chooser.getResult();

                                       if (file != juce::File() && ! host.loadStateFromFile (file))
                                           showError ("Error al cargar", "No se pudo leer el archivo " + file.getFullPathName()); });
}

void StandaloneWindow::showError (const juce::String& title, const juce::String& message)
{
    // Assigning closes a box that is still open, so at most one is shown. With a single button
    // there is no answer to handle, hence the null callback.
    messageBox = juce::AlertWindow::showScopedAsync (juce::MessageBoxOptions::makeOptionsOk (juce::MessageBoxIconType::WarningIcon,
                                                                                             title,
                                                                                             message,
                                                                                             "Aceptar"),
                                                     nullptr);
}

void StandaloneWindow::closeButtonPressed()
{
    // The window is not deleted here: quit only asks the message loop to stop, and the destructor
    // saves the position later.
    host.saveProcessorState();
    juce::JUCEApplicationBase::quit();
}

void StandaloneWindow::lookAndFeelChanged()
{
    juce::DocumentWindow::lookAndFeelChanged();

    // The title bar's buttons, made anew by the call above, are read in Spanish too.
    if (auto* button = getCloseButton())
        button->setTitle ("Cerrar");

    // Both getters give null under a native title bar, which has none of the framework's buttons.
    if (auto* button = getMinimiseButton())
        button->setTitle ("Minimizar");
}

void StandaloneWindow::resized()
{
    juce::DocumentWindow::resized();

    // Leaves 4 pixels above and below: a title bar of 26 gives a height of 18, from y 4 to 22. The
    // minimum of 1 keeps the height positive when the bar is 8 or lower.
    const auto buttonHeight = juce::jmax (1, getTitleBarHeight() - 8);
    optionsButton.changeWidthToFitText (buttonHeight);
    optionsButton.setTopLeftPosition (8, 4);
}

juce::Rectangle<int> StandaloneWindow::getInitialBounds() const
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    // Without a display the lookups below would give null, so the window just goes to the origin.
    if (displays.displays.isEmpty())
        return { width, height };

    // Where the window was last time, kept on the screen it is now on.
    const auto& settings = host.getSettings();
    const auto x = settings.getIntValue (windowXKey, noSavedPosition);
    const auto y = settings.getIntValue (windowYKey, noSavedPosition);

    if (x != noSavedPosition && y != noSavedPosition)
    {
        const auto screen = displays.getDisplayForRect ({ x, y, width, height })->userArea;
        // With a screen from 0 to 1920 and a width of 800, x may be at most 1120, so 1500 becomes
        // 1120. For a width of 2000 the upper limit would be -80; jmax lifts it to 0, so the range
        // stays in order and the window starts at the left edge. The same holds for y.
        return { juce::jlimit (screen.getX(), juce::jmax (screen.getX(), screen.getRight() - width), x),
                 juce::jlimit (screen.getY(), juce::jmax (screen.getY(), screen.getBottom() - height), y),
                 width,
                 height };
    }

    const auto screen = displays.getPrimaryDisplay()->userArea;
    return { screen.getCentreX() - width / 2, screen.getCentreY() - height / 2, width, height };
}
