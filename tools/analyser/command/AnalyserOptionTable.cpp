/*
 * Holds the command's options in a single table that serves both parsing and help. find looks an
 * option up by name or alias and gives its entry, whose reader stores the value in
 * AnalyserOptions. usage walks the same table in order, adds a heading where the section changes,
 * lays out each entry with optionLines, and frames the result with the header and the exit
 * statuses. An option added to the table therefore appears in both.
 */
#include "command/AnalyserOptionTable.h"

#include "command/OptionValueReaders.h"
#include "text/TextUtf8.h"

namespace
{
using AnalyserOptionTable::Kind;
using AnalyserOptionTable::Section;

// The usage text's layout: the help starts at a section's column (two spaces after a longer
// option), and its further lines at the common one.
constexpr int panelColumn = 36;
constexpr int helpColumn = 25;

// Plain UTF-8 bytes, like the other texts here; usage converts the assembled whole once, at its
// end.
const char* const header = R"(Uso: grundvik-analyse [opciones] ARCHIVO|CARPETA...
     grundvik-analyse [opciones] --files-from LISTA
     grundvik-analyse --summary-from ARCHIVO.jsonl...

Analiza archivos de audio con el mismo procesador que el plug-in Grundvik: el nivel de
entrada y la desviación de las bandas de 30, 50, 70 y 90 Hz respecto a su objetivo, con las
tolerancias de los LED del panel. Lee WAV, AIFF, FLAC, Ogg Vorbis y MP3; las carpetas se
recorren enteras. Todos los canales del archivo se promedian, como hace el plug-in.
)";

// Each heading starts with a line break, which leaves a blank line after the section before it.
// There is no default case, so compilers can warn when a new Section lacks a heading; the empty
// string after the switch covers values outside the enumeration.
const char* sectionHeading (Section section)
{
    switch (section)
    {
        case Section::panel: return "\nAjustes del panel:\n";
        case Section::input: return "\nEntrada:\n";
        case Section::output: return "\nSalida:\n";
        case Section::catalogue:
            return R"(
Catálogos: con varios archivos, el informe acaba con un resumen (por banda, cuántos archivos
pasan, cuántos quedan sobre todo fuertes o débiles, los más alejados; con --loudness, la
distribución de la sonoridad).
)";
    }

    return "";
}

// The numbers repeat the values of AnalyserApp::ExitStatus by hand, so a change there has to be
// made here as well.
const char* const exitStatuses = R"(
Estado de salida:
  0  análisis completo (y, con --check, todas las bandas dentro de tolerancia)
  1  error de uso: opción desconocida o valor no válido
  2  algún archivo no se pudo leer o escribir (los demás se analizan igualmente)
  3  --check: alguna banda quedó fuera de tolerancia más tiempo del permitido
)";

// Lays out one entry: name, alias and argument on the left, then the help. The alias and the
// argument may be null and are then left out.
std::string optionLines (const AnalyserOptionTable::Option& option)
{
    std::string left = std::string ("  ") + option.name;

    if (option.alias != nullptr)
        left += std::string (", ") + option.alias;

    if (option.argument != nullptr)
        left += std::string (" ") + option.argument;

    // Pads the left part to its column if at least two spaces fit. "  --gain DB" is 11 long and
    // gets 25 spaces to reach 36. "  --csv ARCHIVO|CARPETA|-" is already 25 long, so it gets two
    // spaces and its help starts at 27. The size counts bytes, so an accented letter in a name or
    // argument would shift the help to the left.
    const auto column = (size_t) (option.section == Section::panel ? panelColumn : helpColumn);
    left += left.size() + 2 <= column ? std::string (column - left.size(), ' ') : std::string (2, ' ');

    std::string help = option.help;
    std::string lines = left;

    // The loop has no condition because it leaves from inside, after the last piece. Help without
    // a line break gives one line, and even empty help ends the entry with a line break.
    for (size_t start = 0;;)
    {
        // On the last piece end is npos, so the length passed to substr is far too large and is
        // cut to what remains.
        const auto end = help.find ('\n', start);
        lines += help.substr (start, end - start) + "\n";

        if (end == std::string::npos)
            return lines;

        // Further lines start at column 25 in every section, even under the panel options, whose
        // first line starts at 36.
        lines += std::string ((size_t) helpColumn, ' ');
        start = end + 1;
    }
}

using AnalyserOptionTable::Option;

/** The reader of a flag that sets one field. */
template <bool AnalyserOptions::*field, bool value>
juce::String setFlag (AnalyserOptions& options, const juce::String&)
{
    // The field and the value are template arguments, so each use in the table is an ordinary
    // function with the same signature as the other readers. A flag carries no value, so the
    // second parameter is ignored and the result is an empty string in every case.
    options.*field = value;
    return {};
}

/** The reader of a file name kept as given. */
template <juce::String AnalyserOptions::*field>
juce::String setPath (AnalyserOptions& options, const juce::String& value)
{
    // Neither resolved nor checked here, so "-" is stored like any other name and the code that
    // uses the path has to tell them apart. ShardSummary, for one, compares summaryCsvPath with
    // "-" and resolves other names against the working directory. A later value replaces an
    // earlier one.
    options.*field = value;
    return {};
}

// The order is the order of the help, and options of one section must stay together, or usage
// prints its heading twice. --files-from stores its list along with the number of inputs held so
// far, which marks where the list's paths belong among them. --summary-from adds to a list, so
// several shards can be gathered, while the options using setPath keep one value. --no-level-match
// is the only flag that stores false. Line breaks in the help are explicit: optionLines indents
// further lines but does not wrap long ones.
const std::vector<Option> table {
    { "--mode", nullptr, "plano|balanceado|extremo", Kind::value, Section::panel, false, OptionValueReaders::mode,
      "modo de calibración (por defecto: balanceado)" },
    { "--reaction", nullptr, "rapida|normal|lenta", Kind::value, Section::panel, false, OptionValueReaders::reaction,
      "tiempo de reacción (por defecto: normal; vale \"rápida\")" },
    { "--gain", nullptr, "DB", Kind::value, Section::panel, false, OptionValueReaders::gain,
      "ganancia de entrada, de -10 a 6 dB en pasos de 0.1 (0)" },
    { "--block", nullptr, "N", Kind::value, Section::panel, false, OptionValueReaders::block,
      "muestras por bloque, de 1 a 1048576 (512)" },

    { "--files-from", nullptr, "LISTA", Kind::path, Section::input, true,
      [] (AnalyserOptions& o, const juce::String& v) -> juce::String { o.fileLists.push_back ({ v, o.inputs.size() }); return {}; },
      "una ruta por línea (\"-\" es la entrada estándar), mezclada en su\n"
      "sitio con las rutas y carpetas de la línea de órdenes" },
    { "--jobs", nullptr, "N", Kind::value, Section::input, false, OptionValueReaders::jobs,
      "archivos analizados a la vez (por defecto: uno por núcleo)" },

    { "--json", nullptr, nullptr, Kind::flag, Section::output, false, setFlag<&AnalyserOptions::json, true>,
      "un objeto JSON; con varios archivos o una carpeta, una lista de\n"
      "objetos en el orden dado (los que fallan: {\"file\", \"error\"})" },
    { "--jsonl", nullptr, nullptr, Kind::flag, Section::output, true, setFlag<&AnalyserOptions::jsonLines, true>,
      "un objeto JSON por archivo y por línea, con su \"position\" en el\n"
      "orden dado, escrito en cuanto ese archivo y los anteriores están\n"
      "listos; los que fallan: {\"position\", \"file\", \"error\"}; la última\n"
      "línea es el resumen del catálogo: {\"summary\": ...}" },
    { "--blocks", nullptr, nullptr, Kind::flag, Section::output, true, setFlag<&AnalyserOptions::blocks, true>,
      "con --json o --jsonl: los valores tras cada bloque" },
    { "--stats", nullptr, nullptr, Kind::flag, Section::output, true, setFlag<&AnalyserOptions::stats, true>,
      "estadística por banda también para un solo archivo" },
    { "--settle", nullptr, "SEGUNDOS", Kind::value, Section::output, true, OptionValueReaders::settle,
      "tiempo de asentamiento antes de la estadística\n"
      "(por defecto: la ventana de cada banda más 1 s)" },
    { "--png", nullptr, "ARCHIVO|CARPETA", Kind::path, Section::output, true, setPath<&AnalyserOptions::pngPath>,
      "imagen del informe (una por archivo dentro de la carpeta)" },
    { "--csv", nullptr, "ARCHIVO|CARPETA|-", Kind::path, Section::output, true, setPath<&AnalyserOptions::csvPath>,
      "una fila por bloque: tiempo, nivel de entrada, 4 desviaciones\n"
      "(varios archivos en un CSV llevan la columna \"file\"; \"-\" es la\n"
      "salida estándar, que entonces solo lleva la tabla)" },
    { "--summary-csv", nullptr, "ARCHIVO|-", Kind::path, Section::output, false, setPath<&AnalyserOptions::summaryCsvPath>,
      "una fila por archivo: duración, nivel, veredicto y mediana de\n"
      "cada banda y, con --loudness, la sonoridad" },
    { "--html", nullptr, "ARCHIVO", Kind::path, Section::output, false, OptionValueReaders::html,
      "una página HTML del catálogo, autónoma (se abre sin conexión): el\n"
      "resumen por banda, la distribución de las medianas, la sonoridad, una\n"
      "tabla de todos los archivos que se ordena y se filtra, las curvas de\n"
      "cada uno y el enlace a su imagen de --png; también con --summary-from" },
    { "--loudness", nullptr, nullptr, Kind::flag, Section::output, true, setFlag<&AnalyserOptions::loudness, true>,
      "sonoridad EBU R128: integrada (LUFS), rango (LU), pico de muestra\n"
      "(dBFS) y pico real (dBTP)" },
    { "--reference", nullptr, "ARCHIVO", Kind::path, Section::output, true, setPath<&AnalyserOptions::referencePath>,
      "compara la mediana de cada banda con la de una mezcla de referencia,\n"
      "a igual sonoridad integrada" },
    { "--no-level-match", nullptr, nullptr, Kind::flag, Section::output, false, setFlag<&AnalyserOptions::levelMatch, false>,
      "con --reference: la diferencia sin igualar la sonoridad" },
    { "--check", nullptr, nullptr, Kind::flag, Section::output, false, setFlag<&AnalyserOptions::check, true>,
      "estado de salida 3 si alguna banda queda dentro de tolerancia\n"
      "menos tiempo del exigido (un archivo que no dura más que el\n"
      "asentamiento no tiene datos y tampoco pasa)" },
    { "--check-share", nullptr, "PORCENTAJE", Kind::value, Section::output, false, OptionValueReaders::checkShare,
      "tiempo dentro de tolerancia exigido por --check, por el\n"
      "veredicto de cada banda y por el resumen (90)" },
    { "--quiet", "-q", nullptr, Kind::flag, Section::output, false, setFlag<&AnalyserOptions::quiet, true>,
      "sin barra de progreso" },
    { "--help", "-h", nullptr, Kind::flag, Section::output, false, setFlag<&AnalyserOptions::help, true>,
      "esta ayuda" },
    { "--version", nullptr, nullptr, Kind::flag, Section::output, false, setFlag<&AnalyserOptions::version, true>,
      "el nombre y la versión del programa" },

    { "--summary-from", nullptr, "ARCHIVO.jsonl...", Kind::path, Section::catalogue, false,
      [] (AnalyserOptions& o, const juce::String& v) -> juce::String { o.summarySources.add (v); return {}; },
      "rehace ese resumen a partir de salidas --jsonl hechas en\n"
      "otras máquinas o por partes, sin analizar nada (\"-\" es la entrada\n"
      "estándar); con --json, como {\"summary\": ...}; con --html, la\n"
      "misma página que habría dado un solo análisis" },
};

} // namespace

// The table is constant and lasts as long as the program, so references to it and pointers from
// find stay valid. It is filled during static initialisation, so it must not be used from the
// initialiser of a global in another source file.
const std::vector<Option>& AnalyserOptionTable::options()
{
    return table;
}

const Option* AnalyserOptionTable::find (const juce::String& name)
{
    // Compares the whole name exactly, dashes and case included: "-q" finds --quiet and "quiet"
    // finds nothing. Most options have no alias, hence the null test before comparing. The first
    // match wins, so a name or alias used twice would hide the later entry.
    for (const auto& option : table)
        if (name == option.name || (option.alias != nullptr && name == option.alias))
            return &option;

    // An unknown name gives null, which the caller must test before using the result.
    return nullptr;
}

juce::String AnalyserOptionTable::usage()
{
    std::string text = header;
    const Option* previous = nullptr;

    for (const auto& option : table)
    {
        // previous is null only for the first option, so the first heading is printed as well;
        // after that, a heading appears only where the section differs from the entry before.
        if (previous == nullptr || previous->section != option.section)
            text += sectionHeading (option.section);

        text += optionLines (option);
        previous = &option;
    }

    // The texts contain accented letters as UTF-8, so they go through utf8 instead of being given
    // to juce::String as a plain character pointer, which JUCE expects to be ASCII.
    return utf8 ((text + exitStatuses).c_str());
}
