/*
 * Keeps one entry per file, read from its JSON object, and turns the entries into a summary as
 * JSON, as Spanish text or as a CSV table with one row per file. Calls to add() come first; the
 * reports then derive their figures from the stored entries each time, so the same catalogue can
 * be reported with different required shares. The JSON and the text share countBands(),
 * totalSeconds() and integratedLoudnesses(), which keeps their figures in step. Failed files stay
 * in the list and are counted, but add nothing to durations, bands or loudness.
 */
#include "catalogue/CatalogueSummary.h"

#include "reports/DurationText.h"
#include "reports/NumberText.h"
#include "reports/ReportFormatter.h"

#include <algorithm>
#include <cmath>

namespace
{
using JsonText::number;
using JsonText::Value;
using ReportFormatter::format;

// Reads in this file go through the same limit, so an absurd number is treated exactly like a
// missing one.
std::optional<double> getNumber (const Value& object, const char* key)
{
    return CatalogueSummary::believableNumber (object, key);
}

std::optional<float> optionalFloat (const std::optional<double>& value)
{
    return value ? std::optional<float> ((float) *value) : std::nullopt;
}

/** The nearest-rank percentile of sorted values. */
double percentile (const std::vector<double>& sorted, double q)
{
    // For five values and q = 0.5 the rank is ceil (2.5) = 3, the third value, at index 2. The
    // lower limit keeps q = 0 from giving rank 0. The list must not be empty, as there would be no
    // value to return.
    const auto rank = (size_t) std::ceil (q * (double) sorted.size());
    return sorted[juce::jlimit ((size_t) 1, sorted.size(), rank) - 1];
}

// A missing or non-finite number gives an empty field, so the row keeps its column count and a gap
// can't be mistaken for 0.
std::string csvNumber (const std::optional<double>& value)
{
    return value && std::isfinite (*value) ? format ("%.7g", *value) : std::string();
}

// Always quoted, so commas and line breaks in a file name or error stay inside one field; quotes
// within are doubled, as CSV expects.
std::string csvField (const juce::String& text)
{
    return "\"" + text.replace ("\"", "\"\"").toStdString() + "\"";
}

/** The first edge of the 2 LU histogram bin a loudness falls in. */
int binStart (double lufs)
{
    // Rounds down rather than towards zero, which matters because loudness is usually negative:
    // -23.4 / 2 = -11.7 floors to -12, giving the bin from -24 to -22. The limit keeps the
    // conversion to int within range.
    return 2 * (int) std::floor (juce::jlimit (-1.0e6, 1.0e6, lufs) / 2.0);
}
} // namespace

// Empty when the number is missing or its size reaches 1e12. NaN and infinity are turned away too,
// since neither passes the comparison, so callers can convert and add the result without further
// checks.
std::optional<double> CatalogueSummary::believableNumber (const Value& object, const char* key)
{
    const auto value = JsonText::getNumber (object, key);
    return value && std::abs (*value) < 1.0e12 ? value : std::nullopt;
}

// The three shares and the analysed time are required, and without any one of them the band counts
// as having no statistics. The median may be missing on its own. Percentages become shares from 0
// to 1, so 92.5 is stored as 0.925.
std::optional<BandStatistics> CatalogueSummary::bandFromJson (const Value& band)
{
    const auto within = getNumber (band, "withinPercent");
    const auto loud = getNumber (band, "tooLoudPercent");
    const auto quiet = getNumber (band, "tooQuietPercent");
    const auto analysed = getNumber (band, "analysedSeconds");

    if (! (within && loud && quiet && analysed))
        return std::nullopt;

    BandStatistics b;
    b.withinShare = *within / 100.0;
    b.tooLoudShare = *loud / 100.0;
    b.tooQuietShare = *quiet / 100.0;
    b.analysedSeconds = *analysed;
    b.medianDb = optionalFloat (getNumber (band, "medianDb"));
    // A missing tolerance is read as 0 dB on that side.
    b.tolerance.belowDb = (float) getNumber (band, "toleranceBelowDb").value_or (0.0);
    b.tolerance.aboveDb = (float) getNumber (band, "toleranceAboveDb").value_or (0.0);
    return b;
}

// Refuses only an object without a file name. A file that failed is accepted with its error text,
// and a name that occurs twice makes two entries.
bool CatalogueSummary::add (const Value& object)
{
    const auto file = JsonText::getString (object, "file");

    if (file.isEmpty())
        return false;

    Entry entry;
    entry.file = file;
    entry.error = JsonText::getString (object, "error");

    // With an error the figures keep their initial values; the other methods test the error before
    // using them.
    if (entry.error.isEmpty())
    {
        entry.sampleRate = getNumber (object, "sampleRate").value_or (0.0);
        // Limited before the conversion to int, so a negative or huge channel count can't overflow
        // it.
        entry.channels = (int) juce::jlimit (0.0, 1.0e6, getNumber (object, "channels").value_or (0.0));
        // The duration is worked out from the sample count: 480000 samples at 48000 Hz make 10
        // seconds. Without a usable sample rate it is 0, which also avoids dividing by zero.
        entry.seconds = entry.sampleRate > 0.0 ? getNumber (object, "samples").value_or (0.0) / entry.sampleRate : 0.0;

        if (const auto final = object.find ("final"); final != object.end())
            entry.inputLevelDb = getNumber (*final, "inputLevelDb");

        // Bands are matched by position. If the array is shorter than Bands::count the remaining
        // bands stay empty and are later counted as having no data; extra elements are ignored.
        if (const auto stats = object.find ("stats"); stats != object.end() && stats->is_object())
            if (const auto bands = stats->find ("bands"); bands != stats->end() && bands->is_array())
                for (size_t band = 0; band < Bands::count && band < bands->size(); ++band)
                    entry.bands[band] = bandFromJson ((*bands)[band]);

        if (const auto loudness = object.find ("loudness"); loudness != object.end())
        {
            entry.integratedLufs = getNumber (*loudness, "integratedLufs");
            entry.rangeLu = getNumber (*loudness, "rangeLu");
            entry.samplePeakDbfs = getNumber (*loudness, "samplePeakDbfs");
            entry.truePeakDbtp = getNumber (*loudness, "truePeakDbtp");
        }
    }

    entries.push_back (std::move (entry));
    return true;
}

size_t CatalogueSummary::failedCount() const noexcept
{
    return (size_t) std::count_if (entries.begin(), entries.end(), [] (const Entry& e)
                                   { return e.error.isNotEmpty(); });
}

double CatalogueSummary::totalSeconds() const
{
    // Summed smallest first, so the total does not depend on the order the files came in.
    std::vector<double> seconds;

    for (const auto& e : entries)
        if (e.error.isEmpty())
            seconds.push_back (e.seconds);

    std::sort (seconds.begin(), seconds.end());
    double total = 0.0;

    for (const auto s : seconds)
        total += s;

    return total;
}

// The ascending order is relied on by the callers: the first and last values are the minimum and
// maximum, percentile() picks by rank, and the histograms count runs of neighbours.
std::vector<double> CatalogueSummary::integratedLoudnesses() const
{
    std::vector<double> values;

    for (const auto& e : entries)
        if (e.integratedLufs && std::isfinite (*e.integratedLufs))
            values.push_back (*e.integratedLufs);

    std::sort (values.begin(), values.end());
    return values;
}

// For each band, an analysed file adds one to passed, tooLoud, tooQuiet or noData, so these add up
// to the number of analysed files. The outlying files are collected separately, from the median
// instead of the verdict.
std::vector<CatalogueSummary::BandCounts> CatalogueSummary::countBands (double requiredShare) const
{
    std::vector<BandCounts> counts (Bands::count);

    for (const auto& e : entries)
    {
        if (e.error.isNotEmpty())
            continue;

        for (size_t band = 0; band < Bands::count; ++band)
        {
            auto& c = counts[band];

            // A band without readable statistics is counted, not skipped, so the gap shows up in
            // the report.
            if (! e.bands[band])
            {
                ++c.noData;
                continue;
            }

            const auto& b = *e.bands[band];

            switch (b.verdict (requiredShare))
            {
                case BandStatistics::Verdict::within:
                    ++c.passed;
                    break;
                case BandStatistics::Verdict::tooLoud:
                    ++c.tooLoud;
                    break;
                case BandStatistics::Verdict::tooQuiet:
                    ++c.tooQuiet;
                    break;
                case BandStatistics::Verdict::noData:
                    ++c.noData;
                    break;
            }

            if (b.medianDb)
            {
                const auto median = *b.medianDb;
                // Signed distance past the nearer limit, 0 inside or exactly on it. With 3 dB
                // allowed each way, a median of 4.5 gives 1.5, -5 gives -2 and 1 gives 0. The
                // lower tolerance is stored as a positive size, hence the minus sign.
                const auto beyond = median > b.tolerance.aboveDb ? median - b.tolerance.aboveDb
                                                                 : (median < -b.tolerance.belowDb ? median + b.tolerance.belowDb : 0.0f);

                if (beyond != 0.0f)
                    c.furthestOut.push_back ({ e.file, median, beyond });
            }
        }
    }

    for (auto& c : counts)
    {
        // Furthest first, whichever side it lies on. Equal distances are ordered by file name, so
        // the list doesn't depend on the order in which files were added.
        std::sort (c.furthestOut.begin(), c.furthestOut.end(), [] (const OutlyingFile& a, const OutlyingFile& b)
                   {
                       if (std::abs (a.beyondDb) != std::abs (b.beyondDb))
                           return std::abs (a.beyondDb) > std::abs (b.beyondDb);

                       return a.file.compare (b.file) < 0; });

        // Cut only after sorting, so the entries dropped are the ones nearest to the tolerance.
        if (c.furthestOut.size() > furthestOutCount)
            c.furthestOut.resize (furthestOutCount);
    }

    return counts;
}

// A band without data counts as a failure just like one that is too loud or too quiet. Files that
// could not be analysed don't count here, because countBands() skips them, so a catalogue holding
// nothing else gives false; failedCount() tells of those.
bool CatalogueSummary::anyBandFails (double requiredShare) const
{
    const auto counts = countBands (requiredShare);
    return std::any_of (counts.begin(), counts.end(), [] (const BandCounts& c)
                        { return c.tooLoud + c.tooQuiet + c.noData > 0; });
}

Value CatalogueSummary::toJson (double requiredShare) const
{
    const auto failed = failedCount();
    Value summary = { { "files", entries.size() },
                      { "analysed", entries.size() - failed },
                      { "failed", failed },
                      { "seconds", number (totalSeconds()) },
                      { "requiredWithinPercent", number (requiredShare * 100.0) } };

    auto bands = Value::array();
    const auto counts = countBands (requiredShare);

    for (size_t band = 0; band < Bands::count; ++band)
    {
        const auto& c = counts[band];
        auto furthest = Value::array();

        for (const auto& f : c.furthestOut)
            furthest.push_back ({ { "file", JsonText::string (f.file) }, { "medianDb", number (f.medianDb) }, { "beyondToleranceDb", number (f.beyondDb) } });

        bands.push_back ({ { "band", Bands::labels[band] },
                           { "passed", c.passed },
                           { "tooLoud", c.tooLoud },
                           { "tooQuiet", c.tooQuiet },
                           { "noData", c.noData },
                           { "furthestOut", furthest } });
    }

    summary["bands"] = bands;
    const auto loudness = integratedLoudnesses();

    // The loudness object is left out altogether when no file has a finite value, since
    // percentile(), front() and back() need at least one.
    if (! loudness.empty())
    {
        auto histogram = Value::array();

        // The step is done by the inner loop, which takes in at least the value that set the bin.
        // Because the values are sorted, one bin's files lie side by side: -23.4, -22.5 and -19
        // give two files from -24 and one from -20. The empty bin from -22 is not listed.
        for (size_t i = 0; i < loudness.size();)
        {
            const auto from = binStart (loudness[i]);
            size_t count = 0;

            for (; i < loudness.size() && binStart (loudness[i]) == from; ++i)
                ++count;

            histogram.push_back ({ { "fromLufs", from }, { "toLufs", from + 2 }, { "files", count } });
        }

        summary["loudness"] = { { "files", loudness.size() },
                                { "minLufs", number (loudness.front()) },
                                { "p10Lufs", number (percentile (loudness, 0.1)) },
                                { "medianLufs", number (percentile (loudness, 0.5)) },
                                { "p90Lufs", number (percentile (loudness, 0.9)) },
                                { "maxLufs", number (loudness.back()) },
                                { "histogram", histogram } };
    }

    return summary;
}

std::string CatalogueSummary::toText (double requiredShare) const
{
    using ReportFormatter::padLeft;
    using ReportFormatter::padRight;

    const auto failed = failedCount();
    std::string s = format ("Resumen del catálogo: %zu archivos, %zu analizados, %zu con error, ", entries.size(), entries.size() - failed, failed)
                    + DurationText::hoursMinutesSeconds (totalSeconds()) + " de audio\n";

    s += format ("Una banda pasa si está dentro de tolerancia al menos el %.1f %% del tiempo; si no, cuenta como\n"
                 "fuerte o débil según el lado en que pasa más tiempo.\n",
                 requiredShare * 100.0);
    // These widths must match those of the rows below. The padding helpers count characters, not
    // bytes, so the accented heading lines up too.
    s += padRight ("Banda", 7) + padLeft ("Pasan", 8) + padLeft ("Fuertes", 9) + padLeft ("Débiles", 9) + padLeft ("Sin datos", 11) + "\n";
    const auto counts = countBands (requiredShare);

    for (size_t band = 0; band < Bands::count; ++band)
    {
        const auto& c = counts[band];
        s += padRight (Bands::labels[band], 7) + padLeft (std::to_string (c.passed), 8) + padLeft (std::to_string (c.tooLoud), 9)
             + padLeft (std::to_string (c.tooQuiet), 9) + padLeft (std::to_string (c.noData), 11) + "\n";
    }

    s += "\nMedianas más alejadas de la tolerancia:\n";

    for (size_t band = 0; band < Bands::count; ++band)
    {
        if (counts[band].furthestOut.empty())
            s += "  " + padRight (Bands::labels[band], 6) + "ninguna fuera\n";

        // The side is told in words, so the distance is printed without its sign.
        for (const auto& f : counts[band].furthestOut)
            s += "  " + padRight (Bands::labels[band], 6)
                 + padRight (format ("%.1f dB %s", (double) std::abs (f.beyondDb), f.beyondDb > 0 ? "por encima" : "por debajo"), 21)
                 + "mediana " + NumberText::signedDb (f.medianDb) + "   " + f.file.toStdString() + "\n";
    }

    const auto loudness = integratedLoudnesses();

    if (! loudness.empty())
    {
        const auto lufs = [] (double value)
        { return NumberText::fixed (value, 1); };

        s += format ("\nSonoridad integrada (%zu archivos): mínima ", loudness.size()) + lufs (loudness.front()) + ", P10 " + lufs (percentile (loudness, 0.1))
             + ", mediana " + lufs (percentile (loudness, 0.5)) + ", P90 " + lufs (percentile (loudness, 0.9)) + ", máxima " + lufs (loudness.back()) + " LUFS\n";

        // Grouped in the same way as the histogram in toJson(), so both reports show the same
        // bins.
        for (size_t i = 0; i < loudness.size();)
        {
            const auto from = binStart (loudness[i]);
            size_t count = 0;

            for (; i < loudness.size() && binStart (loudness[i]) == from; ++i)
                ++count;

            // The bar has one mark per file but stops at 60 to keep the line short; the number
            // before it is the full count.
            s += "  " + padLeft (format ("%d a %d LUFS", from, from + 2), 16) + "  " + padLeft (std::to_string (count), 5) + "  "
                 + std::string (juce::jmin ((size_t) 60, count), '#') + "\n";
        }
    }

    return s;
}

// The columns are six for the file, three per band and four for loudness. Header, normal rows and
// error rows each spell out this layout on their own, so a new column has to be added to all
// three.
std::string CatalogueSummary::toCsv (double requiredShare) const
{
    std::string s = "file,error,seconds,sample_rate,channels,input_level_db";

    for (const auto* label : Bands::labels)
    {
        const auto band = juce::String (label).toLowerCase().toStdString();
        s += "," + band + "_within_pct," + band + "_median_db," + band + "_verdict";
    }

    s += ",integrated_lufs,loudness_range_lu,sample_peak_dbfs,true_peak_dbtp\n";

    for (const auto& e : entries)
    {
        s += csvField (e.file) + "," + (e.error.isEmpty() ? std::string() : csvField (e.error));

        if (e.error.isNotEmpty())
        {
            // Fills the rest of the row with empty fields: four after the error, three per band
            // and four for loudness, each with its leading comma.
            s += std::string (4 + 3 * Bands::count + 4, ',') + "\n";
            continue;
        }

        s += "," + csvNumber (e.seconds) + "," + csvNumber (e.sampleRate) + "," + std::to_string (e.channels) + "," + csvNumber (e.inputLevelDb);

        // A band without statistics still writes its three commas, so the bands and loudness
        // figures after it stay under their headings.
        for (const auto& b : e.bands)
            s += b ? "," + csvNumber (b->withinShare * 100.0) + "," + csvNumber (b->medianDb ? std::optional<double> (*b->medianDb) : std::nullopt) + "," + BandStatistics::verdictCode (b->verdict (requiredShare))
                   : std::string (",,,");

        s += "," + csvNumber (e.integratedLufs) + "," + csvNumber (e.rangeLu) + "," + csvNumber (e.samplePeakDbfs) + "," + csvNumber (e.truePeakDbtp) + "\n";
    }

    return s;
}
