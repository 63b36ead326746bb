#pragma once

#include "measurement/AnalysisSettings.h"

#include <optional>
#include <vector>

/** The command line of grundvik-analyse, parsed. */
struct AnalyserOptions final
{
    /** Files and folders to analyse, as given. */
    juce::StringArray inputs;

    /** A file of paths, one per line ("-" for standard input), from --files-from. */
    struct FileList final
    {
        /** The list file as given. */
        juce::String path;

        /** How many of the inputs were given before it, so lists and paths keep their order. */
        int inputsBefore = 0;
    };

    /** The lists given with --files-from, in order. */
    std::vector<FileList> fileLists;

    /** JSON Lines shards to rebuild the catalogue summary from (--summary-from and, with it,
        every other plain argument); "-" is standard input. Nothing is analysed then. */
    juce::StringArray summarySources;

    /** The panel settings and block size for every file. */
    AnalysisSettings settings;

    /** Print JSON instead of the text report. */
    bool json = false;

    /** One JSON object per file on its own line, streamed as the files are done. */
    bool jsonLines = false;

    /** Include the per-block series in the JSON. */
    bool blocks = false;

    /** Print the usage text and do nothing else. */
    bool help = false;

    /** Print the program's name and version and do nothing else. */
    bool version = false;

    /** Print the statistics even for a single file without other report options. */
    bool stats = false;

    /** Settling time in seconds for every band; by default each band's window plus 1 s. */
    std::optional<double> settleSeconds;

    /** Where the report picture goes (a file, or a folder for several files). */
    juce::String pngPath;

    /** Where the per-block table goes ("-" for standard output, a folder for several files). */
    juce::String csvPath;

    /** A reference track to compare each file with. */
    juce::String referencePath;

    /** Compare with the reference at equal integrated loudness (off with --no-level-match). */
    bool levelMatch = true;

    /** Measure loudness: integrated, range, sample and true peak. */
    bool loudness = false;

    /** Where the table of one row per file goes ("-" for standard output). */
    juce::String summaryCsvPath;

    /** Where the catalogue page goes (--html): one self-contained HTML file for the run. */
    juce::String htmlPath;

    /** Worker threads; 0 means one per core. */
    int jobs = 0;

    /** The most worker threads --jobs accepts. */
    static constexpr int maxJobs = 1024;

    /** Turn the verdict into the exit status. */
    bool check = false;

    /** Share of the time, in percent, every band must be within tolerance for --check. */
    double checkSharePercent = 90.0;

    /** No progress display even on a terminal. */
    bool quiet = false;

    /** True when any option beyond the first version's is in use, which adds statistics. */
    bool wantsStatistics() const noexcept;

    /** True when the catalogue summary is rebuilt from shards instead of analysing. */
    bool summarisesShards() const noexcept { return ! summarySources.isEmpty(); }

    /** The result of parsing: options, or a one-line reason naming the offending option. */
    struct ParseResult;

    /** Parses the arguments (without the program name). Options take their value either as
        the next argument or after '='; "--" ends the options. */
    static ParseResult parse (const juce::StringArray& arguments);

    /** The text of --help, with the exit codes. */
    static juce::String usage();
};

struct AnalyserOptions::ParseResult final
{
    AnalyserOptions options;
    juce::String error;

    bool succeeded() const noexcept { return error.isEmpty(); }
};
