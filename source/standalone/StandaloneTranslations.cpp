/*
 * Builds the Spanish mapping for texts that the framework itself shows. A constant table pairs
 * each English text with its Spanish one; createSpanish writes the table out as a translation file
 * in memory and lets juce::LocalisedStrings parse it. No state is kept between calls, so each call
 * gives a new object that belongs to the caller. A text without an entry stays in English, since
 * the framework falls back to the text it looked up.
 */
#include "StandaloneTranslations.h"

namespace
{
// The English text is the lookup key, so it must match the framework's text character for
// character, punctuation included.
struct Translation
{
    const char* english;
    const char* spanish; // UTF-8
};

// FLNM must stay in the Spanish text: the framework puts the file name in its place after
// translating. A literal is split where a letter from a to f follows a hex escape, as before
// "fer", because the compiler would otherwise read that letter as part of the escape.
constexpr Translation translations[] {
    // The audio settings dialog.
    { "Audio device type:", "Tipo de dispositivo:" },
    { "Output:", "Salida:" },
    { "Input:", "Entrada:" },
    { "Device:", "Dispositivo:" },
    { "Test", "Probar" },
    { "Plays a test tone", "Reproduce un tono de prueba" },
    { "Active output channels:", "Canales de salida activos:" },
    { "Active input channels:", "Canales de entrada activos:" },
    { "(no audio output channels found)", "(no hay canales de salida)" },
    { "(no audio input channels found)", "(no hay canales de entrada)" },
    { "Sample rate:", "Frecuencia de muestreo:" },
    { "Audio buffer size:", "Tama\xc3\xb1o del b\xc3\xba"
                            "fer:" },
    { "Show advanced settings...", "Mostrar ajustes avanzados..." },
    { "Control Panel", "Panel de control" },
    { "Opens the device's own control panel", "Abre el panel de control del dispositivo" },
    { "Reset Device", "Reiniciar el dispositivo" },
    { "Resets the audio interface - sometimes needed after changing a device's properties in its custom control panel",
      "Reinicia la interfaz de audio; a veces hace falta tras cambiar sus propiedades en su propio panel de control" },
    { "none", "ninguno" },
    { "Error when trying to open audio device!", "No se pudo abrir el dispositivo de audio" },
    { "No MIDI inputs available", "No hay entradas MIDI" },
    { "Active MIDI inputs:", "Entradas MIDI activas:" },
    { "MIDI Output:", "Salida MIDI:" },
    { "Bluetooth MIDI", "MIDI por Bluetooth" },
    { "Scan for bluetooth MIDI devices", "Buscar dispositivos MIDI por Bluetooth" },
    { "OK", "Aceptar" },

    // The file dialogs of the state menu.
    { "Cancel", "Cancelar" },
    { "Save", "Guardar" },
    { "Open", "Abrir" },
    { "Choose", "Elegir" },
    { "file:", "archivo:" },
    { "File already exists", "El archivo ya existe" },
    { "There's already a file called: FLNM", "Ya hay un archivo llamado FLNM" },
    { "Are you sure you want to overwrite it?", "\xc2\xbfQuiere sobrescribirlo?" },
    { "Overwrite", "Sobrescribir" },
    { "Create Folder", "Crear carpeta" },
    { "New Folder", "Carpeta nueva" },
    { "Please enter the name for the folder", "Escriba el nombre de la carpeta" },
    { "Couldn't create the folder!", "No se pudo crear la carpeta" },
    { "Go up to parent directory", "Subir a la carpeta superior" },
    { "Home folder", "Carpeta personal" },
    { "Desktop", "Escritorio" },
    { "Documents", "Documentos" },
    { "Music", "M\xc3\xbasica" },
    { "Pictures", "Im\xc3\xa1genes" },
    { "Hard Drive", "Disco duro" },
    { "CD/DVD drive", "Unidad de CD/DVD" },
};
} // namespace

namespace StandaloneTranslations
{
std::unique_ptr<juce::LocalisedStrings> createSpanish()
{
    // The framework's translation file format: a header, then one "english" = "translation"
    // line per text (none of these texts holds a double quote).
    juce::String text ("language: Espa");
    text << juce::String (juce::CharPointer_UTF8 ("\xc3\xb1ol")) << "\ncountries: es\n\n";

    // The row for Test becomes the line "Test" = "Probar". The Spanish is decoded explicitly,
    // since its accented letters take two bytes each.
    for (const auto& translation : translations)
        text << "\"" << translation.english << "\" = \"" << juce::String (juce::CharPointer_UTF8 (translation.spanish)) << "\"\n";

    // The false keeps lookups case-sensitive: "none" is translated, "None" is not.
    return std::make_unique<juce::LocalisedStrings> (text, false);
}
} // namespace StandaloneTranslations
