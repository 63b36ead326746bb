/*
 * Walks the option table and holds the help text, the name lookup and the parser to what each
 * entry says, so an entry added to the table is checked without writing a new case.
 */
#include "command/AnalyserOptionTable.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray withValue (const AnalyserOptionTable::Option& option, juce::StringArray arguments)
{
    arguments.add (option.name);

    if (option.kind != AnalyserOptionTable::Kind::flag)
        arguments.add ("1"); // a valid value for every option that is refused with shards

    return arguments;
}
} // namespace

TEST (AnalyserOptionTable, HelpListsEveryOptionTheParserKnows)
{
    const auto help = AnalyserOptions::usage();

    for (const auto& option : AnalyserOptionTable::options())
    {
        SCOPED_TRACE (option.name);
        // The trailing space stops a longer name from passing for a shorter one: "--check-share"
        // does not satisfy the search for "--check".
        EXPECT_TRUE (help.contains (juce::String ("\n  ") + option.name + (option.alias != nullptr ? juce::String (", ") + option.alias : juce::String()) + " "));
        EXPECT_EQ (help.indexOf (juce::String ("  ") + option.name + " "), help.lastIndexOf (juce::String ("  ") + option.name + " ")) << "listed once";
        // Addresses are compared, so the lookup has to return the table's own entry, not an equal
        // copy.
        EXPECT_EQ (AnalyserOptionTable::find (option.name), &option);

        if (option.kind == AnalyserOptionTable::Kind::flag && option.analysisOnly)
            EXPECT_TRUE (AnalyserOptions::parse (withValue (option, { "a.wav" })).succeeded());
    }
}

TEST (AnalyserOptionTable, ShardsRefuseTheFirstAnalysisOptionGiven)
{
    for (const auto& option : AnalyserOptionTable::options())
    {
        if (! option.analysisOnly)
            continue;

        SCOPED_TRACE (option.name);
        const auto parsed = AnalyserOptions::parse (withValue (option, { "--summary-from", "s.jsonl" }));
        EXPECT_EQ (parsed.error, "--summary-from: " + juce::String (option.name) + juce::String::fromUTF8 (" solo vale al analizar archivos"));
    }

    // Both --stats and --png are refused here; the one given first is named.
    EXPECT_TRUE (AnalyserOptions::parse ({ "--summary-from", "s.jsonl", "--stats", "--png", "p/" }).error.contains ("--stats"));
}
