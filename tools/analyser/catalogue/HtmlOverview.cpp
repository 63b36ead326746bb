/*
 * Writes the parts of the catalogue page around its table: the title plate with a card per band,
 * and the panels with median charts, loudness histogram, furthest files and failures. Most figures
 * come from the summary's JSON, while the settings, the required share and the median bins come
 * from the CatalogueOverview, so both must describe the same catalogue. The charts are inline SVG
 * with coordinates worked out here. Links point at the table's id or at row ids obtained through
 * rowIdOf, so they need the table on the same page. Nothing is kept between calls.
 */
#include "catalogue/HtmlOverview.h"

#include "catalogue/HtmlText.h"
#include "reports/DurationText.h"
#include "reports/NumberText.h"
#include "reports/ReportFormatter.h"
#include "text/TextUtf8.h"

#include <cmath>

namespace HtmlOverview
{
namespace
{
    using HtmlText::escape;
    using JsonText::member;
    using JsonText::Value;
    using NumberText::fixed;
    using ReportFormatter::format;

    // A missing count reads as 0, so an incomplete summary still gives a page; a fraction is cut
    // off.
    long long count (const Value& object, const char* key)
    {
        return (long long) JsonText::getNumber (object, key).value_or (0.0);
    }

    // Only exactly 1 takes the singular, so zero reads "0 archivos".
    std::string plural (long long n, const char* one, const char* many)
    {
        return std::to_string (n) + " " + (n == 1 ? one : many);
    }

    /** A link that, with the page's script, filters the table (band and verdict); without it,
        it goes to the table. */
    std::string filterLink (const std::string& text, const std::string& className, int band, const char* verdict)
    {
        // The text is inserted as markup, because callers pass tags in it, so anything from a file
        // must be escaped beforehand. A negative band leaves data-band empty, for a filter on the
        // verdict alone.
        return "<a href=\"#archivos\" class=\"to-filter " + className + "\" data-band=\"" + (band >= 0 ? std::to_string (band) : std::string()) + "\" data-verdict=\""
               + verdict + "\">" + text + "</a>";
    }

    // An empty id from rowIdOf means there is no row to go to, and the name is then written
    // without a link.
    std::string fileLink (const juce::String& file, const RowIdOf& rowIdOf)
    {
        const auto id = rowIdOf (file);
        const auto name = "<span class=\"f\">" + escape (file) + "</span>";
        return id.empty() ? name : "<a href=\"#" + id + "\" class=\"to-row\">" + name + "</a>";
    }

    std::string bandCards (const Value& summary)
    {
        // The cards count passes out of the analysed files, so failed ones do not lower the
        // proportion.
        const auto analysed = count (summary, "analysed");
        std::string s = "<ul class=\"cards\" aria-label=\"Archivos que pasan, por banda\">\n";

        for (size_t band = 0; band < Bands::count; ++band)
        {
            const auto& b = JsonText::element (member (summary, "bands"), band);
            const auto passed = count (b, "passed"), loud = count (b, "tooLoud"), quiet = count (b, "tooQuiet"), none = count (b, "noData");
            // The lamp shows the first state found in the order loud, quiet, passed, none, not the
            // commonest: 9 passed and 1 too quiet light it as "q".
            const auto lamp = loud > 0 ? "l" : (quiet > 0 ? "q" : (passed > 0 ? "w" : "n"));
            const auto b1 = (int) band;

            s += std::string ("<li class=\"card\"><span class=\"lamp ") + lamp + "\" aria-hidden=\"true\"></span><strong class=\"band\">" + Bands::labels[band] + "</strong>"
                 + "<p class=\"pass\">" + filterLink ("<b>" + std::to_string (passed) + "</b> de " + std::to_string (analysed) + " pasan", "w", b1, "pasan") + "</p><p>"
                 + filterLink ("▲ " + plural (loud, "fuerte", "fuertes"), "l", b1, "fuerte") + "<br>" + filterLink ("▼ " + plural (quiet, "débil", "débiles"), "q", b1, "debil")
                 + (none > 0 ? "<br>" + filterLink ("○ " + std::to_string (none) + " sin datos", "n", b1, "sindatos") : std::string()) + "</p></li>\n";
        }

        return s + "</ul>\n";
    }

    std::string loudnessSection (const Value& loudness)
    {
        const auto& bins = member (loudness, "histogram");

        // Without a histogram the whole panel is left out. The check must come before front() and
        // back() below, which need at least one bin.
        if (! bins.is_array() || bins.empty())
            return {};

        const auto lufs = [&loudness] (const char* key)
        { return fixed (JsonText::getNumber (loudness, key).value_or (0.0), 1); };

        // The bins come sorted and only where files are; the chart shows every 2 LU between.
        const auto first = (long long) JsonText::getNumber (bins.front(), "fromLufs").value_or (0.0);
        const auto last = (long long) JsonText::getNumber (bins.back(), "fromLufs").value_or (0.0);
        // One slot per 2 LU, counting both end bins: from -24 to -10 is 14 / 2 + 1 = 8 slots. The
        // limit of 60 keeps slotWidth above 9, so bars stay visible after their gaps are taken
        // off.
        const auto slots = (int) juce::jlimit (1LL, 60LL, (last - first) / 2 + 1);
        // Starts at 1 so that the bar heights never divide by zero.
        long long most = 1;

        for (const auto& bin : bins)
            most = std::max (most, count (bin, "files"));

        const double left = 30.0, width = 560.0, top = 10.0, height = 110.0;
        const auto slotWidth = width / slots;
        std::string bars;

        for (const auto& bin : bins)
        {
            const auto from = (long long) JsonText::getNumber (bin, "fromLufs").value_or (0.0);
            // The bin's place comes from its level, not its index in the array, so levels without
            // files leave a gap. With first at -24, the bin from -14 goes in slot 5.
            const auto slot = (int) ((from - first) / 2);

            // Bins beyond the 60 slots are not drawn, though they have already counted towards the
            // scale.
            if (slot < 0 || slot >= slots)
                continue;

            const auto files = count (bin, "files");
            // The fullest bin takes the full height. SVG's y grows downwards, so the bar starts at
            // top + height - h: 3 files against a most of 4 give 82.5 high, starting at 37.5.
            const auto h = height * (double) files / (double) most;
            // One unit is left free on each side of the bar. The levels are long long to match
            // %lld, and the temporary text behind c_str() lives until the call has finished.
            bars += format ("<g><title>de %lld a %lld LUFS: %s</title><rect class=\"lu-bar\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/></g>",
                            from,
                            from + 2,
                            plural (files, "archivo", "archivos").c_str(),
                            left + slot * slotWidth + 1.0,
                            top + height - h,
                            slotWidth - 2.0,
                            h);
        }

        std::string labels;
        // Thins out the labels so they do not collide: every slot up to 8, every second up to 16,
        // every fourth beyond.
        const auto step = slots > 16 ? 4 : (slots > 8 ? 2 : 1);

        // Labels mark slot edges, so the loop includes slots itself: 8 slots from -24 get nine
        // labels, ending at -8. The 2LL keeps the argument a long long, as %lld requires.
        for (int slot = 0; slot <= slots; slot += step)
            labels += format ("<text x=\"%.1f\" y=\"%.1f\">%lld</text>", left + slot * slotWidth, top + height + 16.0, first + 2LL * slot);

        const auto files = count (loudness, "files");
        return "<section class=\"panel\" aria-labelledby=\"h-sonoridad\">\n<h2 id=\"h-sonoridad\">Sonoridad integrada</h2>\n<p class=\"figures\">"
               + plural (files, "archivo", "archivos") + ": mínima <b>" + lufs ("minLufs") + "</b>, P10 <b>" + lufs ("p10Lufs") + "</b>, mediana <b>" + lufs ("medianLufs")
               + "</b>, P90 <b>" + lufs ("p90Lufs") + "</b>, máxima <b>" + lufs ("maxLufs") + "</b> LUFS</p>\n"
               + "<svg class=\"chart loudness\" viewBox=\"0 0 600 146\" role=\"img\" aria-labelledby=\"t-sonoridad\"><title id=\"t-sonoridad\">Histograma de la sonoridad integrada en tramos de 2 LU, de "
               + std::to_string (first) + " a " + std::to_string (last + 2) + " LUFS; el tramo más poblado tiene " + plural (most, "archivo", "archivos") + "</title>"
               + format ("<line class=\"axis\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>", left, top + height, left + width, top + height) + bars
               + "<g class=\"labels\">" + labels + "</g>" + format ("<text class=\"count\" x=\"%.1f\" y=\"%.1f\">%lld</text>", left - 4.0, top + 8.0, most)
               + "</svg>\n</section>\n";
    }

    std::string furthestSection (const Value& summary, const RowIdOf& rowIdOf)
    {
        std::string s = "<section class=\"panel\" aria-labelledby=\"h-alejados\">\n<h2 id=\"h-alejados\">Medianas más alejadas de la tolerancia</h2>\n<div class=\"furthest\">\n";

        for (size_t band = 0; band < Bands::count; ++band)
        {
            const auto& list = member (JsonText::element (member (summary, "bands"), band), "furthestOut");
            s += std::string ("<div><h3>") + Bands::labels[band] + "</h3>";

            if (! list.is_array() || list.empty())
            {
                // This path closes the band's div itself, because continue skips the closing after
                // the list.
                s += "<p class=\"none\">ninguna fuera</p></div>\n";
                continue;
            }

            s += "<ol>";

            for (const auto& f : list)
            {
                const auto beyond = JsonText::getNumber (f, "beyondToleranceDb").value_or (0.0);
                // The sign only picks the side and its colour; the distance is printed without it,
                // since the words say above or below.
                s += "<li>" + fileLink (JsonText::getString (f, "file"), rowIdOf) + " <span class=\"" + (beyond > 0 ? "hi" : "lo") + "\">" + fixed (std::abs (beyond), 1) + " dB "
                     + (beyond > 0 ? "por encima" : "por debajo") + "</span> <span class=\"dim\">mediana " + NumberText::signedDb (JsonText::getNumber (f, "medianDb").value_or (0.0))
                     + "</span></li>";
            }

            s += "</ol></div>\n";
        }

        return s + "</div>\n</section>\n";
    }

    std::string failuresSection (const Value& summary, const std::vector<Failure>& failures, const RowIdOf& rowIdOf)
    {
        const auto failed = count (summary, "failed");

        // The summary's count decides whether the panel appears, not the length of the failures
        // list.
        if (failed == 0)
            return {};

        std::string s = "<section class=\"panel errors\" aria-labelledby=\"h-errores\">\n<h2 id=\"h-errores\">Archivos con error (" + std::to_string (failed) + ")</h2>\n<ul>";

        for (const auto& f : failures)
            s += "<li>" + fileLink (f.file, rowIdOf) + ": " + escape (f.reason) + "</li>";

        s += "</ul>\n";

        // The list may be shorter than the count: 12 failed with 10 listed adds "Y 2 más". The
        // link has no band, as a failure concerns the whole file.
        if ((size_t) failed > failures.size())
            s += "<p>Y " + std::to_string (failed - (long long) failures.size()) + " más: " + filterLink ("la tabla los muestra todos", "e", -1, "error") + ".</p>\n";

        return s + "</section>\n";
    }
} // namespace

std::string header (const CatalogueOverview& overview, const Value& summary)
{
    const auto files = count (summary, "files"), analysed = count (summary, "analysed"), failed = count (summary, "failed");
    // The share is held as 0 to 1 and shown as a percentage, so 0.9 becomes 90.
    const auto share = fixed (overview.requiredShare() * 100.0, 1);

    std::string s = "<header class=\"plate\">\n<div class=\"title\">\n<p class=\"brand\">GRUNDVIK</p>\n<p class=\"kicker\">INFORME DE GRAVES · CATÁLOGO</p>\n";
    s += "<h1>Catálogo de " + plural (files, "archivo", "archivos") + "</h1>\n";
    s += "<p class=\"meta\">" + std::to_string (analysed) + (analysed == 1 ? " analizado" : " analizados") + " · "
         + (failed > 0 ? filterLink (plural (failed, "con error", "con error"), "e", -1, "error") : std::string ("ninguno con error")) + " · "
         + DurationText::hoursMinutesSeconds (JsonText::getNumber (summary, "seconds").value_or (0.0)) + " de audio</p>\n";
    s += "<p class=\"meta\">" + escape (overview.settingsLine()) + "</p>\n";
    s += "<p class=\"meta\">Una banda pasa si está dentro de la tolerancia del LED al menos el " + share
         + " % del tiempo; si no, es fuerte o débil según el lado en que pasa más tiempo.</p>\n</div>\n";
    // The band cards go inside the header element, which is closed only after them.
    return s + bandCards (summary) + "</header>\n";
}

// Draws one band's medians as stacked bars, one bin per decibel, over its tolerance range. The
// band number serves only for the label and the ids; the figures all come from spread, so the two
// must belong together.
std::string spreadChart (int band, const CatalogueOverview::BandSpread& spread)
{
    constexpr double left = 24.0, width = 270.0, top = 14.0, height = 96.0;
    constexpr auto binWidth = width / CatalogueOverview::binCount;
    // Turns decibels into a horizontal position and holds values beyond the scale at its edge, so
    // a tolerance wider than the chart does not draw outside it.
    const auto x = [] (double db)
    { return left + (juce::jlimit ((double) CatalogueOverview::lowestBinDb, (double) (CatalogueOverview::lowestBinDb + CatalogueOverview::binCount), db) - CatalogueOverview::lowestBinDb) * binWidth; };

    // A first pass is needed because the scale, and the totals in the title, must be known before
    // anything is drawn. Starting most at 1 covers a band with no files.
    int most = 1, passed = 0, loud = 0, quiet = 0;

    for (const auto& bin : spread.bins)
    {
        most = std::max (most, bin.total());
        passed += bin.passed;
        loud += bin.tooLoud;
        quiet += bin.tooQuiet;
    }

    const auto label = Bands::labels[(size_t) band];
    // The band number keeps the id unique when several charts share a page; aria-labelledby would
    // otherwise name the wrong title.
    const auto titleId = std::string ("t-banda-") + std::to_string (band);
    std::string s = "<svg class=\"chart spread\" viewBox=\"0 0 300 132\" role=\"img\" aria-labelledby=\"" + titleId + "\"><title id=\"" + titleId + "\">Medianas de " + label
                    + " en tramos de 1 dB: " + std::to_string (passed + loud + quiet) + " archivos, " + std::to_string (passed) + " pasan, " + plural (loud, "fuerte", "fuertes")
                    + ", " + plural (quiet, "débil", "débiles") + "; tolerancia de " + fixed (-spread.tolerance.belowDb, 1, true) + " a " + NumberText::signedDb (spread.tolerance.aboveDb)
                    + "</title>";

    // belowDb is a positive distance below zero, so it is negated to give the left edge. The
    // rectangle comes before the bars because later SVG elements are painted on top.
    s += format ("<rect class=\"tol\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>", x (-spread.tolerance.belowDb), top, x (spread.tolerance.aboveDb) - x (-spread.tolerance.belowDb), height);
    s += format ("<line class=\"zero\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>", x (0.0), top, x (0.0), top + height);

    for (int i = 0; i < CatalogueOverview::binCount; ++i)
    {
        const auto& bin = spread.bins[(size_t) i];

        if (bin.total() == 0)
            continue;

        const auto from = CatalogueOverview::lowestBinDb + i;
        // The end bins are described as open-ended: if the scale began at -18, the first would
        // read "-17 dB o menos". The bins between name both their edges.
        const auto range = i == 0 ? format ("%+d dB o menos", from + 1)
                                  : (i == CatalogueOverview::binCount - 1 ? format ("%+d dB o más", from) : format ("de %+d a %+d dB", from, from + 1));
        s += "<g><title>" + range + ": " + plural (bin.total(), "archivo", "archivos") + " (" + std::to_string (bin.passed) + " pasan, " + std::to_string (bin.tooLoud) + " fuertes, "
             + std::to_string (bin.tooQuiet) + " débiles)</title>";

        // The pieces are stacked upwards from the axis, passed at the bottom, then too loud, then
        // too quiet. Each moves y up by its own height before it is drawn.
        auto y = top + height;

        for (const auto& [n, cls] : { std::pair { bin.passed, "w" }, std::pair { bin.tooLoud, "l" }, std::pair { bin.tooQuiet, "q" } })
        {
            if (n == 0)
                continue;

            // height is a double, so this is not an integer division. With most at 8, 4 passed
            // give 48, from 62 down to the axis at 110; 2 too loud then give 24, from 38 to 62.
            const auto h = height * n / most;
            y -= h;
            // The offset of 0.75 and the 1.5 taken off the width leave a gap of 1.5 between
            // neighbouring bars.
            s += format ("<rect class=\"%s\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>", cls, x (from) + 0.75, y, binWidth - 1.5, h);
        }

        s += "</g>";
    }

    s += format ("<line class=\"axis\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/><g class=\"labels\">", left, top + height, left + width, top + height);

    // Labels run every 6 dB from the lowest edge, so zero gets one only if lowestBinDb is a
    // multiple of 6, and the right end only if binCount is. Zero is written without a plus. Both
    // temporary strings outlive the call that reads their c_str().
    for (int db = CatalogueOverview::lowestBinDb; db <= CatalogueOverview::lowestBinDb + CatalogueOverview::binCount; db += 6)
        s += format ("<text x=\"%.1f\" y=\"%.1f\">%s</text>", x (db), top + height + 15.0, db > 0 ? format ("+%d", db).c_str() : std::to_string (db).c_str());

    return s + format ("</g><text class=\"count\" x=\"%.1f\" y=\"%.1f\">%d</text></svg>", left - 4.0, top + 8.0, most);
}

// Joins the panels in page order. The loudness and failures panels may come back empty and then
// leave no trace, while the medians and the furthest files always have their panel.
std::string sections (const CatalogueOverview& overview, const Value& summary, const std::vector<Failure>& failures, const RowIdOf& rowIdOf)
{
    std::string s = "<section class=\"panel\" aria-labelledby=\"h-medianas\">\n<h2 id=\"h-medianas\">Medianas por banda</h2>\n"
                    "<p class=\"note\">Cada barra cuenta los archivos cuya mediana cae en ese decibelio, en el color de su veredicto: "
                    "<span class=\"w\">pasan</span>, <span class=\"l\">fuertes</span>, <span class=\"q\">débiles</span>. "
                    "La franja verde es la tolerancia del LED.</p>\n<div class=\"spreads\">\n";

    for (int band = 0; band < Bands::count; ++band)
    {
        const auto spread = overview.spread (band);
        s += std::string ("<figure><figcaption><b>") + Bands::labels[(size_t) band] + "</b> tolerancia " + fixed (-spread.tolerance.belowDb, 1, true) + " / "
             + NumberText::signedDb (spread.tolerance.aboveDb) + "</figcaption>" + spreadChart (band, spread) + "</figure>\n";
    }

    s += "</div>\n</section>\n";
    s += loudnessSection (member (summary, "loudness"));
    s += furthestSection (summary, rowIdOf);
    return s + failuresSection (summary, failures, rowIdOf);
}
} // namespace HtmlOverview
