/*
 * Condenses the per-block series of an analysed file into figures for each band: shares of time
 * within, above and below tolerance, the longest stretch outside it, and percentiles of the
 * deviation. Blocks are weighted by the time they cover after settling, so a short last block
 * counts for less. Verdicts and the file-wide check work from the stored shares alone, without
 * going back to the blocks.
 */
#include "measurement/BandStatistics.h"

#include <algorithm>

namespace
{
// Comparisons of shares and cumulative weights forgive rounding in the sums of durations.
constexpr double shareSlack = 1.0e-9;
} // namespace

bool BandStatistics::meetsShare (double requiredShare) const noexcept
{
    // With no judged time this is false even for a required share of 0.
    return analysedSeconds > 0.0 && withinShare + shareSlack >= requiredShare;
}

BandStatistics::Verdict BandStatistics::verdict (double requiredShare) const noexcept
{
    if (analysedSeconds <= 0.0)
        return Verdict::noData;

    if (meetsShare (requiredShare))
        return Verdict::within;

    // The larger side decides, and a tie counts as too loud. With 0.85 within, 0.10 loud and 0.05
    // quiet against a required 0.9, the verdict is tooLoud.
    return tooLoudShare >= tooQuietShare ? Verdict::tooLoud : Verdict::tooQuiet;
}

const char* BandStatistics::verdictCode (Verdict verdict) noexcept
{
    switch (verdict)
    {
        case Verdict::within:
            return "within";
        case Verdict::tooLoud:
            return "tooLoud";
        case Verdict::tooQuiet:
            return "tooQuiet";
        case Verdict::noData:
            break;
    }

    return "noData";
}

// Walks the sorted values, adding up weights until the target is reached. For -2 dB over 1 s, 0 dB
// over 2 s and 3 dB over 1 s, q = 0.5 gives a target of 2; the sums run 1, 3, so the result is 0
// dB.
std::vector<std::optional<float>> weightedPercentiles (std::vector<std::pair<float, double>> valuesAndWeights, const std::vector<double>& qs)
{
    double total = 0.0;

    for (const auto& [value, weight] : valuesAndWeights)
        total += std::max (0.0, weight);

    // One empty entry per fraction, so callers can index the results without checking the size.
    if (total <= 0.0)
        return std::vector<std::optional<float>> (qs.size());

    // Sorted once for every percentile: a long file has a great many blocks.
    std::sort (valuesAndWeights.begin(), valuesAndWeights.end(), [] (const auto& a, const auto& b)
               { return a.first < b.first; });

    std::vector<std::optional<float>> results;

    for (const auto q : qs)
    {
        // The slack is scaled by the total, so it stays relative to the file's length. With q = 0
        // the target falls just below zero and the first value of positive weight is taken.
        const auto target = juce::jlimit (0.0, 1.0, q) * total - shareSlack * total;
        double cumulative = 0.0;
        std::optional<float> found;

        for (const auto& [value, weight] : valuesAndWeights)
        {
            if (weight <= 0.0)
                continue;

            cumulative += weight;

            if (cumulative >= target)
            {
                found = value;
                break;
            }
        }

        results.push_back (found.has_value() ? found : std::optional<float> (valuesAndWeights.back().first));
    }

    return results;
}

std::optional<float> weightedPercentile (std::vector<std::pair<float, double>> valuesAndWeights, double q)
{
    return weightedPercentiles (std::move (valuesAndWeights), { q }).front();
}

double FileStatistics::defaultSettleSeconds (int band) noexcept
{
    return Bands::windowSeconds[(size_t) juce::jlimit (0, Bands::count - 1, band)] + 1.0;
}

bool FileStatistics::allBandsMeetShare (double requiredShare) const noexcept
{
    // A band without judged time fails its share, and so fails the whole file.
    return std::all_of (bands.begin(), bands.end(), [requiredShare] (const auto& b)
                        { return b.meetsShare (requiredShare); });
}

FileStatistics FileStatistics::compute (const AnalysisResult& result, std::optional<double> settleSeconds)
{
    FileStatistics stats;

    // The untouched defaults hold no judged time, so each band's verdict is noData.
    if (result.sampleRate <= 0.0)
        return stats;

    for (int band = 0; band < Bands::count; ++band)
    {
        auto& s = stats.bands[(size_t) band];
        s.tolerance = BandTolerance::forBand (band, result.settings.isFlatMode());
        s.settleSeconds = settleSeconds.value_or (defaultSettleSeconds (band));

        std::vector<std::pair<float, double>> weighted;
        weighted.reserve (result.blocks.size());

        double loud = 0.0, quiet = 0.0, within = 0.0;
        double runStart = 0.0, runLength = 0.0;
        // Blocks store just their end, so each one starts where the one before it ended; the
        // series must be in order and begin at sample 0.
        juce::int64 previousEnd = 0;

        for (const auto& block : result.blocks)
        {
            const auto start = (double) previousEnd / result.sampleRate;
            const auto end = (double) block.end / result.sampleRate;
            // Updated before the settling check, so that skipped blocks still move the next start
            // along.
            previousEnd = block.end;

            // A block that straddles the settling time counts in part: with 4 s to settle, one
            // from 3.9 s to 4.1 s weighs 0.1 s.
            const auto countedFrom = std::max (start, s.settleSeconds);
            const auto weight = end - countedFrom;

            if (weight <= 0.0)
                continue;

            const auto deviation = block.bandDeviationDb[(size_t) band];
            weighted.emplace_back (deviation, weight);

            switch (s.tolerance.classify (deviation))
            {
                case BandState::within:
                    within += weight;
                    runLength = 0.0;
                    // Goes on to the next block, past the run bookkeeping below. Loud and quiet
                    // blocks both fall through to it, so a run may switch sides without being
                    // broken.
                    continue;
                case BandState::tooLoud:
                    loud += weight;
                    break;
                case BandState::tooQuiet:
                    quiet += weight;
                    break;
            }

            if (runLength <= 0.0)
                runStart = countedFrom;

            runLength += weight;

            // Strictly longer, beyond rounding, so the earliest of several equal runs is the one
            // reported.
            if (runLength > s.longestOutsideSeconds + shareSlack)
            {
                s.longestOutsideSeconds = runLength;
                s.longestOutsideStartSeconds = runStart;
            }
        }

        s.analysedSeconds = within + loud + quiet;

        if (s.analysedSeconds > 0.0)
        {
            s.withinShare = within / s.analysedSeconds;
            s.tooLoudShare = loud / s.analysedSeconds;
            s.tooQuietShare = quiet / s.analysedSeconds;
        }

        const auto percentiles = weightedPercentiles (std::move (weighted), { 0.1, 0.5, 0.9 });
        s.p10Db = percentiles[0];
        s.medianDb = percentiles[1];
        s.p90Db = percentiles[2];
    }

    return stats;
}
