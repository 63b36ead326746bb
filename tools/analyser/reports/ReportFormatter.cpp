/*
 * Compares a file's statistics with those of a reference and writes the readable report in
 * Spanish. text assembles the report from top to bottom out of lines and table cells made by the
 * smaller functions; the parts for statistics, verdicts and reference appear only when the report
 * carries that data. ReferenceComparison::compare has to run beforehand, as text only prints its
 * result. Padding counts characters rather than bytes, because the labels contain accents.
 */
#include "reports/ReportFormatter.h"

#include "reports/NumberText.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace
{
/** The band levels come out of the analysis chain in single precision: the same audio at
    two gains reads the same to about 1e-5 dB once the gain is taken off (a copy 6 dB down,
    say). Differences smaller than this are the arithmetic's, not the audio's. */
constexpr double levelMatchedResolutionDb = 1.0e-4;

/** The reports give loudness to seven significant digits; differences far below that are
    left over from the arithmetic, not measured. */
constexpr double loudnessResolution = 1.0e-9;

/** a - b, or exactly zero when it lies within the resolution the two are known to: a mix
    compared with itself, or with a copy at another gain at equal loudness, differs by zero,
    not by the 3e-11 or 1e-5 that subtracting rounded numbers leaves. */
double differenceAtResolution (double a, double b, double resolution)
{
    const auto difference = a - b;
    return std::abs (difference) <= resolution ? 0.0 : difference;
}
} // namespace

// Differences are file minus reference, so a positive one means that the file is louder or has
// more level in that band. The loudness difference is worked out first because the level-matched
// band values are derived from it.
ReferenceComparison ReferenceComparison::compare (const FileStatistics& file,
                                                  std::optional<double> fileLoudnessLufs,
                                                  const juce::String& referenceName,
                                                  const FileStatistics& reference,
                                                  std::optional<double> referenceLoudnessLufs,
                                                  bool levelMatch)
{
    ReferenceComparison comparison;
    comparison.fileName = referenceName;
    comparison.stats = reference;

    const auto measurable = [] (const std::optional<double>& lufs)
    { return lufs.has_value() && std::isfinite (*lufs); };

    // Two loudness values of minus infinity would subtract to NaN, so the difference stays unset
    // unless both sides are present and finite.
    if (measurable (fileLoudnessLufs) && measurable (referenceLoudnessLufs))
        comparison.loudnessDifferenceLu = differenceAtResolution (*fileLoudnessLufs, *referenceLoudnessLufs, loudnessResolution);

    // When levelMatched is true, loudnessDifferenceLu has a value, and referenceBasis dereferences
    // it on that ground alone. The level-matched band values below need only the loudness
    // difference, so they are filled even when levelMatch is false.
    comparison.levelMatched = levelMatch && comparison.loudnessDifferenceLu.has_value();

    for (size_t band = 0; band < Bands::count; ++band)
    {
        const auto& mine = file.bands[band].medianDb;
        const auto& theirs = reference.bands[band].medianDb;

        // A band whose median is missing on one side or the other is skipped, and its entries stay
        // as they were constructed.
        if (! (mine && theirs))
            continue;

        // Medians of 3.0 and -3.0 dB give 6.0 here. If the file is also 6.0 LU louder, the
        // level-matched difference below is 0.0: the band is higher only because the whole file
        // is.
        comparison.medianDifferenceDb[band] = *mine - *theirs;

        // The band levels move dB for dB with the gain, so bringing the file to the
        // reference's loudness moves every band by the loudness difference.
        if (comparison.loudnessDifferenceLu)
            comparison.levelMatchedDifferenceDb[band] = (float) differenceAtResolution ((double) *mine - (double) *theirs, *comparison.loudnessDifferenceLu, levelMatchedResolutionDb);
    }

    return comparison;
}

namespace ReportFormatter
{
namespace
{
    // Counts UTF-8 code points by skipping continuation bytes, whose top two bits are 10.
    // "Desviación" takes 11 bytes but counts as 10, so padding by size() would leave its column
    // one space short.
    size_t characterCount (const std::string& text)
    {
        size_t count = 0;

        for (const auto c : text)
            if ((static_cast<unsigned char> (c) & 0xc0) != 0x80)
                ++count;

        return count;
    }

    using NumberText::fixed;
    using NumberText::signedDb;

    // Takes a fraction and rounds it for display only: 0.9996 reads "100.0 %".
    std::string percent (double share)
    {
        return fixed (share * 100.0, 1) + " %";
    }

    std::string stateText (BandState state)
    {
        switch (state)
        {
            case BandState::tooLoud:
                return "demasiado fuerte";
            case BandState::tooQuiet:
                return "demasiado débil";
            case BandState::within:
                break;
        }

        return "dentro de tolerancia";
    }

    /** What the reference lines compare: at equal loudness or not, and why not. */
    std::string referenceBasis (const ReferenceComparison& reference, const ReportOptions& options)
    {
        if (reference.levelMatched)
        {
            // Below 0.05 the one-decimal text would read "0.0 LU", so equal loudness is stated in
            // words instead. A difference of -2.34 gives "2.3 LU más suave".
            const auto d = *reference.loudnessDifferenceLu;
            return "diferencia de medianas a igual sonoridad; "
                   + (std::abs (d) < 0.05 ? std::string ("la mezcla y la referencia suenan igual de fuerte")
                                          : format ("la mezcla suena %.1f LU ", std::abs (d)) + (d > 0 ? "más fuerte" : "más suave"));
        }

        if (options.levelMatch)
            return "diferencia de medianas sin igualar: sin sonoridad integrada medible";

        return "diferencia de medianas";
    }
} // namespace

std::string format (const char* pattern, ...)
{
    char buffer[512];
    va_list args;
    va_start (args, pattern);
    const auto length = std::vsnprintf (buffer, sizeof (buffer), pattern, args);
    va_end (args);

    // vsnprintf returns the length the whole text would have had, not what fitted. The clamp keeps
    // the copy inside the buffer: a text of 600 bytes is cut to 511, the last byte being the
    // terminator. Text of unbounded length, such as a file name, is better joined outside format,
    // as text does. A formatting error gives an empty string.
    return length < 0 ? std::string() : std::string (buffer, (size_t) std::min (length, (int) sizeof (buffer) - 1));
}

// A text wider than its column is kept whole, so it pushes the rest of the row to the right
// instead of losing characters.
std::string padRight (const std::string& text, size_t width)
{
    const auto count = characterCount (text);
    return count >= width ? text : text + std::string (width - count, ' ');
}

std::string padLeft (const std::string& text, size_t width)
{
    const auto count = characterCount (text);
    return count >= width ? text : std::string (width - count, ' ') + text;
}

std::string decibels (double value)
{
    // Digital silence has a level of minus infinity in dB, so non-finite values are spelt out here
    // and do not reach fixed.
    return std::isfinite (value) ? fixed (value, 1) : std::string ("-inf");
}

std::string loudnessLine (const LoudnessMeasurement& loudness)
{
    const auto integrated = std::isfinite (loudness.integratedLufs) ? decibels (loudness.integratedLufs) + " LUFS integrada"
                                                                    : std::string ("sin sonoridad integrada (silencio)");
    return "Sonoridad: " + integrated + ", rango " + fixed (loudness.rangeLu, 1) + " LU" + ", pico de muestra " + decibels (loudness.samplePeakDbfs)
           + " dBFS, pico real " + decibels (loudness.truePeakDbtp) + " dBTP";
}

// The band indexes the labels directly, so it must lie between 0 and Bands::count - 1.
std::string verdictLine (int band, const BandStatistics& stats, double requiredShare)
{
    const auto label = std::string (Bands::labels[(size_t) band]) + ": ";

    switch (stats.verdict (requiredShare))
    {
        case BandStatistics::Verdict::noData:
            return label + format ("sin datos: el archivo no dura más que el asentamiento (%.2f s)", stats.settleSeconds);

        case BandStatistics::Verdict::within:
            return label + "correcto, dentro de tolerancia el " + percent (stats.withinShare) + " del tiempo";

        case BandStatistics::Verdict::tooLoud:
            return label + "demasiado fuerte el " + percent (stats.tooLoudShare) + " del tiempo, dentro solo el " + percent (stats.withinShare) + " (mediana "
                   + signedDb (stats.medianDb.value_or (0.0f)) + ", tolerancia hasta " + signedDb (stats.tolerance.aboveDb) + ")";

        // belowDb is held as a positive distance below zero and is negated for display: 3.0 reads
        // "tolerancia desde -3.0 dB".
        case BandStatistics::Verdict::tooQuiet:
            return label + "demasiado débil el " + percent (stats.tooQuietShare) + " del tiempo, dentro solo el " + percent (stats.withinShare) + " (mediana "
                   + signedDb (stats.medianDb.value_or (0.0f)) + ", tolerancia desde " + signedDb (-stats.tolerance.belowDb) + ")";
    }

    return label;
}

std::string referenceLine (int band, std::optional<float> medianDifferenceDb)
{
    const auto centre = fixed (Bands::centreHz[(size_t) band], 0) + " Hz";

    if (! medianDifferenceDb)
        return "sin datos para comparar a " + centre;

    const auto d = *medianDifferenceDb;

    // The limit matches the one decimal shown: 0.04 would otherwise read "0.0 dB más". A
    // difference of -1.26 gives "1.3 dB menos", the sign being carried by the word.
    if (std::abs (d) < 0.05f)
        return "igual que la referencia a " + centre;

    return format ("%.1f dB ", (double) std::abs (d)) + (d > 0 ? "más" : "menos") + " que la referencia a " + centre;
}

std::string text (const FileReport& report, const ReportOptions& options)
{
    const auto& r = report.result;
    const auto& settings = r.settings;
    std::string s;

    s += "Archivo: " + r.fileName.toStdString() + "\n";
    s += format ("Audio: %g Hz, %d %s, %.2f s (%lld muestras)\n", r.sampleRate, r.channels, r.channels == 1 ? "canal" : "canales", r.durationSeconds(), (long long) r.samples);
    s += "Ajustes: modo " + settings.calibrationModeName().toStdString() + ", reacción " + settings.reactionPositionName().toStdString()
         + ", ganancia de entrada " + signedDb (r.effectiveInputGainDb) + format (", bloques de %d muestras\n", settings.blockSize);
    s += "Nivel de entrada: " + fixed (r.finalValues.inputLevelDb, 1) + " dB\n";

    if (r.loudness && r.loudness->complete)
        s += loudnessLine (*r.loudness) + "\n";

    s += "\n";

    // The widths 7, 11 and 17 are repeated in the rows below and have to change together with
    // them. A tolerance cell such as "-3.0 a +3.0 dB" takes 14 of its 17 characters.
    s += padRight ("Banda", 7) + padLeft ("Desviación", 11) + "   " + padRight ("Tolerancia", 17) + "Estado\n";

    for (int band = 0; band < Bands::count; ++band)
    {
        // This state judges only the final values, while the verdict further down goes by shares
        // of time. A band can therefore end within tolerance here and still be reported as too
        // loud there.
        const auto tolerance = BandTolerance::forBand (band, settings.isFlatMode());
        const auto deviation = r.finalValues.bandDeviationDb[(size_t) band];

        s += padRight (Bands::labels[(size_t) band], 7) + padLeft (signedDb (deviation), 11) + "   "
             + padRight (fixed (-tolerance.belowDb, 1, true) + " a " + signedDb (tolerance.aboveDb), 17)
             + stateText (tolerance.classify (deviation)) + "\n";
    }

    if (report.stats != nullptr)
    {
        const auto& stats = *report.stats;
        s += "\nEstadística tras el asentamiento (";
        // The pattern has four fixed places and the indices run from 0 to 3, so this line does not
        // follow a change of Bands::count as the loops do.
        s += format ("%.2f / %.2f / %.2f / %.2f s", stats.bands[0].settleSeconds, stats.bands[1].settleSeconds, stats.bands[2].settleSeconds, stats.bands[3].settleSeconds);
        s += "):\n";
        s += padRight ("Banda", 7) + padLeft ("Dentro", 8) + padLeft ("Fuerte", 8) + padLeft ("Débil", 8) + padLeft ("P10", 10)
             + padLeft ("Mediana", 10) + padLeft ("P90", 10) + "   Tramo fuera más largo\n";

        for (size_t band = 0; band < Bands::count; ++band)
        {
            const auto& b = stats.bands[band];
            // A missing percentile is shown as a dash, since a zero would read as a measured
            // value.
            const auto dbOrDash = [] (const std::optional<float>& v)
            { return v ? signedDb (*v) : std::string ("-"); };

            s += padRight (Bands::labels[band], 7) + padLeft (percent (b.withinShare), 8) + padLeft (percent (b.tooLoudShare), 8)
                 + padLeft (percent (b.tooQuietShare), 8) + padLeft (dbOrDash (b.p10Db), 10) + padLeft (dbOrDash (b.medianDb), 10)
                 + padLeft (dbOrDash (b.p90Db), 10) + "   "
                 + (b.longestOutsideSeconds > 0.0 ? format ("%.2f s desde %.2f s", b.longestOutsideSeconds, b.longestOutsideStartSeconds)
                                                  : std::string ("ninguno"))
                 + "\n";
        }

        s += "\nVeredicto:\n";

        for (int band = 0; band < Bands::count; ++band)
            s += "  " + verdictLine (band, stats.bands[(size_t) band], options.requiredShare) + "\n";
    }

    if (report.reference != nullptr)
    {
        const auto& reference = *report.reference;
        s += "\nReferencia: " + reference.fileName.toStdString() + " (" + referenceBasis (reference, options) + ")\n";

        for (int band = 0; band < Bands::count; ++band)
            s += "  " + referenceLine (band, reference.shownDifferenceDb()[(size_t) band]) + "\n";
    }

    return s;
}

} // namespace ReportFormatter
