#pragma once

#include "command/AnalyserOptions.h"

#include <vector>

/** Every option of grundvik-analyse in one place: its spellings, its argument as the usage text
    shows it, its help text and how its value is read. The parser and --help both work from this
    table, so a new option is one row here and a field in AnalyserOptions. */
namespace AnalyserOptionTable
{
/** How an option takes its value. */
enum class Kind
{
    flag,  ///< no value: "--json"; "--json=x" is refused
    value, ///< a value checked by the option's reader
    path   ///< a file name, which must not be empty
};

/** The part of the usage text that lists an option. */
enum class Section
{
    panel,
    input,
    output,
    catalogue
};

/** One option. */
struct Option final
{
    /** The long spelling, "--mode". */
    const char* name;

    /** A short spelling ("-h"), or nullptr. */
    const char* alias;

    /** The argument as the usage text names it ("DB"), or nullptr for a flag. */
    const char* argument;

    /** How the option takes its value. */
    Kind kind;

    /** Where --help lists it. */
    Section section;

    /** Refused with --summary-from, which analyses nothing. */
    bool analysisOnly;

    /** Stores the option (its value, if it has one) in the options; returns why the value is
        refused, or an empty string. */
    juce::String (*read) (AnalyserOptions& options, const juce::String& value);

    /** The help text, lines separated by '\n'. */
    const char* help;
};

/** The options, in the order --help lists them. */
const std::vector<Option>& options();

/** The option spelt name (either spelling), or nullptr. */
const Option* find (const juce::String& name);

/** The text of --help. */
juce::String usage();
} // namespace AnalyserOptionTable
