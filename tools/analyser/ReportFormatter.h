#pragma once

#include "BandStatistics.h"
#include "FileAnalysis.h"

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

    /** Compares a file's statistics with the reference's. */
    static ReferenceComparison compare (const FileStatistics& file, const juce::String& referenceName, const FileStatistics& reference);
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
};

/** Writes the text and JSON reports. The text is Spanish, like the panel. */
namespace ReportFormatter
{
/** The human-readable report of one file. */
std::string text (const FileReport& report, const ReportOptions& options);

/** The JSON object of one file, indented by the given number of spaces. */
std::string json (const FileReport& report, const ReportOptions& options, int indent = 0);

/** The JSON object that stands for a file that could not be analysed, in a batch. */
std::string jsonError (const juce::String& fileName, const juce::String& error, int indent = 0);

/** A JSON string literal. */
std::string jsonString (const juce::String& text);

/** A JSON number with at least 7 significant digits; null if not finite. */
std::string jsonNumber (double value);

/** One line of verdict on a band, in Spanish. */
std::string verdictLine (int band, const BandStatistics& stats, double requiredShare);

/** The comparison of one band with the reference, in Spanish. */
std::string referenceLine (int band, std::optional<float> medianDifferenceDb);

/** Pads with spaces to a width in characters (not bytes: the text is UTF-8). */
std::string padRight (const std::string& text, size_t width);
std::string padLeft (const std::string& text, size_t width);

/** printf into a std::string. */
std::string format (const char* pattern, ...);
} // namespace ReportFormatter
