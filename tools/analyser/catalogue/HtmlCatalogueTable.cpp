/*
 * Builds the catalogue table as strings of HTML in three parts for the caller to join: head, then
 * a row per file object, then tail. head and row both branch on Columns, so a page must pass the
 * same flags to both or its cells no longer sit under their headings. A failed file leaves row
 * early as one message across the table; an analysed one gathers its band cells, verdict letters
 * and detail figures in a single pass over the bands and then assembles them around the name. A
 * number that is missing or implausible becomes an empty cell or a null, so positions hold.
 */
#include "catalogue/HtmlCatalogueTable.h"

#include "catalogue/CatalogueSummary.h"
#include "catalogue/HtmlText.h"
#include "measurement/FileCurves.h"
#include "reports/DurationText.h"
#include "reports/NumberText.h"
#include "reports/ReportImage.h"
#include "text/TextUtf8.h"

#include <cmath>

namespace HtmlCatalogueTable
{
namespace
{
    using HtmlText::escape;
    using JsonText::member;
    using JsonText::Value;

    // One character per half decibel, in index order. There are 62, so a range given to
    // encodeCurve may span at most 30.5 dB; a wider one would index past the end. The space is not
    // among them, which lets curvesAttribute use it as the separator.
    constexpr const char* curveAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

    /** A believable number from the object, exactly as the JSON spells it, for data-v. */
    struct Figure final
    {
        std::optional<double> value;
        std::string spelling;
    };

    Figure figure (const Value& object, const char* key)
    {
        const auto value = CatalogueSummary::believableNumber (object, key);
        return { value, value ? JsonText::compact (member (object, key)) : std::string() };
    }

    // The counterpart of figure for an array entry, which has no key for believableNumber to look
    // up.
    Figure figureAt (const Value& array, size_t index)
    {
        const auto& v = JsonText::element (array, index);

        // The type is tested before get, which throws on a string or null. The limit is a negated
        // comparison so that NaN, for which every less-than is false, is refused too.
        if (! v.is_number() || ! (std::abs (v.get<double>()) < 1.0e12))
            return {};

        return { v.get<double>(), JsonText::compact (v) };
    }

    /** A cell with a sortable number, shown with one decimal; empty when there is none. */
    std::string numberCell (const Figure& f, const std::string& className = {}, bool showPlus = false)
    {
        const auto classAttribute = className.empty() ? std::string() : " class=\"" + className + "\"";

        // Leaving data-v out keeps a missing number distinct from a real 0.0.
        if (! f.value)
            return "<td" + classAttribute + "></td>";

        // Only the text is rounded: -3.46 is shown with one decimal but still carries -3.46 for
        // sorting.
        return "<td" + classAttribute + " data-v=\"" + f.spelling + "\">" + NumberText::fixed (*f.value, 1, showPlus) + "</td>";
    }

    /** A number for data-d, short: its detail view shows tenths. */
    std::string brief (const std::optional<double>& value)
    {
        // The null holds the place of a missing figure, because the figures in data-d are told
        // apart by position alone.
        return value ? JsonText::compact (JsonText::number (*value, 6)) : std::string ("null");
    }

    /** A verdict in a cell: a mark of its own shape as well as colour ("▲" too loud, "▼" too
        quiet), and its word for screen readers and the pointer's tip. */
    struct Verdict final
    {
        char code;
        const char* className;
        const char* mark;
        const char* word;
    };

    Verdict verdictOf (const std::optional<BandStatistics>& b, double requiredShare)
    {
        // A band without statistics is judged as noData. There is no default case, so a compiler
        // that checks switches over enumerations can report a verdict added later; until handled,
        // it would reach the final return and show as no data.
        switch (b ? b->verdict (requiredShare) : BandStatistics::Verdict::noData)
        {
            case BandStatistics::Verdict::within:
                return { 'w', "v w", "●", "correcto" };
            case BandStatistics::Verdict::tooLoud:
                return { 'l', "v l", "▲", "demasiado fuerte" };
            case BandStatistics::Verdict::tooQuiet:
                return { 'q', "v q", "▼", "demasiado débil" };
            case BandStatistics::Verdict::noData:
                break;
        }

        return { 'n', "v n", "○", "sin datos" };
    }

    /** The file's name as a path: the folders dimmed, the file's own name bright. */
    std::string nameMarkup (const juce::String& name)
    {
        const auto slash = name.lastIndexOfChar ('/');

        if (slash < 0)
            return "<b>" + escape (name) + "</b>";

        // The cut comes before the escaping, which can lengthen the text and shift the index.
        // "Disco/01/a.wav" gives the dimmed "Disco/01/" and the bright "a.wav".
        return "<span class=\"dir\">" + escape (name.substring (0, slash + 1)) + "</span><b>" + escape (name.substring (slash + 1)) + "</b>";
    }

    // Gives the whole data-c attribute, or nothing when no curves can be read, which leaves the
    // cell empty. The runs are separated by single spaces in a fixed order: minimum then maximum
    // for each band, then the input level's pair on its own scale. Four bands would give ten runs.
    std::string curvesAttribute (const Value& object)
    {
        const auto curves = FileCurves::fromJson (member (object, "curves"));

        if (! curves)
            return {};

        std::string encoded;

        for (const auto& series : curves->bands)
            encoded += encodeCurve (series.minimum, ReportImage::laneMinDb, ReportImage::laneMaxDb) + " "
                       + encodeCurve (series.maximum, ReportImage::laneMinDb, ReportImage::laneMaxDb) + " ";

        encoded += encodeCurve (curves->inputLevel.minimum, ReportImage::inputMinDb, ReportImage::inputMaxDb) + " "
                   + encodeCurve (curves->inputLevel.maximum, ReportImage::inputMinDb, ReportImage::inputMaxDb);
        return " data-c=\"" + encoded + "\"";
    }
} // namespace

int Columns::count() const noexcept
{
    // The four are name, duration, input level and curves. This must agree with the cells head and
    // row write, because a failed row spans count() - 1 columns. Four bands with both options
    // would give 4 + 12 + 2 = 18.
    return 4 + Bands::count * (reference ? 3 : 2) + (loudness ? 2 : 0);
}

std::string encodeCurve (const std::vector<float>& values, float lowestDb, float highestDb)
{
    std::string encoded;

    // Clamping comes first, so the index cannot go negative. Over a range of 0 to 30 dB, 5.2 gives
    // 10.4, rounds to 10 and is stored as "A"; 40 is held at 30, index 60, "y".
    for (const auto v : values)
        encoded += curveAlphabet[(size_t) std::lround ((juce::jlimit (lowestDb, highestDb, v) - lowestDb) * 2.0f)];

    return encoded;
}

std::string head (const Columns& columns)
{
    const auto perBand = columns.reference ? 3 : 2;
    std::string s = "<table id=\"archivos\">\n<caption>Cada banda: su veredicto (<span class=\"w\">● correcto</span>, <span class=\"l\">▲ demasiado fuerte</span>, "
                    "<span class=\"q\">▼ demasiado débil</span>, ○ sin datos) con el tiempo dentro de tolerancia, y su mediana"
                    + std::string (columns.reference ? ", y la diferencia con la referencia" : "")
                    + ". Los botones de las cabeceras ordenan la tabla; el nombre de un archivo abre sus curvas.</caption>\n";

    s += "<colgroup><col class=\"c-name\"><col><col></colgroup>";

    for (int band = 0; band < Bands::count; ++band)
        s += "<colgroup class=\"band\" span=\"" + std::to_string (perBand) + "\"></colgroup>";

    if (columns.loudness)
        s += "<colgroup span=\"2\"></colgroup>";

    s += "<colgroup><col></colgroup>\n<thead>\n<tr>";

    // Numbers the sortable headings in the order sortable is called, so data-k equals the cell's
    // position in a body row: name 0, duration 1, input 2, first band from 3, and with a reference
    // the second band from 6. A call moved here needs its cell moved in row as well. Curvas comes
    // last and takes no number.
    int key = 0;
    const auto sortable = [&key] (const std::string& label, const std::string& hidden, const std::string& attributes)
    {
        return "<th scope=\"col\"" + attributes + " data-k=\"" + std::to_string (key++) + "\"><button type=\"button\">" + label
               + (hidden.empty() ? std::string() : "<span class=\"vh\"> " + hidden + "</span>") + "</button></th>";
    };

    // The table is announced as already sorted by name, which is true only if the caller writes
    // the rows in that order. The headings with rowspan 2 have no sub-heading in the second header
    // row.
    s += sortable ("Archivo", "", " rowspan=\"2\" aria-sort=\"ascending\"");
    s += sortable ("Duración", "", " rowspan=\"2\"");
    s += sortable ("Entrada <span class=\"unit\">dB</span>", "", " rowspan=\"2\"");

    for (const auto* label : Bands::labels)
        s += "<th scope=\"colgroup\" colspan=\"" + std::to_string (perBand) + "\" class=\"band\">" + std::string (label) + "</th>";

    if (columns.loudness)
        s += "<th scope=\"colgroup\" colspan=\"2\" class=\"band\">Sonoridad</th>";

    s += "<th scope=\"col\" rowspan=\"2\">Curvas</th></tr>\n<tr>";

    for (const auto* label : Bands::labels)
    {
        // The visible labels repeat for each band, so the hidden text adds the band's name to tell
        // the buttons apart.
        const auto band = "de " + std::string (label);
        s += sortable ("Dentro", band + ", veredicto y tiempo dentro de tolerancia", " class=\"band-start\"");
        s += sortable ("Mediana <span class=\"unit\">dB</span>", band, "");

        if (columns.reference)
            s += sortable ("Ref. <span class=\"unit\">dB</span>", band + ", diferencia con la referencia", "");
    }

    if (columns.loudness)
    {
        s += sortable ("Integrada <span class=\"unit\">LUFS</span>", "", " class=\"band-start\"");
        s += sortable ("Pico real <span class=\"unit\">dBTP</span>", "", "");
    }

    return s + "</tr>\n</thead>\n<tbody>\n";
}

// The id goes into the markup as it is, so it must need no escaping; the name, the error and the
// picture's address are escaped here.
std::string row (const Value& object, const std::string& id, const std::string& pictureHref, double requiredShare, const Columns& columns)
{
    const auto name = JsonText::getString (object, "file");
    const auto error = JsonText::getString (object, "error");

    // The name takes one column and the message the rest. The name is plain text, not a button, as
    // there is no detail to open. The four "e" codes are a fixed text, not built from
    // Bands::count.
    if (error.isNotEmpty())
        return "<tr id=\"" + id + "\" class=\"err\" data-s=\"eeee\"><th scope=\"row\"><span class=\"f\">" + nameMarkup (name) + "</span></th><td colspan=\""
               + std::to_string (columns.count() - 1) + "\" class=\"err-text\">Error: " + escape (error) + "</td></tr>\n";

    const auto& bands = member (member (object, "stats"), "bands");
    const auto& loudness = member (object, "loudness");
    const auto& reference = member (object, "reference");
    // The type is checked first because get<bool> throws on any other type; anything but a true
    // boolean counts as not level-matched.
    const auto levelMatched = member (reference, "levelMatched").is_boolean() && member (reference, "levelMatched").get<bool>();
    const auto& shownDifference = member (reference, levelMatched ? "levelMatchedDifferenceDb" : "medianDifferenceDb");

    std::string verdicts, cells, detail;

    for (size_t band = 0; band < Bands::count; ++band)
    {
        const auto& json = JsonText::element (bands, band);
        const auto stats = CatalogueSummary::bandFromJson (json);
        const auto verdict = verdictOf (stats, requiredShare);
        verdicts += verdict.code;

        const auto within = figure (json, "withinPercent");
        // A band with no judged time shows its mark without a percentage, rather than 0 %.
        const auto share = stats && stats->analysedSeconds > 0.0 ? NumberText::fixed (stats->withinShare * 100.0, 0) + " %" : std::string();
        cells += std::string ("<td class=\"") + verdict.className + "\"" + (within.value ? " data-v=\"" + within.spelling + "\"" : std::string()) + " title=\"" + verdict.word
                 + (share.empty() ? std::string() : ", dentro el " + share + " del tiempo") + "\"><i aria-hidden=\"true\">" + verdict.mark + "</i><span class=\"vh\">"
                 + verdict.word + (share.empty() ? "" : ", dentro ") + "</span>" + share + "</td>";

        const auto median = figure (json, "medianDb");
        // Depends on the median alone, not on the required share. belowDb is a positive distance,
        // hence the minus: with 3 below and 2 above, -3.5 is "lo", 2.5 is "hi", and -3 itself is
        // still inside.
        const auto side = ! (stats && median.value) ? ""
                                                    : (*median.value > stats->tolerance.aboveDb ? "m hi" : (*median.value < -stats->tolerance.belowDb ? "m lo" : "m"));
        cells += numberCell (median, side, true);

        if (columns.reference)
            cells += numberCell (figureAt (shownDifference, band), "", true);

        // Each band becomes an array of 13 figures known only by place: the settling time, the ten
        // keys below, then both reference differences. Reordering or inserting one changes the
        // meaning of those after it for whatever reads data-d.
        detail += std::string (band > 0 ? "," : "") + "[" + brief (CatalogueSummary::believableNumber (json, "settleSeconds"));

        for (const auto* key : { "toleranceBelowDb", "toleranceAboveDb", "withinPercent", "tooLoudPercent", "tooQuietPercent", "p10Db", "medianDb", "p90Db", "longestOutsideSeconds", "longestOutsideStartSeconds" })
            detail += "," + brief (CatalogueSummary::believableNumber (json, key));

        detail += "," + brief (figureAt (member (reference, "medianDifferenceDb"), band).value) + "," + brief (figureAt (member (reference, "levelMatchedDifferenceDb"), band).value) + "]";
    }

    const auto sampleRate = CatalogueSummary::believableNumber (object, "sampleRate");
    const auto samples = CatalogueSummary::believableNumber (object, "samples");
    // A missing or zero sample rate gives no duration instead of a division by zero. 2,880,000
    // samples at 48,000 Hz give 60 seconds.
    const auto seconds = sampleRate && samples && *sampleRate > 0.0 ? std::optional<double> (*samples / *sampleRate) : std::nullopt;

    // data-d holds six file figures, the last a 1 or 0 for level matching, and then the array of
    // bands. With only numbers, nulls and brackets inside, it needs no escaping within the quotes.
    std::string s = "<tr id=\"" + id + "\" data-s=\"" + verdicts + "\" data-d=\"[" + brief (sampleRate) + "," + brief (CatalogueSummary::believableNumber (object, "channels"))
                    + "," + brief (CatalogueSummary::believableNumber (loudness, "rangeLu")) + "," + brief (CatalogueSummary::believableNumber (loudness, "samplePeakDbfs"))
                    + "," + brief (CatalogueSummary::believableNumber (reference, "loudnessDifferenceLu")) + "," + (levelMatched ? "1" : "0") + ",[" + detail + "]]\">";

    s += "<th scope=\"row\"><button type=\"button\" class=\"f\" aria-expanded=\"false\">" + nameMarkup (name) + "</button>";

    if (! pictureHref.empty())
        s += " <a class=\"png\" href=\"" + escape (pictureHref) + "\">informe PNG</a>";

    s += "</th>";
    s += seconds ? "<td data-v=\"" + JsonText::compact (JsonText::number (*seconds, 10)) + "\">" + DurationText::clock (*seconds) + "</td>" : std::string ("<td></td>");
    s += numberCell (figure (member (object, "final"), "inputLevelDb"));
    s += cells;

    if (columns.loudness)
        s += numberCell (figure (loudness, "integratedLufs")) + numberCell (figure (loudness, "truePeakDbtp"));

    return s + "<td class=\"c\"" + curvesAttribute (object) + "></td></tr>\n";
}

std::string tail()
{
    return "</tbody>\n</table>\n";
}
} // namespace HtmlCatalogueTable
