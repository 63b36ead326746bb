#pragma once

#include "measurement/FileAnalysis.h"
#include "reports/JsonText.h"

#include <optional>
#include <vector>

/** A file's band deviations and input level at a low, fixed resolution: the file is cut into
    equal stretches of time and each stretch keeps the lowest and the highest value that the
    blocks overlapping it published, so a short excursion still shows however long the file.

    Small enough for every JSON line to carry (the "curves" key, about 3 KB) and for the
    catalogue page to draw each file's chart from, even from shards written elsewhere. */
struct FileCurves final
{
    /** The most stretches a file is cut into; shorter files get one per block. */
    static constexpr int maxPoints = 64;

    /** The lowest and highest value of one series in every stretch, in dB. */
    struct Series final
    {
        std::vector<float> minimum, maximum;
    };

    /** The four bands' deviations, in band order, and the input level. */
    std::array<Series, Bands::count> bands;
    Series inputLevel;

    /** The number of stretches. */
    size_t size() const noexcept { return inputLevel.minimum.size(); }

    /** Cuts an analysed file's block series down; empty for a file without blocks. */
    static FileCurves fromBlocks (const AnalysisResult& result);

    /** The value of the "curves" key: values to 0.1 dB. */
    JsonText::Value toJson() const;

    /** Reads the "curves" key back; nothing when it is missing or malformed (a shard may come
        from anywhere): every series must have the same number of finite values, at most
        maxPoints. */
    static std::optional<FileCurves> fromJson (const JsonText::Value& curves);
};
