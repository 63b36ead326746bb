/*
 * Turns the command line into checked settings, or into one message in Spanish that says what is
 * wrong. The arguments are read once from left to right; each value is validated before it is
 * stored, and the first error ends the parse. Rules that involve several options wait until the
 * loop is over, because options may come in any order. The name lists decide whether an option
 * takes a value and the branches in parse decide where it is stored, so a new option needs both.
 * The help text repeats ranges and defaults by hand and must be changed with them.
 */
#include "AnalyserOptions.h"

#include "text/TextUtf8.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
// Accepts the text only if all of it, apart from outer spaces, is one finite number; a failure is
// an empty optional, so 0 stays a valid value.
std::optional<double> parseNumber (const juce::String& text)
{
    const auto s = text.trim().toStdString();

    // Without this test an empty text would pass as 0, because strtod would stop at the start,
    // which is also the end. "--gain=" would then quietly mean 0 dB.
    if (s.empty())
        return std::nullopt;

    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old error would
    // make a good number look bad.
    errno = 0;
    const auto value = std::strtod (s.c_str(), &end);

    // "6dB" fails because reading stops at the d, and "1e999" because it sets errno. "inf" is read
    // without an error, so it takes the isfinite test to refuse it.
    if (errno != 0 || end != s.c_str() + s.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

// Reads base 10 only and refuses leftovers: "010" is 10, while "512.0" and "1e3" stop early and
// fail. A number too large for long long sets errno and fails too.
std::optional<long long> parseInteger (const juce::String& text)
{
    const auto s = text.trim().toStdString();

    if (s.empty())
        return std::nullopt;

    char* end = nullptr;
    errno = 0;
    const auto value = std::strtoll (s.c_str(), &end, 10);

    if (errno != 0 || end != s.c_str() + s.size())
        return std::nullopt;

    return value;
}

/** Lower case, with the accented a of "Rápida" spelt plainly. */
juce::String normaliseChoice (const juce::String& text)
{
    // Both forms of the accented letter are replaced before lowering the case, so "RÁPIDA" becomes
    // "RaPIDA" and then "rapida".
    return text.trim().replace (utf8 ("á"), "a").replace (utf8 ("Á"), "a").toLowerCase();
}

// Returns the position in the list, not the name. Both sides are normalised, so case and outer
// spaces do not matter, but abbreviations do not match.
std::optional<int> findChoice (const juce::String& text, const juce::StringArray& names)
{
    const auto wanted = normaliseChoice (text);

    for (int i = 0; i < names.size(); ++i)
        if (normaliseChoice (names[i]) == wanted)
            return i;

    return std::nullopt;
}

// The marks keep an empty or blank value visible in an error message.
juce::String quoted (const juce::String& text)
{
    return utf8 ("«") + text + utf8 ("»");
}

// The order is part of the meaning, because the position is what gets stored: plano is 0,
// balanceado 1 and extremo 2. Reordering either list would silently change the settings.
const juce::StringArray modeNames { "plano", "balanceado", "extremo" };
const juce::StringArray reactionNames { "rapida", "normal", "lenta" };

// A flag listed here without a branch of its own in parse falls through to the last one and turns
// on quiet.
const juce::StringArray flagOptions { "--json", "--blocks", "--help", "-h", "--version", "--stats", "--check", "--quiet", "-q", "--jsonl", "--loudness", "--no-level-match" };
// In the same way, a name added here without a branch would end up as the reference path.
const juce::StringArray valueOptions { "--mode", "--reaction", "--gain", "--block", "--settle", "--png", "--csv", "--reference", "--check-share", "--files-from", "--jobs", "--summary-from", "--summary-csv", "--html" };

/** Options that only make sense when files are analysed, not when shards are summarised. */
const juce::StringArray analysisOnlyOptions { "--png", "--csv", "--reference", "--blocks", "--loudness", "--files-from", "--jsonl", "--stats", "--settle" };
} // namespace

bool AnalyserOptions::wantsStatistics() const noexcept
{
    // The settling time counts when it was given at all, so "--settle 0" also asks for statistics.
    // The paths count when they are not empty.
    return stats || settleSeconds.has_value() || pngPath.isNotEmpty() || referencePath.isNotEmpty() || check || htmlPath.isNotEmpty();
}

AnalyserOptions::ParseResult AnalyserOptions::parse (const juce::StringArray& arguments)
{
    ParseResult result;
    auto& options = result.options;
    bool optionsEnded = false;
    // Holds option names as typed, without their values, so that "--png=x.png" and "--png x.png"
    // look the same to the check for summary mode.
    juce::StringArray namesGiven;

    // Hands back a copy of the result with the reason set, so each use has to be a return. Options
    // read before the error stay filled in and should not be used.
    const auto fail = [&result] (const juce::String& reason)
    {
        result.error = reason;
        return result;
    };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // A lone "-" is an input, not an option. After "--" everything is an input, which is how a
        // file called "-mix.wav" can be named.
        if (optionsEnded || ! argument.startsWith ("-") || argument == "-")
        {
            options.inputs.add (argument);
            continue;
        }

        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        // Only the first equals sign separates: "--png=a=b.png" gives the name "--png" and the
        // value "a=b.png". Without one, the name is the whole argument.
        auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        const bool hasInlineValue = argument.containsChar ('=');
        namesGiven.add (name);

        if (flagOptions.contains (name))
        {
            // "--json=no" is refused, since ignoring the value would turn on what the user meant
            // to turn off.
            if (hasInlineValue)
                return fail (name + utf8 (" no admite ningún valor"));

            if (name == "--json")
                options.json = true;
            else if (name == "--blocks")
                options.blocks = true;
            else if (name == "--help" || name == "-h")
                options.help = true;
            else if (name == "--version")
                options.version = true;
            else if (name == "--stats")
                options.stats = true;
            else if (name == "--check")
                options.check = true;
            else if (name == "--jsonl")
                options.jsonLines = true;
            else if (name == "--loudness")
                options.loudness = true;
            else if (name == "--no-level-match")
                options.levelMatch = false;
            else
                options.quiet = true;

            continue;
        }

        // Short flags cannot be joined: "-qh" is in neither list and ends here.
        if (! valueOptions.contains (name))
            return fail (utf8 ("opción desconocida: ") + argument + utf8 (" (--help muestra las opciones)"));

        juce::String value;

        // The next argument is taken whatever it looks like, which lets "--gain -3" work; it also
        // means "--png --json" names a file "--json". Advancing i keeps the value from being read
        // again as an input.
        if (hasInlineValue)
            value = argument.fromFirstOccurrenceOf ("=", false, false);
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        else
            return fail (name + " necesita un valor");

        if (name == "--mode")
        {
            const auto index = findChoice (value, modeNames);

            if (! index)
                return fail (utf8 ("--mode: valor no válido ") + quoted (value) + " (plano, balanceado o extremo)");

            options.settings.calibrationMode = *index;
        }
        else if (name == "--reaction")
        {
            const auto index = findChoice (value, reactionNames);

            if (! index)
                return fail (utf8 ("--reaction: valor no válido ") + quoted (value) + utf8 (" (rápida, normal o lenta)"));

            options.settings.reactionPosition = *index;
        }
        else if (name == "--gain")
        {
            const auto gain = parseNumber (value);

            if (! gain)
                return fail ("--gain: " + quoted (value) + utf8 (" no es un número"));

            // The range is tested on the double, before the value is narrowed to float.
            if (*gain < AnalysisSettings::minInputGainDb || *gain > AnalysisSettings::maxInputGainDb)
                return fail ("--gain: " + value.trim() + utf8 (" dB está fuera del rango de -10 a 6 dB"));

            options.settings.inputGainDb = (float) *gain;
        }
        else if (name == "--block")
        {
            const auto size = parseInteger (value);

            // The test comes before the cast to int, where a large value could wrap: 4294967808
            // would turn into 512 and look valid.
            if (! size || *size < AnalysisSettings::minBlockSize || *size > AnalysisSettings::maxBlockSize)
                return fail ("--block: " + quoted (value) + " debe ser un entero entre 1 y 1048576");

            options.settings.blockSize = (int) *size;
        }
        else if (name == "--settle")
        {
            const auto seconds = parseNumber (value);

            // The upper limit is one day in seconds. Leaving the option out keeps the optional
            // empty, which is different from giving 0.
            if (! seconds || *seconds < 0.0 || *seconds > 86400.0)
                return fail ("--settle: " + quoted (value) + utf8 (" debe ser un número de segundos entre 0 y 86400"));

            options.settleSeconds = *seconds;
        }
        else if (name == "--check-share")
        {
            // "95%" and "95 %" both work: the sign is cut here and parseNumber trims the space
            // that is left.
            const auto percent = parseNumber (value.trimCharactersAtEnd ("%"));

            if (! percent || *percent < 0.0 || *percent > 100.0)
                return fail ("--check-share: " + quoted (value) + " debe ser un porcentaje entre 0 y 100");

            options.checkSharePercent = *percent;
        }
        else if (name == "--jobs")
        {
            const auto count = parseInteger (value);

            if (! count || *count < 1 || *count > maxJobs)
                return fail ("--jobs: " + quoted (value) + " debe ser un entero entre 1 y " + juce::String (maxJobs));

            options.jobs = (int) *count;
        }
        else
        {
            // An empty path elsewhere means that the option was not given, so accepting one would
            // drop the request without a word.
            if (value.isEmpty())
                return fail (name + utf8 (" necesita un nombre de archivo no vacío"));

            // A repeated single path replaces the earlier one, while lists and summary sources add
            // up. Each list also stores how many inputs came before it: in "a.wav --files-from
            // l.txt b.wav" that is 1, so its entries belong between the two files.
            if (name == "--png")
                options.pngPath = value;
            else if (name == "--csv")
                options.csvPath = value;
            else if (name == "--files-from")
                options.fileLists.push_back ({ value, options.inputs.size() });
            else if (name == "--summary-from")
                options.summarySources.add (value);
            else if (name == "--summary-csv")
                options.summaryCsvPath = value;
            else if (name == "--html" && value == "-")
                return fail (utf8 ("--html: indica un archivo; la página no va a la salida estándar"));
            else if (name == "--html")
                options.htmlPath = value;
            else
                options.referencePath = value;
        }
    }

    // Help and version need no input files, so they leave before the rules below. A wrong option
    // anywhere on the line still fails first, because the loop has already read it all.
    if (options.help || options.version)
        return result;

    if (options.summarisesShards())
    {
        // The shell expands "--summary-from shards/*.jsonl" into one option and many names.
        options.summarySources.addArray (options.inputs);
        // The names now belong to the summary sources only. A "-" among them is therefore counted
        // as standard input further down.
        options.inputs.clear();

        // The check goes by what was typed rather than by the stored values, so it also catches an
        // option given with its default value.
        for (const auto& option : analysisOnlyOptions)
            if (namesGiven.contains (option))
                return fail ("--summary-from: " + option + utf8 (" solo vale al analizar archivos"));
    }
    else if (options.inputs.isEmpty() && options.fileLists.empty())
    {
        return fail (utf8 ("falta el archivo de audio que analizar (--help muestra el uso)"));
    }

    // This pair and the next would also fail the general count below; testing them first gives a
    // more precise message.
    if (options.json && options.jsonLines)
        return fail (utf8 ("--json y --jsonl son dos formas de la misma salida: elige una"));

    if (options.json && options.csvPath == "-")
        return fail (utf8 ("--csv -: la salida estándar ya lleva el JSON; indica un archivo para el CSV"));

    // Counts explicit claims on standard output: "--jsonl --summary-csv -" makes 2 and is refused.
    // The plain text report is not counted, as it is not asked for by an option.
    const auto stdoutTakers = (options.json ? 1 : 0) + (options.jsonLines ? 1 : 0) + (options.csvPath == "-" ? 1 : 0) + (options.summaryCsvPath == "-" ? 1 : 0);

    if (stdoutTakers > 1)
        return fail (utf8 ("la salida estándar solo puede llevar una cosa (--json, --jsonl, --csv - o --summary-csv -): indica un archivo para las demás"));

    // Summary sources and file lists share one count, because standard input can be read to its
    // end only once.
    int stdinTakers = 0;

    for (const auto& source : options.summarySources)
        stdinTakers += source == "-" ? 1 : 0;

    for (const auto& list : options.fileLists)
        stdinTakers += list.path == "-" ? 1 : 0;

    if (stdinTakers > 1)
        return fail (utf8 ("«-» (la entrada estándar) solo puede darse una vez"));

    return result;
}

juce::String AnalyserOptions::usage()
{
    // The raw string is printed exactly as laid out, line breaks and indentation included. It ends
    // at the first closing parenthesis followed directly by a double quote, so that pair must not
    // appear in the text.
    return utf8 (R"(Uso: grundvik-analyse [opciones] ARCHIVO|CARPETA...
     grundvik-analyse [opciones] --files-from LISTA
     grundvik-analyse --summary-from ARCHIVO.jsonl...

Analiza archivos de audio con el mismo procesador que el plug-in Grundvik: el nivel de
entrada y la desviación de las bandas de 30, 50, 70 y 90 Hz respecto a su objetivo, con las
tolerancias de los LED del panel. Lee WAV, AIFF, FLAC, Ogg Vorbis y MP3; las carpetas se
recorren enteras. Todos los canales del archivo se promedian, como hace el plug-in.

Ajustes del panel:
  --mode plano|balanceado|extremo   modo de calibración (por defecto: balanceado)
  --reaction rapida|normal|lenta    tiempo de reacción (por defecto: normal; vale "rápida")
  --gain DB                         ganancia de entrada, de -10 a 6 dB en pasos de 0.1 (0)
  --block N                         muestras por bloque, de 1 a 1048576 (512)

Entrada:
  --files-from LISTA     una ruta por línea ("-" es la entrada estándar), mezclada en su
                         sitio con las rutas y carpetas de la línea de órdenes
  --jobs N               archivos analizados a la vez (por defecto: uno por núcleo)

Salida:
  --json                 un objeto JSON; con varios archivos o una carpeta, una lista de
                         objetos en el orden dado (los que fallan: {"file", "error"})
  --jsonl                un objeto JSON por archivo y por línea, con su "position" en el
                         orden dado, escrito en cuanto ese archivo y los anteriores están
                         listos; los que fallan: {"position", "file", "error"}; la última
                         línea es el resumen del catálogo: {"summary": ...}
  --blocks               con --json o --jsonl: los valores tras cada bloque
  --stats                estadística por banda también para un solo archivo
  --settle SEGUNDOS      tiempo de asentamiento antes de la estadística
                         (por defecto: la ventana de cada banda más 1 s)
  --png ARCHIVO|CARPETA  imagen del informe (una por archivo dentro de la carpeta)
  --csv ARCHIVO|CARPETA|-  una fila por bloque: tiempo, nivel de entrada, 4 desviaciones
                         (varios archivos en un CSV llevan la columna "file"; "-" es la
                         salida estándar, que entonces solo lleva la tabla)
  --summary-csv ARCHIVO|-  una fila por archivo: duración, nivel, veredicto y mediana de
                         cada banda y, con --loudness, la sonoridad
  --html ARCHIVO         una página HTML del catálogo, autónoma (se abre sin conexión): el
                         resumen por banda, la distribución de las medianas, la sonoridad, una
                         tabla de todos los archivos que se ordena y se filtra, las curvas de
                         cada uno y el enlace a su imagen de --png; también con --summary-from
  --loudness             sonoridad EBU R128: integrada (LUFS), rango (LU), pico de muestra
                         (dBFS) y pico real (dBTP)
  --reference ARCHIVO    compara la mediana de cada banda con la de una mezcla de referencia,
                         a igual sonoridad integrada
  --no-level-match       con --reference: la diferencia sin igualar la sonoridad
  --check                estado de salida 3 si alguna banda queda dentro de tolerancia
                         menos tiempo del exigido (un archivo que no dura más que el
                         asentamiento no tiene datos y tampoco pasa)
  --check-share PORCENTAJE  tiempo dentro de tolerancia exigido por --check, por el
                         veredicto de cada banda y por el resumen (90)
  --quiet, -q            sin barra de progreso
  --help, -h             esta ayuda
  --version              el nombre y la versión del programa

Catálogos: con varios archivos, el informe acaba con un resumen (por banda, cuántos archivos
pasan, cuántos quedan sobre todo fuertes o débiles, los más alejados; con --loudness, la
distribución de la sonoridad).
  --summary-from ARCHIVO.jsonl...  rehace ese resumen a partir de salidas --jsonl hechas en
                         otras máquinas o por partes, sin analizar nada ("-" es la entrada
                         estándar); con --json, como {"summary": ...}; con --html, la
                         misma página que habría dado un solo análisis

Estado de salida:
  0  análisis completo (y, con --check, todas las bandas dentro de tolerancia)
  1  error de uso: opción desconocida o valor no válido
  2  algún archivo no se pudo leer o escribir (los demás se analizan igualmente)
  3  --check: alguna banda quedó fuera de tolerancia más tiempo del permitido
)");
}
