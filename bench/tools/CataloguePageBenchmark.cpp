// The catalogue page (--html) at scale, run as users run it:
//
//   ninja -C build analyser_bench && build/bench/tools/analyser_bench --benchmark_filter=cataloguePage
//
// cataloguePage/<files>           grundvik-analyse --summary-from on a shard of that many made-up
//                                 files, with --html: wall time (write_s, and the run without the
//                                 page for comparison), the page's size (page_mb, kb_per_file)
//                                 and the peak memory with and without the page.
// cataloguePageInChromium/<files> that page opened in Debian's headless Chromium: time to first
//                                 contentful paint, until the table is ready, and what a sort
//                                 by a column and a verdict filter take on the whole catalogue
//                                 (medians of three fresh browsers; bench/tools/measure_catalogue_page.py).
//
// The files are made up (random medians, shares, loudness and curves) so that 10,000 of them
// need no analysis; the shard lines carry exactly what --jsonl writes.

#include "reports/JsonText.h"
#include "engine/Bands.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <cmath>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// run() passes this to posix_spawn, so a child program starts with the benchmark's own
// environment.
extern char** environ;

namespace
{
using JsonText::number;
using JsonText::Value;

// Draws one line of the shard from the generator that shardOf() seeds and hands on from file to
// file. Adding, removing or reordering a draw therefore changes that file and the ones after it.
Value madeUpFile (int n, juce::Random& random)
{
    // Draws of 0, 1 and 2 out of 0 to 99 give about three failed files in a hundred. Such an entry
    // carries no bands or curves and uses up just this one draw.
    if (random.nextInt (100) < 3)
        return { { "position", n }, { "file", juce::String::formatted ("catalogo/disco-%03d/cancion-%05d.wav", n % 97, n).toStdString() }, { "error", "no existe" } };

    // Between half a minute and seven minutes (30 to 420 s).
    const auto seconds = 30.0 + 390.0 * random.nextDouble();
    // One pair per band, in the order of Bands::labels: the tolerance below in dB, then the one
    // above.
    const std::array<std::pair<double, double>, 4> tolerances { { { 6.0, 1.5 }, { 3.0, 3.0 }, { 3.0, 1.5 }, { 3.0, 1.5 } } };
    auto bands = Value::array();
    auto curves = Value::array();

    for (size_t b = 0; b < 4; ++b)
    {
        // Three uniform draws sum to 0 to 3, so after centring and scaling the median lies within
        // 6.3 dB of zero, with values near zero the likeliest.
        const auto median = 3.0 * (random.nextDouble() + random.nextDouble() + random.nextDouble() - 1.5) * 1.4;
        // The share starts to climb as the median nears the upper tolerance, by 20 points per dB.
        // A median of 2.0 against a tolerance of 1.5 gives 5 + 20 * 1.5 = 35 percent.
        const auto loud = juce::jlimit (0.0, 95.0, 5.0 + 20.0 * (median - tolerances[b].second + 1.0));
        // The upper limit is what the loud share leaves over, so the three shares add up to 100
        // and the one within tolerance cannot go negative. With 35 percent loud and a lower
        // tolerance of 6.0, a median of 2.0 gives 0 quiet and 65 within.
        const auto quiet = juce::jlimit (0.0, 100.0 - loud, 5.0 + 20.0 * (-median - tolerances[b].first + 1.0));
        bands.push_back ({ { "band", Bands::labels[b] },
                           { "toleranceBelowDb", number (tolerances[b].first) },
                           { "toleranceAboveDb", number (tolerances[b].second) },
                           { "settleSeconds", 1.75 },
                           { "analysedSeconds", number (seconds - 1.75) },
                           { "withinPercent", number (100.0 - loud - quiet) },
                           { "tooLoudPercent", number (loud) },
                           { "tooQuietPercent", number (quiet) },
                           { "medianDb", number (median) },
                           { "p10Db", number (median - 4.0) },
                           { "p90Db", number (median + 4.0) },
                           { "longestOutsideSeconds", 2.5 },
                           { "longestOutsideStartSeconds", 10 },
                           { "verdict", "within" },
                           { "verdictText", "30Hz: correcto, dentro de tolerancia el 95.0 % del tiempo" } });

        auto minimum = Value::array(), maximum = Value::array();

        // The 64 points here and in the level loop below must agree with the "points" value
        // written into the curves.
        for (int p = 0; p < 64; ++p)
        {
            // A wave of about 31 points, shifted by the file's number so that neighbours differ,
            // rounded to a tenth of a dB. With a median of 1.0, file 1 starts at 1.0 + 3.0 * sin
            // (1) = 3.52, rounded to 3.5, and its band runs from 1.5 to 5.5.
            const auto v = std::round ((median + 3.0 * std::sin (p / 5.0 + n)) * 10.0) / 10.0;
            minimum.push_back (number (v - 2.0));
            maximum.push_back (number (v + 2.0));
        }

        curves.push_back ({ { "min", minimum }, { "max", maximum } });
    }

    auto levelLow = Value::array(), levelHigh = Value::array();

    // The level curve is flat and the same for each file; only the deviation curves vary.
    for (int p = 0; p < 64; ++p)
    {
        levelLow.push_back (number (-15.2));
        levelHigh.push_back (number (-12.7));
    }

    const Value curvesJson = { { "points", 64 }, { "inputLevelDb", { { "min", levelLow }, { "max", levelHigh } } }, { "bandDeviationDb", curves } };

    // The sample count comes from the same duration as analysedSeconds above, so the two agree: 30
    // s make 1,323,000 samples. The true peak is drawn from -3.0 to 0.5 dBTP, so some files exceed
    // full scale.
    return { { "position", n },
             { "file", juce::String::formatted ("catalogo/disco-%03d/cancion-%05d.wav", n % 97, n).toStdString() },
             { "sampleRate", 44100 },
             { "channels", 2 },
             { "samples", (juce::int64) (seconds * 44100.0) },
             { "blockSize", 512 },
             { "calibrationMode", "Balanceado" },
             { "reactionPosition", "Normal" },
             { "inputGainDb", 0 },
             { "final", { { "inputLevelDb", number (-20.0 + 12.0 * random.nextDouble()) }, { "bandDeviationDb", { 0, 0, 0, 0 } } } },
             { "stats", { { "bands", bands }, { "requiredWithinPercent", 90 } } },
             { "loudness", { { "integratedLufs", number (-14.0 + 6.0 * (random.nextDouble() - 0.5)) }, { "rangeLu", 6.5 }, { "samplePeakDbfs", -0.8 }, { "truePeakDbtp", number (-3.0 + 3.5 * random.nextDouble()) } } },
             { "curves", curvesJson } };
}

/** The shard of that many made-up files, written once to /tmp. */
juce::File shardOf (int files)
{
    // The name depends on the count alone. After a change to madeUpFile(), delete the old shard
    // from /tmp, or the benchmark goes on reading the earlier lines.
    const juce::File shard ("/tmp/grundvik-catalogue-bench-" + juce::String (files) + ".jsonl");

    if (shard.existsAsFile())
        return shard;

    // Seeding with the count makes a shard of a given size come out the same when it is written
    // again.
    juce::Random random (files);
    std::string text;

    for (int n = 1; n <= files; ++n)
        text += JsonText::compact (madeUpFile (n, random)) + "\n";

    shard.replaceWithData (text.data(), text.size());
    return shard;
}

/** Runs a program with its output thrown away; the wall time in seconds. */
double run (std::vector<std::string> arguments)
{
    // The pointers lead into the strings of the by-value parameter, which must stay unchanged
    // until the program has been spawned.
    std::vector<char*> argv;

    for (auto& a : arguments)
        argv.push_back (a.data());

    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back (nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Descriptor 1 is standard output; standard error stays connected, so a program's complaints
    // still reach the terminal.
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    // Started before the spawn, so the time includes starting the process.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;

    // posix_spawn does not search PATH, so the first argument has to be a path to the program. A
    // negative time tells the caller that nothing ran.
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return -1.0;

    posix_spawn_file_actions_destroy (&actions);
    int status = 0;
    waitpid (pid, &status, 0);
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** The peak resident memory of a run, in MB, through GNU time. */
double peakMegabytes (std::vector<std::string> arguments)
{
    const auto report = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("grundvik-peak", ".txt");
    // The figure goes to a file of its own because run() discards standard output. GNU time's %M
    // is the peak resident size in kilobytes.
    arguments.insert (arguments.begin(), { "/usr/bin/time", "-f", "%M", "-o", report.getFullPathName().toStdString() });
    run (arguments);
    // When the program fails, GNU time writes a line about its exit status before the figure,
    // hence the last line.
    const auto kilobytes = juce::StringArray::fromLines (report.loadFileAsString().trim()).strings.getLast().getDoubleValue();
    report.deleteFile();
    return kilobytes / 1024.0;
}

// Both benchmarks share this path: cataloguePage writes the page and cataloguePageInChromium opens
// it.
juce::File pageOf (int files)
{
    return juce::File ("/tmp/grundvik-catalogue-bench-" + juce::String (files) + ".html");
}

// Builds the command line, first writing the shard if it is not there yet.
std::vector<std::string> summaryRun (int files, bool withPage)
{
    std::vector<std::string> arguments { GRUNDVIK_ANALYSE_PATH, "--summary-from", shardOf (files).getFullPathName().toStdString() };

    if (withPage)
        arguments.insert (arguments.end(), { "--html", pageOf (files).getFullPathName().toStdString() });

    return arguments;
}

void cataloguePage (benchmark::State& state)
{
    const auto files = (int) state.range (0);
    // run() starts its clock after its arguments are built, so writing the shard is not part of
    // the measured time.
    shardOf (files);

    for (auto _ : state)
        state.SetIterationTime (run (summaryRun (files, true)));

    const auto bytes = (double) pageOf (files).getSize();
    state.counters["files"] = files;
    state.counters["page_mb"] = bytes / 1.0e6;
    state.counters["kb_per_file"] = bytes / 1.0e3 / files;
    // This run and the memory runs below happen once each, after the loop, and do not count
    // towards the iteration times.
    state.counters["without_page_s"] = run (summaryRun (files, false));

    // Without GNU time the two memory counters are left out of the results.
    if (juce::File ("/usr/bin/time").existsAsFile())
    {
        state.counters["peak_mb"] = peakMegabytes (summaryRun (files, true));
        state.counters["peak_mb_without_page"] = peakMegabytes (summaryRun (files, false));
    }
}

void cataloguePageInChromium (benchmark::State& state)
{
    const auto files = (int) state.range (0);

    if (! juce::File ("/usr/bin/chromium").existsAsFile())
    {
        state.SkipWithError ("needs Debian's chromium");
        return;
    }

    // A page already in /tmp is opened as it stands. To measure a changed page, delete it or run
    // cataloguePage with the same count first.
    if (! pageOf (files).existsAsFile())
        run (summaryRun (files, true));

    const auto figures = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("grundvik-paint", ".json");

    for (auto _ : state)
    {
        // The iteration time covers the whole script, browser starts included; the page's own
        // figures come back through the JSON file.
        const auto seconds = run ({ "/usr/bin/python3", GRUNDVIK_SOURCE_DIR "/bench/tools/measure_catalogue_page.py", pageOf (files).getFullPathName().toStdString(), figures.getFullPathName().toStdString() });
        state.SetIterationTime (seconds);
    }

    juce::String error;
    const auto measured = JsonText::parse (figures.loadFileAsString().toStdString(), error);
    figures.deleteFile();

    if (! measured)
    {
        state.SkipWithError (("no figures from the browser: " + error).toRawUTF8());
        return;
    }

    // A figure missing from the JSON shows up as -1.
    for (const auto* key : { "first_paint_ms", "table_ready_ms", "load_ms", "sort_ms", "filter_ms" })
        state.counters[key] = JsonText::getNumber (*measured, key).value_or (-1.0);
}
} // namespace

// Manual time makes the library report what SetIterationTime() was given, since the work happens
// in a child process.
BENCHMARK (cataloguePage)->Arg (1000)->Arg (10000)->Unit (benchmark::kSecond)->UseManualTime()->Iterations (3);
// One iteration is enough because the script repeats the measurement in fresh browsers itself.
BENCHMARK (cataloguePageInChromium)->Arg (10000)->Unit (benchmark::kSecond)->UseManualTime()->Iterations (1);
