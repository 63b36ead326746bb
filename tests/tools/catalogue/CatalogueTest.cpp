/*
 * Runs the analyser program on generated WAV files and checks what a catalogue run gives: one JSON
 * line per input in input order, a closing summary, error lines and an exit status. The audio goes
 * into a scratch folder, the program runs as a separate process, and its output is parsed back
 * into JSON values. Several expectations come from a second run that must agree with the first: a
 * single file against its batch line, merged shards against one whole run. Status 0 means success,
 * 2 that some input failed and 3 that a check did not pass.
 */
#include "AnalyserTestSupport.h"
#include "reports/JsonText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace AnalyserTestSupport;
using JsonText::Value;

namespace
{
constexpr double rate = 44100.0;

// A failed parse marks the test as failed without stopping it, and the caller gets an empty value
// back. The message quotes at most 300 characters of the line.
Value parseLine (const std::string& line)
{
    juce::String error;
    const auto parsed = JsonText::parse (line, error);
    EXPECT_TRUE (parsed.has_value()) << error << "\n"
                                     << line.substr (0, 300);
    return parsed.value_or (Value());
}

std::vector<Value> parseLines (const std::string& text)
{
    std::vector<Value> lines;
    juce::StringArray split;
    // Decoded as UTF-8 because the messages hold accented Spanish. Blank lines are dropped next,
    // so the line counts in the tests cover JSON objects only.
    split.addLines (juce::String::fromUTF8 (text.c_str()));
    split.removeEmptyStrings();

    for (const auto& line : split)
        lines.push_back (parseLine (line.toStdString()));

    return lines;
}

// Works on its own copy, so the caller's line stays whole. A single run's object has no position,
// so the key must go before the two can be equal.
Value withoutPosition (Value object)
{
    object.erase ("position");
    return object;
}

/** A small catalogue of mixes with different faults, some in a subfolder. */
juce::StringArray makeCatalogue (const ScratchFolder& scratch)
{
    const auto scaled = [] (std::vector<float> s, float gain)
    {
        for (auto& v : s)
            v *= gain;

        return s;
    };

    writeWav (scratch.file ("cat/heavy.wav"), { mix (sine (50.0, 0.5f, 3.0, rate), sine (30.0, 0.2f, 3.0, rate)) }, rate);
    writeWav (scratch.file ("cat/thin.wav"), { sine (90.0, 0.05f, 2.5, rate) }, rate);
    writeWav (scratch.file ("cat/mid.wav"), { sine (70.0, 0.2f, 3.0, rate), sine (70.0, 0.15f, 3.0, rate) }, rate);
    // Digital silence yields no loudness value, so a run over this catalogue reports loudness for
    // 5 of its 6 files.
    writeWav (scratch.file ("cat/silent.wav"), { std::vector<float> ((size_t) (2.5 * rate), 0.0f) }, rate);
    writeWav (scratch.file ("cat/sub/deep.wav"), { scaled (sine (30.0, 0.4f, 3.0, rate), 1.0f), sine (30.0, 0.3f, 3.0, rate) }, rate);
    // The mix of heavy.wav at a quarter of its amplitude, about 12 dB lower: the same balance at
    // another level.
    writeWav (scratch.file ("cat/sub/quiet.wav"), { scaled (mix (sine (50.0, 0.5f, 3.0, rate), sine (30.0, 0.2f, 3.0, rate)), 0.25f) }, rate);

    // Sorted by path. The shard test picks from this list by index, so a new entry has to be added
    // to one of its two parts as well.
    return { "cat/heavy.wav", "cat/mid.wav", "cat/silent.wav", "cat/sub/deep.wav", "cat/sub/quiet.wav", "cat/thin.wav" };
}

void writeList (const juce::File& file, const juce::StringArray& lines)
{
    file.replaceWithText (lines.joinIntoString ("\n") + "\n");
}

/** The last line of a --jsonl run: its catalogue summary. */
Value summaryOf (const RunResult& run)
{
    // The result is an empty value when the run printed nothing or when its last object has no
    // summary key.
    const auto lines = parseLines (run.out);
    return lines.empty() ? Value() : lines.back().value ("summary", Value());
}
} // namespace

TEST (Catalogue, JsonLinesKeepTheInputOrderAndEqualSingleRuns)
{
    const ScratchFolder scratch;
    // The long file first: a worker is still on it while the short ones are done.
    writeWav (scratch.file ("long.wav"), { sine (50.0, 0.3f, 12.0, rate) }, rate);
    writeWav (scratch.file ("short.wav"), { sine (70.0, 0.2f, 1.0, rate) }, rate);
    writeWav (scratch.file ("other.wav"), { sine (30.0, 0.2f, 2.0, rate), sine (90.0, 0.1f, 2.0, rate) }, rate);

    const juce::StringArray names { "long.wav", "short.wav", "missing.wav", "other.wav" };
    // Two workers let short.wav finish while long.wav is still being analysed; its line must wait
    // for its turn all the same.
    auto arguments = juce::StringArray { "--jsonl", "--jobs", "2" };
    arguments.addArray (names);
    const auto run = runAnalyser (arguments, scratch.get());
    EXPECT_EQ (run.exitCode, 2) << "one file is missing";

    const auto lines = parseLines (run.out);
    // One line per name plus the summary. The test has to stop here on a mismatch, because the
    // loop below indexes the lines by the number of the name.
    ASSERT_EQ (lines.size(), (size_t) names.size() + 1) << run.out;

    for (int i = 0; i < names.size(); ++i)
    {
        const auto& line = lines[(size_t) i];
        // Positions count from 1, and a file that cannot be opened keeps its place: missing.wav is
        // position 3, with an error instead of results.
        EXPECT_EQ (line.value ("position", 0), i + 1);
        EXPECT_EQ (line.value ("file", ""), names[i].toStdString());

        if (names[i] == "missing.wav")
        {
            EXPECT_EQ (line.value ("error", ""), "no existe");
            continue;
        }

        // The same object a single run prints with its statistics.
        const auto single = runAnalyser ({ "--json", "--stats", names[i] }, scratch.get());
        ASSERT_EQ (single.exitCode, 0) << single.err;
        EXPECT_EQ (withoutPosition (line), parseLine (single.out)) << names[i];
    }

    const auto summary = lines.back().value ("summary", Value());
    // missing.wav counts in both files and failed but adds no audio: 12 + 1 + 2 = 15 s.
    EXPECT_EQ (summary.value ("files", 0), 4);
    EXPECT_EQ (summary.value ("failed", 0), 1);
    EXPECT_NEAR (summary.value ("seconds", 0.0), 15.0, 1.0e-6);

    ASSERT_EQ (run.errorLines().size(), 1) << run.err;
    EXPECT_TRUE (run.errorLines()[0].contains ("missing.wav"));
}

TEST (Catalogue, JsonLinesReachAPipeBeforeTheBatchEnds)
{
    // The second input is a named pipe that stays shut until the first line has been read: if
    // the line were held back until the end of the batch, it would never come.
    const ScratchFolder scratch;
    writeWav (scratch.file ("first.wav"), { sine (50.0, 0.3f, 1.0, rate) }, rate);
    const auto fifo = scratch.file ("later.wav").getFullPathName().toStdString();
    // Opening a named pipe for reading blocks until something opens it for writing, so the
    // analyser cannot get through its second input before the test lets it.
    ASSERT_EQ (mkfifo (fifo.c_str(), 0600), 0);

    int output[2];
    ASSERT_EQ (pipe (output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The child's standard output becomes the write end of the pipe. Its copy of the read end is
    // closed, since only the test reads.
    posix_spawn_file_actions_adddup2 (&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose (&actions, output[0]);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const auto path = analyserPath().toStdString();
    const auto first = scratch.file ("first.wav").getFullPathName().toStdString();
    std::vector<std::string> args { path, "--jsonl", first, fifo };
    // posix_spawn takes mutable char pointers ended by a null one. They point into the strings of
    // args, which must stay alive and unchanged until the call is made.
    std::vector<char*> argv;

    for (auto& a : args)
        argv.push_back (a.data());

    argv.push_back (nullptr);
    pid_t pid = 0;
    ASSERT_EQ (posix_spawn (&pid, path.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy (&actions);
    // The test's own write end has to go: while it is open, the reads below would never see end of
    // file, even after the analyser has exited.
    close (output[1]);

    // A generous deadline only guards against hanging the suite.
    std::string firstLine;
    pollfd waitFor { output[0], POLLIN, 0 };

    // A read may end in mid-line or bring more than one line, so the pieces are appended and split
    // later. 60 s without data, or end of file, also ends the loop; the missing newline is only
    // asserted once the child has been waited for, so a failure leaves no process behind.
    while (firstLine.find ('\n') == std::string::npos && poll (&waitFor, 1, 60000) > 0)
    {
        char buffer[4096];
        const auto got = read (output[0], buffer, sizeof (buffer));

        if (got <= 0)
            break;

        firstLine.append (buffer, (size_t) got);
    }

    // Let the analyser through the pipe: an empty "file", reported as such.
    const auto writer = open (fifo.c_str(), O_WRONLY);
    // The open above waits until the analyser holds the reading end; closing without a write then
    // gives it end of file after no bytes at all.
    close (writer);

    std::string rest;
    char buffer[4096];

    // Draining to end of file before waitpid() matters: an analyser blocked on a full pipe would
    // never exit.
    for (ssize_t got; (got = read (output[0], buffer, sizeof (buffer))) > 0;)
        rest.append (buffer, (size_t) got);

    close (output[0]);
    int status = 0;
    waitpid (pid, &status, 0);

    ASSERT_NE (firstLine.find ('\n'), std::string::npos) << "no line before the batch ended";
    const auto line = parseLine (firstLine.substr (0, firstLine.find ('\n')));
    EXPECT_EQ (line.value ("position", 0), 1);
    EXPECT_EQ (line.value ("file", ""), first);

    // Whatever came after the first newline belongs to the later lines, so it goes in front of the
    // rest: the empty input's error, then the summary.
    const auto later = parseLines (firstLine.substr (firstLine.find ('\n') + 1) + rest);
    ASSERT_EQ (later.size(), 2u);
    EXPECT_EQ (later[0].value ("error", ""), juce::String::fromUTF8 ("archivo vacío").toStdString());
    EXPECT_TRUE (later[1].contains ("summary"));
    EXPECT_EQ (WEXITSTATUS (status), 2);
}

TEST (Catalogue, FilesFromMixesWithPathsInOrderAndReadsStandardInput)
{
    const ScratchFolder scratch;

    for (auto name : { "a.wav", "b.wav", "sub/c.wav", "d.wav", "e.wav" })
        writeWav (scratch.file (name), { sine (50.0, 0.2f, 0.5, rate) }, rate);

    // A folder, a missing file, an empty line and a line ended the Windows way.
    scratch.file ("list.txt").replaceWithText ("b.wav\nsub\nmissing.wav\n\nd.wav\r\n");

    // The list takes the place of its option among the arguments: a.wav, then the listed names
    // with sub expanded to sub/c.wav, then e.wav.
    const auto run = runAnalyser ({ "--jsonl", "a.wav", "--files-from", "list.txt", "e.wav" }, scratch.get());
    EXPECT_EQ (run.exitCode, 2);

    const auto lines = parseLines (run.out);
    const std::vector<std::string> expected { "a.wav", "b.wav", "sub/c.wav", "missing.wav", "d.wav", "e.wav" };
    ASSERT_EQ (lines.size(), expected.size() + 1) << run.out;

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (lines[i].value ("file", ""), expected[i]);
        EXPECT_EQ (lines[i].contains ("error"), expected[i] == "missing.wav") << expected[i];
    }

    const auto errors = run.errorLines();
    ASSERT_EQ (errors.size(), 2) << run.err;
    EXPECT_TRUE (errors[0].contains ("list.txt:4") && errors[0].contains (juce::String::fromUTF8 ("línea vacía"))) << errors[0];
    EXPECT_TRUE (errors[1].contains ("missing.wav"));

    // A list from another tool through a pipe.
    const auto piped = runAnalyser ({ "--jsonl", "--files-from", "-" }, scratch.get(), "e.wav\na.wav\n");
    // The names reached the program on standard input, through the third argument of
    // runAnalyser(). They keep their order, e before a, and are not sorted.
    EXPECT_EQ (piped.exitCode, 0) << piped.err;
    const auto pipedLines = parseLines (piped.out);
    ASSERT_EQ (pipedLines.size(), 3u);
    EXPECT_EQ (pipedLines[0].value ("file", ""), "e.wav");
    EXPECT_EQ (pipedLines[1].value ("file", ""), "a.wav");

    // A list that cannot be read is named; the rest is still analysed.
    const auto unreadable = runAnalyser ({ "--jsonl", "--files-from", "nolist.txt", "a.wav" }, scratch.get());
    EXPECT_EQ (unreadable.exitCode, 2);
    ASSERT_EQ (unreadable.errorLines().size(), 1) << unreadable.err;
    EXPECT_TRUE (unreadable.errorLines()[0].contains ("nolist.txt"));
    EXPECT_EQ (parseLines (unreadable.out).size(), 2u);
}

TEST (Catalogue, ShardsMergedWithSummaryFromGiveTheOneMachineSummary)
{
    const ScratchFolder scratch;
    const auto files = makeCatalogue (scratch);
    writeList (scratch.file ("all.txt"), files);
    writeList (scratch.file ("part-1.txt"), { files[0], files[2], files[4] });
    writeList (scratch.file ("part-2.txt"), { files[1], files[3], files[5] });

    const auto whole = runAnalyser ({ "--jsonl", "--loudness", "--files-from", "all.txt" }, scratch.get());
    ASSERT_EQ (whole.exitCode, 0) << whole.err;
    const auto expected = summaryOf (whole);
    ASSERT_TRUE (expected.contains ("loudness")) << "the silent file has none, the others do";
    EXPECT_EQ (expected["loudness"].value ("files", 0), 5);

    for (auto part : { "part-1", "part-2" })
    {
        const auto shard = runAnalyser ({ "--jsonl", "--loudness", "--files-from", juce::String (part) + ".txt" }, scratch.get());
        ASSERT_EQ (shard.exitCode, 0) << shard.err;
        // Each shard is saved byte for byte, its own summary line included. The merge has to pass
        // over those lines; counting them as files would break the equality with the whole run.
        scratch.file (juce::String (part) + ".jsonl").replaceWithData (shard.out.data(), shard.out.size());
    }

    // With part-2 first, the equality below also shows that the order of the shards does not
    // matter.
    const auto merged = runAnalyser ({ "--json", "--summary-from", "part-2.jsonl", "part-1.jsonl" }, scratch.get());
    ASSERT_EQ (merged.exitCode, 0) << merged.err;
    EXPECT_EQ (parseLine (merged.out).value ("summary", Value()), expected);

    // The text summary too: the one run's closing section, word for word.
    const auto wholeText = runAnalyser ({ "--loudness", "--files-from", "all.txt" }, scratch.get()).out;
    const auto mergedText = runAnalyser ({ "--summary-from", "part-1.jsonl", "part-2.jsonl" }, scratch.get()).out;
    const auto start = wholeText.find ("Resumen del catálogo");
    ASSERT_NE (start, std::string::npos);
    // The merged text has no per-file reports, so it must match the whole run's output from the
    // heading to the very end.
    EXPECT_EQ (wholeText.substr (start), mergedText);

    // The per-file table, from the shards.
    const auto table = runAnalyser ({ "--summary-from", "part-1.jsonl", "part-2.jsonl", "--summary-csv", "-" }, scratch.get());
    juce::StringArray rows;
    rows.addLines (juce::String::fromUTF8 (table.out.c_str()));
    rows.removeEmptyStrings();
    ASSERT_EQ (rows.size(), 1 + files.size());
    EXPECT_TRUE (rows[0].startsWith ("file,error,seconds,")) << rows[0];
    EXPECT_TRUE (rows[0].endsWith (",integrated_lufs,loudness_range_lu,sample_peak_dbfs,true_peak_dbtp"));
    // The double quote is given as the quoting character, so a comma inside a quoted name would
    // not count as a column break.
    EXPECT_EQ (juce::StringArray::fromTokens (rows[1], ",", "\"").size(), 22);

    // A broken line is named; the rest is still summarised, and the status says so.
    auto damaged = scratch.file ("part-1.jsonl").loadFileAsString();
    damaged = damaged.replaceFirstOccurrenceOf ("\n", "\n{\"file\": \"cut\", \"sampleRa\n");
    scratch.file ("damaged.jsonl").replaceWithText (damaged);
    const auto broken = runAnalyser ({ "--json", "--summary-from", "damaged.jsonl" }, scratch.get());
    EXPECT_EQ (broken.exitCode, 2);
    ASSERT_EQ (broken.errorLines().size(), 1) << broken.err;
    EXPECT_TRUE (broken.errorLines()[0].contains ("damaged.jsonl:2")) << broken.err;
    EXPECT_EQ (parseLine (broken.out)["summary"].value ("files", 0), 3);

    // --check turns the merged verdicts into the exit status, as in a single run.
    EXPECT_EQ (runAnalyser ({ "--check", "--summary-from", "part-1.jsonl", "part-2.jsonl" }, scratch.get()).exitCode, 3);
    // A shard that cannot be opened is an input error, status 2, kept apart from the 3 of a failed
    // check.
    EXPECT_EQ (runAnalyser ({ "--summary-from", "nothing.jsonl" }, scratch.get()).exitCode, 2);
}

TEST (Catalogue, GnuParallelSplitsTheCatalogueEndToEnd)
{
    if (! juce::File ("/usr/bin/parallel").existsAsFile())
        GTEST_SKIP() << "GNU parallel is not installed (scripts/setup.sh installs it)";

    const ScratchFolder scratch;
    const auto files = makeCatalogue (scratch);
    writeList (scratch.file ("all.txt"), files);

    const auto whole = runAnalyser ({ "--jsonl", "--loudness", "--files-from", "all.txt" }, scratch.get());
    ASSERT_EQ (whole.exitCode, 0) << whole.err;

    // The README's recipe: the list split into runs of two files, each a worker of its own
    // writing JSON Lines, then the shards merged.
    const auto split = runShell ("parallel --will-cite --pipe -N 2 grundvik-analyse --jsonl --loudness --quiet --files-from - < all.txt > shards.jsonl"
                                 " && grundvik-analyse --json --summary-from shards.jsonl",
                                 scratch.get());
    // Two names per worker turn the six files into three shards, with positions 1 and 2 only, so a
    // position 3 would mean that a worker had been given more. The merge runs only if the workers
    // succeeded, and it finds three summary lines among the file lines of shards.jsonl.
    ASSERT_EQ (split.exitCode, 0) << split.err;
    EXPECT_EQ (scratch.file ("shards.jsonl").loadFileAsString().trim().toStdString().find ("\"position\":3"), std::string::npos)
        << "every worker numbers its own two files";
    EXPECT_EQ (parseLine (split.out).value ("summary", Value()), summaryOf (whole));
}
