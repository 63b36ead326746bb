#pragma once

#include "measurement/BandStatistics.h"
#include "reports/JsonText.h"

#include <map>
#include <set>

/** What the catalogue page shows about the whole run beside the summary, gathered file by
    file from the same JSON objects the summary reads (so shards give what one run gives):
    the settings the files were analysed with, and per band how the files' medians spread
    against the tolerance. Its size does not grow with the number of files. */
class CatalogueOverview final
{
public:
    /** The medians are counted in 1 dB bins over the band lanes' range; medians beyond it
        count in the first or last bin, as the report picture draws them at its edges. */
    static constexpr int lowestBinDb = -18;
    static constexpr int binCount = 30;

    /** Files whose median falls in one bin, by the band's verdict. */
    struct Bin final
    {
        int passed = 0, tooLoud = 0, tooQuiet = 0;

        int total() const noexcept { return passed + tooLoud + tooQuiet; }
    };

    /** A band's spread of medians and the tolerance most of its files were judged by. */
    struct BandSpread final
    {
        std::array<Bin, binCount> bins {};
        BandTolerance tolerance;
    };

    /** The verdicts use the share of time within tolerance a band needs (0 to 1). */
    explicit CatalogueOverview (double requiredShare);

    /** Takes in one file's object; objects of failed files add nothing. */
    void add (const JsonText::Value& fileObject);

    /** The bin a median falls in. */
    static int binFor (double medianDb) noexcept;

    /** A band's spread. */
    BandSpread spread (int band) const;

    /** The settings the files were analysed with, as the page states them: one line of
        "Modo …  ·  Reacción …" with every value that occurred. */
    juce::String settingsLine() const;

    /** True when some file carries loudness figures, or a comparison with a reference. */
    bool hasLoudness() const noexcept { return anyLoudness; }
    bool hasReference() const noexcept { return anyReference; }

    /** The required share, 0 to 1. */
    double requiredShare() const noexcept { return required; }

private:
    double required;
    std::array<std::array<Bin, binCount>, Bands::count> bins {};
    std::array<std::map<std::pair<float, float>, int>, Bands::count> tolerances;
    std::set<juce::String> modes, reactions, gains, blockSizes, settles, references;
    bool anyLoudness = false, anyReference = false, anyLevelMatched = false;
};
