/*
 * Folds the JSON object of each file into counts and sets that grow with distinct settings, not
 * with files. Calls to add() fill them, after which spread() gives one band's histogram of medians
 * with a tolerance to draw it against, and settingsLine() joins every distinct setting into one
 * line of Spanish text. Numbers are read through CatalogueSummary, so both classes accept the same
 * values. The required share is fixed at construction because verdicts are counted as files
 * arrive, not when asked for.
 */
#include "catalogue/CatalogueOverview.h"

#include "catalogue/CatalogueSummary.h"
#include "reports/NumberText.h"
#include "text/TextUtf8.h"

#include <cmath>

namespace
{
using JsonText::member;

juce::String joined (const std::set<juce::String>& values, const juce::String& none)
{
    juce::StringArray list;

    for (const auto& v : values)
        list.add (v);

    return list.isEmpty() ? none : list.joinIntoString (" / ");
}
} // namespace

CatalogueOverview::CatalogueOverview (double requiredShare)
    : required (requiredShare)
{
}

// Rounds down to a whole dB and shifts so that lowestBinDb becomes index 0: -0.3 dB floors to -1
// and lands in bin 17, while 12 dB would be bin 30 and is held at 29. The inner limit comes first
// because converting a double too large for an int is undefined.
int CatalogueOverview::binFor (double medianDb) noexcept
{
    return juce::jlimit (0, binCount - 1, (int) std::floor (juce::jlimit (-1.0e6, 1.0e6, medianDb)) - lowestBinDb);
}

void CatalogueOverview::add (const JsonText::Value& object)
{
    if (object.contains ("error") || ! object.is_object())
        return;

    for (auto [key, values] : { std::pair { "calibrationMode", &modes }, std::pair { "reactionPosition", &reactions } })
        if (const auto text = JsonText::getString (object, key); text.isNotEmpty())
            values->insert (text);

    // Kept as formatted text, so gains that print alike appear once in the settings line.
    if (const auto gain = CatalogueSummary::believableNumber (object, "inputGainDb"))
        gains.insert (NumberText::signedDb (*gain));

    if (const auto block = CatalogueSummary::believableNumber (object, "blockSize"))
        blockSizes.insert (juce::String ((juce::int64) *block));

    const auto& bands = member (member (object, "stats"), "bands");
    juce::StringArray settle;

    for (size_t band = 0; band < Bands::count; ++band)
    {
        const auto& json = JsonText::element (bands, band);
        // A missing settle time is written as 0, which keeps one place per band in the joined
        // text.
        settle.add (NumberText::fixed (CatalogueSummary::believableNumber (json, "settleSeconds").value_or (0.0), 2));
        const auto b = CatalogueSummary::bandFromJson (json);

        if (! b)
            continue;

        // Counted before the median is looked at, so a band without a median still has its say in
        // which tolerance is the commonest.
        ++tolerances[band][{ b->tolerance.belowDb, b->tolerance.aboveDb }];

        if (! b->medianDb)
            continue;

        auto& bin = bins[band][(size_t) binFor (*b->medianDb)];

        switch (b->verdict (required))
        {
            case BandStatistics::Verdict::within:
                ++bin.passed;
                break;
            case BandStatistics::Verdict::tooLoud:
                ++bin.tooLoud;
                break;
            case BandStatistics::Verdict::tooQuiet:
                ++bin.tooQuiet;
                break;
            case BandStatistics::Verdict::noData:
                break;
        }
    }

    if (bands.is_array())
        settles.insert (settle.joinIntoString (" / ") + " s");

    anyLoudness = anyLoudness || object.contains ("loudness");
    const auto& reference = member (object, "reference");

    if (reference.is_object())
    {
        anyReference = true;
        const auto& matched = member (reference, "levelMatched");
        anyLevelMatched = anyLevelMatched || (matched.is_boolean() && matched.get<bool>());

        if (const auto file = JsonText::getString (reference, "file"); file.isNotEmpty())
            references.insert (file);
    }
}

CatalogueOverview::BandSpread CatalogueOverview::spread (int band) const
{
    BandSpread s;
    s.bins = bins[(size_t) band];
    // Only a strictly larger count replaces the choice, so on a tie the first pair in map order
    // wins, the one with the smaller lower tolerance.
    int most = 0;

    // Files analysed in "Plano" have another lower tolerance; the bars are drawn against the
    // one most files had.
    for (const auto& [tolerance, count] : tolerances[(size_t) band])
        if (count > most)
        {
            most = count;
            s.tolerance = { tolerance.first, tolerance.second };
        }

    // No file gave statistics for this band, so a tolerance is still needed to draw against.
    if (most == 0)
        s.tolerance = BandTolerance::forBand (band, false);

    return s;
}

juce::String CatalogueOverview::settingsLine() const
{
    const auto dot = utf8 ("  ·  ");
    auto line = "Modo " + joined (modes, "-") + dot + utf8 ("Reacción ") + joined (reactions, "-") + dot + "Ganancia " + joined (gains, "-") + dot
                + "Bloques de " + joined (blockSizes, "-") + dot + "Asentamiento " + joined (settles, "-");

    if (! references.empty())
        line += dot + "Referencia " + joined (references, "-") + (anyLevelMatched ? " a igual sonoridad" : " sin igualar la sonoridad");

    return line;
}
