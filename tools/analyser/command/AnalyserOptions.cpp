/*
 * Turns the argument list into an AnalyserOptions, or into a one-line reason for refusing it. A
 * single pass sorts plain arguments into inputs and looks each option up in the option table,
 * whose reader stores the value. Rules that involve several options wait until the pass is over,
 * so the order of the arguments doesn't affect them. The first failure ends the parse.
 */
#include "command/AnalyserOptions.h"

#include "command/AnalyserOptionTable.h"
#include "text/TextUtf8.h"

// AnalysisSession adds its own cases to this one: a batch and a summary CSV also need statistics.
bool AnalyserOptions::wantsStatistics() const noexcept
{
    return stats || settleSeconds.has_value() || pngPath.isNotEmpty() || referencePath.isNotEmpty() || check || htmlPath.isNotEmpty();
}

AnalyserOptions::ParseResult AnalyserOptions::parse (const juce::StringArray& arguments)
{
    ParseResult result;
    auto& options = result.options;
    bool optionsEnded = false;
    juce::StringArray namesGiven;

    // The returned copy still holds whatever options were read before the failure, so callers must
    // test succeeded() before using them.
    const auto fail = [&result] (const juce::String& reason)
    {
        result.error = reason;
        return result;
    };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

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

        auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        const bool hasInlineValue = argument.containsChar ('=');
        // Kept as typed, without any "=value", for the --summary-from check below.
        namesGiven.add (name);

        const auto* option = AnalyserOptionTable::find (name);

        if (option == nullptr)
            return fail (utf8 ("opción desconocida: ") + argument + utf8 (" (--help muestra las opciones)"));

        juce::String value;

        if (option->kind == AnalyserOptionTable::Kind::flag)
        {
            if (hasInlineValue)
                return fail (name + utf8 (" no admite ningún valor"));
        }
        else if (hasInlineValue)
        {
            // Only the first '=' splits, so "--png=a=b.png" gives the value "a=b.png".
            value = argument.fromFirstOccurrenceOf ("=", false, false);
        }
        else if (i + 1 < arguments.size())
        {
            // Takes the next argument whatever it looks like, which lets "--csv -" work; the
            // increment keeps it from being parsed again.
            value = arguments[++i];
        }
        else
        {
            return fail (name + " necesita un valor");
        }

        if (option->kind == AnalyserOptionTable::Kind::path && value.isEmpty())
            return fail (name + utf8 (" necesita un nombre de archivo no vacío"));

        if (const auto refusal = option->read (options, value); refusal.isNotEmpty())
            return fail (refusal);
    }

    // Help and version skip the combination rules, but a bad option anywhere on the line has
    // already failed.
    if (options.help || options.version)
        return result;

    if (options.summarisesShards())
    {
        // The shell expands "--summary-from shards/*.jsonl" into one option and many names.
        options.summarySources.addArray (options.inputs);
        options.inputs.clear();

        // The lookup can't give nullptr here, since unknown names have already been refused.
        for (const auto& given : namesGiven)
            if (AnalyserOptionTable::find (given)->analysisOnly)
                return fail ("--summary-from: " + given + utf8 (" solo vale al analizar archivos"));
    }
    else if (options.inputs.isEmpty() && options.fileLists.empty())
    {
        return fail (utf8 ("falta el archivo de audio que analizar (--help muestra el uso)"));
    }

    if (options.json && options.jsonLines)
        return fail (utf8 ("--json y --jsonl son dos formas de la misma salida: elige una"));

    // The count below would catch this pair too, but with a less specific message.
    if (options.json && options.csvPath == "-")
        return fail (utf8 ("--csv -: la salida estándar ya lleva el JSON; indica un archivo para el CSV"));

    // For example, "--jsonl --summary-csv -" counts 2 and is refused.
    const auto stdoutTakers = (options.json ? 1 : 0) + (options.jsonLines ? 1 : 0) + (options.csvPath == "-" ? 1 : 0) + (options.summaryCsvPath == "-" ? 1 : 0);

    if (stdoutTakers > 1)
        return fail (utf8 ("la salida estándar solo puede llevar una cosa (--json, --jsonl, --csv - o --summary-csv -): indica un archivo para las demás"));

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
    return AnalyserOptionTable::usage();
}
