/*
 * Renders an analysis as Spanish text for people or as JSON for programs, with statistics, a
 * reference comparison and single blocks where they are supplied or asked for. text and json each
 * append to one string, section by section, and share verdictLine so that both word a verdict
 * alike. Strings are UTF-8 throughout, which is why padding counts characters rather than bytes
 * and why text passing through juce::String is converted explicitly. ReferenceComparison supplies
 * the per-band differences that both outputs print.
 */
#include "ReportFormatter.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

ReferenceComparison ReferenceComparison::compare (const FileStatistics& file, const juce::String& referenceName, const FileStatistics& reference)
{
    ReferenceComparison comparison;
    comparison.fileName = referenceName;
    comparison.stats = reference;

    for (size_t band = 0; band < Bands::count; ++band)
    {
        const auto& mine = file.bands[band].medianDb;
        const auto& theirs = reference.bands[band].medianDb;

        // The sign follows the file: a median of +2 dB against a reference of -1 dB gives +3. If
        // either side has no median, the difference stays empty, which is not the same as 0.
        if (mine && theirs)
            comparison.medianDifferenceDb[band] = *mine - *theirs;
    }

    return comparison;
}

namespace ReportFormatter
{
namespace
{
    // Spelt with a space for use inside sentences; the order must match the band indices.
    const std::array<const char*, Bands::count> bandCentres { "30 Hz", "50 Hz", "70 Hz", "90 Hz" };

    size_t characterCount (const std::string& text)
    {
        size_t count = 0;

        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "Débil" counts as 5
        // characters although it takes 6 bytes.
        for (const auto c : text)
            if ((static_cast<unsigned char> (c) & 0xc0) != 0x80)
                ++count;

        return count;
    }

    std::string signedDb (double value)
    {
        return format ("%+.1f dB", value);
    }

    std::string percent (double share)
    {
        // Takes a fraction, not a percentage: 0.953 becomes "95.3 %". The doubled sign in the
        // pattern prints one.
        return format ("%.1f %%", share * 100.0);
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

    // These codes are the machine-readable form of the verdict and stay in English, apart from the
    // Spanish sentence that goes out beside them as verdictText.
    const char* verdictCode (BandStatistics::Verdict verdict)
    {
        switch (verdict)
        {
            case BandStatistics::Verdict::within:
                return "within";
            case BandStatistics::Verdict::tooLoud:
                return "tooLoud";
            case BandStatistics::Verdict::tooQuiet:
                return "tooQuiet";
            case BandStatistics::Verdict::noData:
                break;
        }

        return "noData";
    }

    std::string optionalNumber (const std::optional<float>& value)
    {
        // A missing value becomes JSON null, so a reader can tell it from a measured 0.
        return value ? jsonNumber (*value) : "null";
    }

    std::string numberArray (const std::array<float, Bands::count>& values)
    {
        std::string s = "[";

        for (size_t i = 0; i < values.size(); ++i)
            s += (i > 0 ? ", " : "") + jsonNumber (values[i]);

        return s + "]";
    }

    // Builds the object for both the analysed file and the reference. The opening brace carries no
    // indent because it follows a key on the same line; pad indents the lines after it.
    std::string statsJson (const FileStatistics& stats, const std::string& pad, double requiredShare)
    {
        std::string s = "{\n" + pad + "  \"bands\": [\n";

        for (size_t band = 0; band < Bands::count; ++band)
        {
            const auto& b = stats.bands[band];
            s += pad + "    {\"band\": " + jsonString (Bands::labels[band])
                 + ", \"toleranceBelowDb\": " + jsonNumber (b.tolerance.belowDb)
                 + ", \"toleranceAboveDb\": " + jsonNumber (b.tolerance.aboveDb)
                 + ", \"settleSeconds\": " + jsonNumber (b.settleSeconds)
                 + ", \"analysedSeconds\": " + jsonNumber (b.analysedSeconds)
                 + ", \"withinPercent\": " + jsonNumber (b.withinShare * 100.0)
                 + ", \"tooLoudPercent\": " + jsonNumber (b.tooLoudShare * 100.0)
                 + ", \"tooQuietPercent\": " + jsonNumber (b.tooQuietShare * 100.0)
                 + ", \"medianDb\": " + optionalNumber (b.medianDb)
                 + ", \"p10Db\": " + optionalNumber (b.p10Db)
                 + ", \"p90Db\": " + optionalNumber (b.p90Db)
                 + ", \"longestOutsideSeconds\": " + jsonNumber (b.longestOutsideSeconds)
                 + ", \"longestOutsideStartSeconds\": " + jsonNumber (b.longestOutsideStartSeconds)
                 + ", \"verdict\": " + jsonString (verdictCode (b.verdict (requiredShare)))
                 + ", \"verdictText\": " + jsonString (juce::String::fromUTF8 (verdictLine ((int) band, b, requiredShare).c_str()))
                 + "}" + (band + 1 < Bands::count ? "," : "") + "\n";
        }

        return s + pad + "  ],\n" + pad + "  \"requiredWithinPercent\": " + jsonNumber (requiredShare * 100.0) + "\n" + pad + "}";
    }
} // namespace

std::string format (const char* pattern, ...)
{
    char buffer[512];
    va_list args;
    va_start (args, pattern);
    // vsnprintf returns the length the full text would have had, even when it did not fit.
    const auto length = std::vsnprintf (buffer, sizeof (buffer), pattern, args);
    va_end (args);

    // Limits the copy to what the buffer holds: a text of 600 characters comes back as its first
    // 511. Longer or unbounded strings, such as file names, are therefore joined with + instead of
    // being passed through here.
    return length < 0 ? std::string() : std::string (buffer, (size_t) std::min (length, (int) sizeof (buffer) - 1));
}

std::string padRight (const std::string& text, size_t width)
{
    // Text that already fills the width is returned whole, never cut, so a long entry shifts its
    // row but loses nothing.
    const auto count = characterCount (text);
    return count >= width ? text : text + std::string (width - count, ' ');
}

std::string padLeft (const std::string& text, size_t width)
{
    const auto count = characterCount (text);
    return count >= width ? text : std::string (width - count, ' ') + text;
}

std::string jsonString (const juce::String& text)
{
    std::string s = "\"";

    // Works on the UTF-8 bytes. Those of accented letters are 0x80 or above and pass through
    // unchanged.
    for (const auto c : text.toStdString())
    {
        switch (c)
        {
            case '"':
                s += "\\\"";
                break;
            case '\\':
                s += "\\\\";
                break;
            case '\n':
                s += "\\n";
                break;
            case '\r':
                s += "\\r";
                break;
            case '\t':
                s += "\\t";
                break;
            default:
                if (static_cast<unsigned char> (c) < 0x20)
                    s += format ("\\u%04x", (unsigned) c);
                else
                    s += c;
        }
    }

    return s + "\"";
}

std::string jsonNumber (double value)
{
    // JSON has no notation for infinity or NaN.
    if (! std::isfinite (value))
        return "null";

    // Seven significant digits carry a float without loss of anything that matters.
    return format ("%.7g", value);
}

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
            // The median is optional, so value_or supplies 0 rather than reading an empty value.
            return label + "demasiado fuerte el " + percent (stats.tooLoudShare) + " del tiempo, dentro solo el " + percent (stats.withinShare) + " (mediana "
                   + signedDb (stats.medianDb.value_or (0.0f)) + ", tolerancia hasta " + signedDb (stats.tolerance.aboveDb) + ")";

        case BandStatistics::Verdict::tooQuiet:
            // belowDb is stored as a positive number and is negated for display: 9 prints as "-9.0
            // dB".
            return label + "demasiado débil el " + percent (stats.tooQuietShare) + " del tiempo, dentro solo el " + percent (stats.withinShare) + " (mediana "
                   + signedDb (stats.medianDb.value_or (0.0f)) + ", tolerancia desde " + signedDb (-stats.tolerance.belowDb) + ")";
    }

    return label;
}

std::string referenceLine (int band, std::optional<float> medianDifferenceDb)
{
    const std::string centre = bandCentres[(size_t) band];

    if (! medianDifferenceDb)
        return "sin datos para comparar a " + centre;

    const auto d = *medianDifferenceDb;

    // Differences under 0.05 would print as "0.0 dB" with a direction, so they are reported as
    // equal.
    if (std::abs (d) < 0.05f)
        return "igual que la referencia a " + centre;

    // The word carries the sign, so the number is printed without one: 1.5 gives "1.5 dB más" and
    // -2 gives "2.0 dB menos".
    return format ("%.1f dB ", (double) std::abs (d)) + (d > 0 ? "más" : "menos") + " que la referencia a " + centre;
}

std::string text (const FileReport& report, const ReportOptions& options)
{
    const auto& r = report.result;
    const auto& settings = r.settings;
    std::string s;

    s += "Archivo: " + r.fileName.toStdString() + "\n";
    s += format ("Audio: %g Hz, %d %s, %.2f s (%lld muestras)\n", r.sampleRate, r.channels, r.channels == 1 ? "canal" : "canales", r.durationSeconds(), (long long) r.samples);
    // Shows the gain the parameter took, which can differ from the one in the settings.
    s += "Ajustes: modo " + settings.calibrationModeName().toStdString() + ", reacción " + settings.reactionPositionName().toStdString()
         + ", ganancia de entrada " + signedDb (r.effectiveInputGainDb) + format (", bloques de %d muestras\n", settings.blockSize);
    s += format ("Nivel de entrada: %.1f dB\n\n", (double) r.finalValues.inputLevelDb);

    // The widths 7, 11 and 17 are repeated in the rows below and must change together with them.
    s += padRight ("Banda", 7) + padLeft ("Desviación", 11) + "   " + padRight ("Tolerancia", 17) + "Estado\n";

    for (int band = 0; band < Bands::count; ++band)
    {
        // The tolerance is worked out again from the settings, so this table can be printed
        // without statistics.
        const auto tolerance = BandTolerance::forBand (band, settings.isFlatMode());
        const auto deviation = r.finalValues.bandDeviationDb[(size_t) band];

        s += padRight (Bands::labels[(size_t) band], 7) + padLeft (signedDb (deviation), 11) + "   "
             + padRight (format ("%+.1f a %+.1f dB", (double) -tolerance.belowDb, (double) tolerance.aboveDb), 17)
             + stateText (tolerance.classify (deviation)) + "\n";
    }

    if (report.stats != nullptr)
    {
        const auto& stats = *report.stats;
        s += "\nEstadística tras el asentamiento (";
        s += format ("%.2f / %.2f / %.2f / %.2f s", stats.bands[0].settleSeconds, stats.bands[1].settleSeconds, stats.bands[2].settleSeconds, stats.bands[3].settleSeconds);
        s += "):\n";
        // As above, these column widths have to agree with those in the loop that follows.
        s += padRight ("Banda", 7) + padLeft ("Dentro", 8) + padLeft ("Fuerte", 8) + padLeft ("Débil", 8) + padLeft ("P10", 10)
             + padLeft ("Mediana", 10) + padLeft ("P90", 10) + "   Tramo fuera más largo\n";

        for (size_t band = 0; band < Bands::count; ++band)
        {
            const auto& b = stats.bands[band];
            // Bands without data show a dash in place of a percentile.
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
        s += "\nReferencia: " + report.reference->fileName.toStdString() + " (diferencia de medianas)\n";

        for (int band = 0; band < Bands::count; ++band)
            s += "  " + referenceLine (band, report.reference->medianDifferenceDb[(size_t) band]) + "\n";
    }

    return s;
}

std::string json (const FileReport& report, const ReportOptions& options, int indent)
{
    const auto& r = report.result;
    const std::string pad ((size_t) indent, ' ');
    const auto inner = pad + "  ";
    std::string s = pad + "{\n";

    s += inner + "\"file\": " + jsonString (r.fileName) + ",\n";
    // Ten digits, where jsonNumber would keep seven, preserve a fractional sample rate better.
    s += inner + "\"sampleRate\": " + format ("%.10g", r.sampleRate) + ",\n";
    s += inner + format ("\"channels\": %d,\n", r.channels);
    s += inner + format ("\"samples\": %lld,\n", (long long) r.samples);
    s += inner + format ("\"blockSize\": %d,\n", r.settings.blockSize);
    s += inner + "\"calibrationMode\": " + jsonString (r.settings.calibrationModeName()) + ",\n";
    s += inner + "\"reactionPosition\": " + jsonString (r.settings.reactionPositionName()) + ",\n";
    s += inner + "\"inputGainDb\": " + jsonNumber (r.effectiveInputGainDb) + ",\n";
    // No comma ends this entry. Each optional section below begins with its own ",\n", so any
    // combination of them gives valid JSON.
    s += inner + "\"final\": {\"inputLevelDb\": " + jsonNumber (r.finalValues.inputLevelDb)
         + ", \"bandDeviationDb\": " + numberArray (r.finalValues.bandDeviationDb) + "}";

    if (report.stats != nullptr)
        s += ",\n" + inner + "\"stats\": " + statsJson (*report.stats, inner, options.requiredShare);

    if (report.reference != nullptr)
    {
        const auto& ref = *report.reference;
        std::string differences = "[";

        for (size_t band = 0; band < Bands::count; ++band)
            differences += (band > 0 ? ", " : "") + optionalNumber (ref.medianDifferenceDb[band]);

        // The reference's statistics sit one level deeper, hence the two extra spaces of indent.
        s += ",\n" + inner + "\"reference\": {\n" + inner + "  \"file\": " + jsonString (ref.fileName) + ",\n"
             + inner + "  \"medianDifferenceDb\": " + differences + "],\n"
             + inner + "  \"stats\": " + statsJson (ref.stats, inner + "  ", options.requiredShare) + "\n" + inner + "}";
    }

    // Needs statistics as well as the option; without them there is nothing to judge and the key
    // is left out.
    if (options.check && report.stats != nullptr)
        s += ",\n" + inner + "\"check\": {\"requiredWithinPercent\": " + jsonNumber (options.requiredShare * 100.0)
             + ", \"passed\": " + (report.stats->allBandsMeetShare (options.requiredShare) ? "true" : "false") + "}";

    if (options.includeBlocks)
    {
        s += ",\n" + inner + "\"blocks\": [";

        // The first block starts on a new line without a comma. If no blocks were kept, the loop
        // is skipped and the array is empty.
        for (size_t i = 0; i < r.blocks.size(); ++i)
        {
            const auto& b = r.blocks[i];
            s += (i > 0 ? ",\n" : "\n") + inner + "  " + format ("{\"end\": %lld, \"inputLevelDb\": ", (long long) b.end)
                 + jsonNumber (b.inputLevelDb) + ", \"bandDeviationDb\": " + numberArray (b.bandDeviationDb) + "}";
        }

        s += "\n" + inner + "]";
    }

    // No newline follows the brace, so a caller can add a comma or a line break when it joins
    // several objects.
    return s + "\n" + pad + "}";
}

std::string jsonError (const juce::String& fileName, const juce::String& error, int indent)
{
    const std::string pad ((size_t) indent, ' ');
    // The error object has the same "file" key as a full report, so a reader can tell the two
    // apart by the presence of "error".
    return pad + "{\"file\": " + jsonString (fileName) + ", \"error\": " + jsonString (error) + "}";
}
} // namespace ReportFormatter
