#pragma once

#include "measurement/BandStatistics.h"
#include "measurement/FileAnalysis.h"

#include <string>

/** How a file's bands compare with a reference track analysed under the same settings. */
struct ReferenceComparison final
{
    /** The reference track as it was named. */
    juce::String fileName;

    /** The reference's own statistics. */
    FileStatistics stats;

    /** Per band: the file's median deviation minus the reference's, in dB; empty where either
        has no judged time. Positive means the file has more of that band. */
    std::array<std::optional<float>, Bands::count> medianDifferenceDb {};

    /** The file's integrated loudness minus the reference's, in LU; empty when either has
        none (silence, or loudness not measured). */
    std::optional<double> loudnessDifferenceLu;

    /** The same differences with the file brought to the reference's integrated loudness:
        the median differences less the loudness difference. Empty without it. */
    std::array<std::optional<float>, Bands::count> levelMatchedDifferenceDb {};

    /** True when the report shows the level-matched differences (asked for, and possible). */
    bool levelMatched = false;

    /** The differences the report shows. */
    const std::array<std::optional<float>, Bands::count>& shownDifferenceDb() const noexcept
    {
        return levelMatched ? levelMatchedDifferenceDb : medianDifferenceDb;
    }

    /** Compares a file with the reference; each loudness is the integrated loudness in LUFS,
        if measured. With levelMatch the report shows the differences at equal loudness. */
    static ReferenceComparison compare (const FileStatistics& file,
                                        std::optional<double> fileLoudnessLufs,
                                        const juce::String& referenceName,
                                        const FileStatistics& reference,
                                        std::optional<double> referenceLoudnessLufs,
                                        bool levelMatch);
};

/** Everything that is reported about one analysed file. */
struct FileReport final
{
    /** The analysis itself. */
    const AnalysisResult& result;

    /** Present when statistics were asked for. */
    const FileStatistics* stats = nullptr;

    /** Present with --reference. */
    const ReferenceComparison* reference = nullptr;
};

/** What the report includes beyond the basics. */
struct ReportOptions final
{
    /** The per-block series in the JSON. */
    bool includeBlocks = false;

    /** The share of time within tolerance a band needs for a good verdict, 0 to 1. */
    double requiredShare = 0.9;

    /** Whether --check is in force (reported in the JSON). */
    bool check = false;

    /** Whether the reference comparison was asked for at equal loudness. */
    bool levelMatch = true;
};

/** Writes the text report. The text is Spanish, like the panel. */
namespace ReportFormatter
{
/** The human-readable report of one file. */
std::string text (const FileReport& report, const ReportOptions& options);

/** One line of verdict on a band, in Spanish. */
std::string verdictLine (int band, const BandStatistics& stats, double requiredShare);

/** The line of a file's loudness: integrated, range, sample and true peak. */
std::string loudnessLine (const LoudnessMeasurement& loudness);

/** A level in dB with one decimal, or "-inf" for silence. */
std::string decibels (double value);

/** The comparison of one band with the reference, in Spanish. */
std::string referenceLine (int band, std::optional<float> medianDifferenceDb);

/** Pads with spaces to a width in characters (not bytes: the text is UTF-8). */
std::string padRight (const std::string& text, size_t width);
std::string padLeft (const std::string& text, size_t width);

/** printf into a std::string. */
std::string format (const char* pattern, ...);
} // namespace ReportFormatter
