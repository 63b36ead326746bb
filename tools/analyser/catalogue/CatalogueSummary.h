#pragma once

#include "measurement/BandStatistics.h"
#include "reports/JsonText.h"

#include <string>
#include <vector>

/** The closing summary of a catalogue: per band, how many files pass the required share of
    time within tolerance and how many are mostly too loud or too quiet, the files whose median
    lies furthest outside the tolerance, and the distribution of integrated loudness.

    It is built from the files' JSON objects, the same ones --jsonl writes, so a summary rebuilt
    from JSON Lines shards analysed on several machines (--summary-from) equals the one a
    single run gives: both read the same numbers, and nothing depends on the files' order. */
class CatalogueSummary final
{
public:
    /** How many files the summary names per band as furthest out. */
    static constexpr size_t furthestOutCount = 5;

    /** Adds one file: the object of an analysed file or of one that failed ({"file","error"}).
        Returns false, adding nothing, for an object that is neither. */
    bool add (const JsonText::Value& fileObject);

    /** Files added, and how many of them failed. */
    size_t size() const noexcept { return entries.size(); }
    size_t failedCount() const noexcept;

    /** True when some band of some analysed file misses the required share (0 to 1). */
    bool anyBandFails (double requiredShare) const;

    /** The summary as the value of the "summary" key. */
    JsonText::Value toJson (double requiredShare) const;

    /** The summary in Spanish, for the end of the text report. */
    std::string toText (double requiredShare) const;

    /** The table of one row per file, in the order added: the CSV of --summary-csv, with
        each band's verdict for the required share (0 to 1). */
    std::string toCsv (double requiredShare) const;

    /** A band's statistics as far as a summary needs them (shares, judged time, median,
        tolerance), from the band's object in a file's "stats"; nothing when it lacks them. */
    static std::optional<BandStatistics> bandFromJson (const JsonText::Value& band);

    /** A number from an object, if it is there and believable: shards come from elsewhere,
        and a value no analysis gives (1e300 dB, say) is taken as missing. */
    static std::optional<double> believableNumber (const JsonText::Value& object, const char* key);

private:
    struct Entry
    {
        juce::String file, error;
        double seconds = 0.0, sampleRate = 0.0;
        int channels = 0;
        std::optional<double> inputLevelDb;
        std::array<std::optional<BandStatistics>, Bands::count> bands;
        std::optional<double> integratedLufs, rangeLu, samplePeakDbfs, truePeakDbtp;
    };

    /** A file whose median lies outside a band's tolerance, and by how much (dB beyond the
        upper edge, or negative beyond the lower one). */
    struct OutlyingFile
    {
        juce::String file;
        float medianDb = 0.0f;
        float beyondDb = 0.0f;
    };

    struct BandCounts
    {
        int passed = 0, tooLoud = 0, tooQuiet = 0, noData = 0;
        std::vector<OutlyingFile> furthestOut;
    };

    std::vector<BandCounts> countBands (double requiredShare) const;
    std::vector<double> integratedLoudnesses() const;
    double totalSeconds() const;

    std::vector<Entry> entries;
};
