#pragma once

#include "engine/BandTolerance.h"
#include "measurement/FileAnalysis.h"

#include <optional>

/** How one band behaved over a file, once its meter had settled. */
struct BandStatistics final
{
    /** The verdict on a band: within tolerance for long enough, or mostly off to one side. */
    enum class Verdict
    {
        within,
        tooLoud,
        tooQuiet,
        noData
    };

    /** The LED's range used to judge the band. */
    BandTolerance tolerance;

    /** Time skipped at the start, in seconds. */
    double settleSeconds = 0.0;

    /** Time judged, after the settling time, in seconds. */
    double analysedSeconds = 0.0;

    /** Shares of the judged time, 0 to 1, weighted by block duration. */
    double withinShare = 0.0;
    double tooLoudShare = 0.0;
    double tooQuietShare = 0.0;

    /** Duration-weighted percentiles of the deviation, in dB; empty with no judged time. */
    std::optional<float> medianDb;
    std::optional<float> p10Db;
    std::optional<float> p90Db;

    /** The longest unbroken stretch outside tolerance, in seconds, and where it starts. */
    double longestOutsideSeconds = 0.0;
    double longestOutsideStartSeconds = 0.0;

    /** Within tolerance for at least this share (0 to 1) of the judged time. */
    bool meetsShare (double requiredShare) const noexcept;

    /** The verdict for a required share of time within tolerance (0 to 1). */
    Verdict verdict (double requiredShare) const noexcept;

    /** A verdict's name in the JSON and CSV reports: "within", "tooLoud", "tooQuiet", "noData". */
    static const char* verdictCode (Verdict verdict) noexcept;
};

/** The statistics of all four bands of one analysed file. */
struct FileStatistics final
{
    /** The bands' statistics, in band order. */
    std::array<BandStatistics, Bands::count> bands;

    /** Computes the statistics from the per-block series. Each block's values stand for the
        block's own stretch of time; only the part after the settling time counts. Without an
        explicit settling time each band waits for its window length plus one second. */
    static FileStatistics compute (const AnalysisResult& result, std::optional<double> settleSeconds);

    /** The default settling time of a band, in seconds. */
    static double defaultSettleSeconds (int band) noexcept;

    /** True when every band meets the required share (0 to 1). */
    bool allBandsMeetShare (double requiredShare) const noexcept;
};

/** The smallest value whose cumulative weight reaches the fraction q (0 to 1) of the total;
    empty for no positive weight. Exposed for the tests. */
std::optional<float> weightedPercentile (std::vector<std::pair<float, double>> valuesAndWeights, double q);

/** The same for several fractions at once, sorting the values only once. */
std::vector<std::optional<float>> weightedPercentiles (std::vector<std::pair<float, double>> valuesAndWeights, const std::vector<double>& qs);
