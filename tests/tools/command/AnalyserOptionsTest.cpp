/*
 * Feeds command lines, written as one string each, through the argument parser and checks the
 * settings, paths and error texts that come back. The local helper splits the string into
 * arguments, and the tests check that parsing succeeded before they compare the options. Accepted
 * and refused values sit in two tables of cases that meet at the limits of the gain and the block
 * size, so a changed limit needs both tables changed.
 */
#include "command/AnalyserOptions.h"

#include <gtest/gtest.h>

namespace
{
// Splits at spaces as a shell would in simple cases: quoted text stays one argument, and repeated
// spaces add no empty ones. The UTF-8 conversion is what lets a case spell "rápida" with its
// accent.
AnalyserOptions::ParseResult parse (const char* commandLine)
{
    juce::StringArray arguments;
    arguments.addTokens (juce::String::fromUTF8 (commandLine), " ", "\"");
    arguments.removeEmptyStrings();

    // addTokens leaves the quotation marks on the token. They come off after the empty strings are
    // removed, so an argument written as "" is kept as an empty one.
    for (auto& a : arguments)
        a = a.unquoted();

    return AnalyserOptions::parse (arguments);
}
} // namespace

TEST (AnalyserOptions, DefaultsAreThePanelDefaults)
{
    const auto parsed = parse ("mix.wav");
    ASSERT_TRUE (parsed.succeeded()) << parsed.error;

    const auto& o = parsed.options;
    EXPECT_EQ (o.inputs, juce::StringArray ("mix.wav"));
    EXPECT_EQ (o.settings.calibrationMode, 1);
    EXPECT_EQ (o.settings.reactionPosition, 1);
    EXPECT_EQ (o.settings.inputGainDb, 0.0f);
    EXPECT_EQ (o.settings.blockSize, 512);
    EXPECT_FALSE (o.json || o.blocks || o.help || o.check || o.quiet);
    EXPECT_FALSE (o.wantsStatistics()) << "a plain single-file run keeps the first version's output";
    EXPECT_DOUBLE_EQ (o.checkSharePercent, 90.0);
}

// Each row changes one setting at most and expects the defaults for the others (1, 1, 0 dB, 512),
// so a value that lands in the wrong field shows up. The rows also cover letter case, the optional
// accent, both "--name value" and "--name=value", and negative numbers, which must not be taken
// for options.
TEST (AnalyserOptions, AcceptsEverySpellingOfTheSettings)
{
    const struct
    {
        const char* commandLine;
        int mode, reaction;
        float gain;
        int block;
    } cases[] {
        { "--mode plano a.wav", 0, 1, 0.0f, 512 },
        { "--mode=Extremo a.wav", 2, 1, 0.0f, 512 },
        { "a.wav --mode BALANCEADO", 1, 1, 0.0f, 512 },
        { "--reaction rapida a.wav", 1, 0, 0.0f, 512 },
        { "--reaction rápida a.wav", 1, 0, 0.0f, 512 },
        { "--reaction=Rápida a.wav", 1, 0, 0.0f, 512 },
        { "--reaction lenta a.wav", 1, 2, 0.0f, 512 },
        { "--gain -10 a.wav", 1, 1, -10.0f, 512 },
        { "--gain=6 a.wav", 1, 1, 6.0f, 512 },
        { "--gain -3.5 a.wav", 1, 1, -3.5f, 512 },
        { "--block 1 a.wav", 1, 1, 0.0f, 1 },
        { "--block=1048576 a.wav", 1, 1, 0.0f, 1048576 },
    };

    for (const auto& c : cases)
    {
        const auto parsed = parse (c.commandLine);
        ASSERT_TRUE (parsed.succeeded()) << c.commandLine << ": " << parsed.error;
        const auto& s = parsed.options.settings;
        EXPECT_EQ (s.calibrationMode, c.mode) << c.commandLine;
        EXPECT_EQ (s.reactionPosition, c.reaction) << c.commandLine;
        EXPECT_FLOAT_EQ (s.inputGainDb, c.gain) << c.commandLine;
        EXPECT_EQ (s.blockSize, c.block) << c.commandLine;
        EXPECT_EQ (parsed.options.inputs, juce::StringArray ("a.wav")) << c.commandLine;
    }
}

TEST (AnalyserOptions, ReadsTheReportOptions)
{
    const auto parsed = parse ("--json --blocks --check --check-share 75 --settle 2.5 --png out/ --csv - --reference ref.wav -q a.wav b -- --odd-name.wav");
    ASSERT_FALSE (parsed.succeeded()) << "--csv - and --json both want standard output";

    // The same line made valid by dropping --json and sending the table to a file. The share is
    // now written "=75%", and the percent sign does not change the value.
    const auto ok = parse ("--blocks --check --check-share=75% --settle 2.5 --png out/ --csv t.csv --reference ref.wav -q a.wav b -- --odd-name.wav");
    ASSERT_TRUE (ok.succeeded()) << ok.error;
    const auto& o = ok.options;
    EXPECT_TRUE (o.blocks && o.check && o.quiet);
    EXPECT_DOUBLE_EQ (o.checkSharePercent, 75.0);
    ASSERT_TRUE (o.settleSeconds.has_value());
    EXPECT_DOUBLE_EQ (*o.settleSeconds, 2.5);
    EXPECT_EQ (o.pngPath, "out/");
    EXPECT_EQ (o.csvPath, "t.csv");
    EXPECT_EQ (o.referencePath, "ref.wav");
    // -q takes no value, so a.wav stays an input, and after a bare "--" even a name with leading
    // dashes is a file.
    EXPECT_EQ (o.inputs, juce::StringArray ("a.wav", "b", "--odd-name.wav"));
    EXPECT_TRUE (o.wantsStatistics());

    EXPECT_TRUE (o.levelMatch && ! o.loudness && ! o.jsonLines);
    EXPECT_EQ (o.jobs, 0) << "one worker per core";

    EXPECT_TRUE (parse ("--help").succeeded()) << "help needs no file";
    EXPECT_TRUE (parse ("-h").options.help);
}

TEST (AnalyserOptions, ReadsTheCatalogueOptions)
{
    const auto parsed = parse ("a.wav --files-from list.txt b.wav --files-from=- --jsonl --jobs 3 --loudness --no-level-match --summary-csv t.csv");
    ASSERT_TRUE (parsed.succeeded()) << parsed.error;
    const auto& o = parsed.options;
    EXPECT_EQ (o.inputs, juce::StringArray ("a.wav", "b.wav"));
    // Lists are stored apart from the plain inputs, so each records how many inputs came before
    // it: 1 for list.txt, 2 for "-". That is enough to rebuild the order of the command line.
    ASSERT_EQ (o.fileLists.size(), 2u);
    EXPECT_EQ (o.fileLists[0].path, "list.txt");
    EXPECT_EQ (o.fileLists[0].inputsBefore, 1) << "after a.wav, before b.wav";
    EXPECT_EQ (o.fileLists[1].path, "-");
    EXPECT_EQ (o.fileLists[1].inputsBefore, 2);
    EXPECT_TRUE (o.jsonLines && o.loudness && ! o.levelMatch);
    EXPECT_EQ (o.jobs, 3);
    EXPECT_EQ (o.summaryCsvPath, "t.csv");
    EXPECT_TRUE (parse ("--files-from list.txt").succeeded()) << "a list alone is enough";

    // The shell expands "--summary-from shards/*.jsonl" into one option and several names.
    const auto shards = parse ("--summary-from a.jsonl b.jsonl c.jsonl --json --check");
    ASSERT_TRUE (shards.succeeded()) << shards.error;
    EXPECT_TRUE (shards.options.summarisesShards());
    EXPECT_EQ (shards.options.summarySources, juce::StringArray ("a.jsonl", "b.jsonl", "c.jsonl"));
    EXPECT_TRUE (shards.options.inputs.isEmpty());

    // The catalogue page needs the statistics, and is made from shards as well.
    const auto page = parse ("a.wav --html catalogo.html");
    ASSERT_TRUE (page.succeeded()) << page.error;
    EXPECT_EQ (page.options.htmlPath, "catalogo.html");
    EXPECT_TRUE (page.options.wantsStatistics());
    EXPECT_TRUE (parse ("--summary-from a.jsonl --html=catalogo.html").succeeded());
}

// Limits are tried just past the values accepted above: 6.5 and -10.01 dB where 6 and -10 pass,
// blocks of 0 and 1048577 where 1 and 1048576 pass. "nan" has its own row because NaN compares
// false with both limits, and "3dB" because a lenient conversion would read it as 3.
TEST (AnalyserOptions, RejectsBadInputNamingTheOption)
{
    const struct
    {
        const char* commandLine;
        // Text the message must contain: the offending option, or a phrase such as "archivo" when
        // what is wrong is that no file was given.
        const char* named;
    } cases[] {
        { "--frobnicate a.wav", "--frobnicate" },
        { "-x a.wav", "-x" },
        { "--mode loud a.wav", "--mode" },
        { "--reaction slow a.wav", "--reaction" },
        { "--gain 6.5 a.wav", "--gain" },
        { "--gain -10.01 a.wav", "--gain" },
        { "--gain loud a.wav", "--gain" },
        { "--gain nan a.wav", "--gain" },
        { "--gain 3dB a.wav", "--gain" },
        { "--block 0 a.wav", "--block" },
        { "--block 1048577 a.wav", "--block" },
        { "--block 12.5 a.wav", "--block" },
        { "--block -4 a.wav", "--block" },
        { "--block", "--block" },
        { "--json=yes a.wav", "--json" },
        { "--settle -1 a.wav", "--settle" },
        { "--check-share 101 a.wav", "--check-share" },
        { "--png= a.wav", "--png" },
        { "--jobs 0 a.wav", "--jobs" },
        { "--jobs 1025 a.wav", "--jobs" },
        { "--jobs two a.wav", "--jobs" },
        { "--json --jsonl a.wav", "--jsonl" },
        { "--jsonl --csv - a.wav", "--csv -" },
        { "--summary-csv - --csv - a.wav", "--summary-csv -" },
        { "--files-from - --files-from - a.wav", "solo puede darse una vez" },
        { "--summary-from s.jsonl --png out/", "--png" },
        { "--summary-from s.jsonl --files-from list.txt", "--files-from" },
        { "--files-from", "--files-from" },
        { "--html - a.wav", "--html" },
        { "--html= a.wav", "--html" },
        { "--json", "archivo" },
        { "", "archivo" },
    };

    for (const auto& c : cases)
    {
        const auto parsed = parse (c.commandLine);
        EXPECT_FALSE (parsed.succeeded()) << c.commandLine;
        EXPECT_TRUE (parsed.error.contains (c.named)) << c.commandLine << ": " << parsed.error;
        EXPECT_FALSE (parsed.error.containsChar ('\n')) << c.commandLine;
    }
}
