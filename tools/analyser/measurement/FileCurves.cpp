/*
 * Condenses an analysed file's per-block readings into short minimum and maximum series, and
 * converts these to JSON and back. fromBlocks runs reduce once per band and once for the input
 * level with one shared point count, which toJson writes beside the series. fromJson checks every
 * series against that count and returns either a complete object or nothing.
 */
#include "measurement/FileCurves.h"

#include <cmath>

namespace
{
using JsonText::Value;

/** The blocks' values, stretch by stretch, in one pass over the series. */
template <typename ValueOf>
FileCurves::Series reduce (const AnalysisResult& result, size_t points, ValueOf valueOf)
{
    FileCurves::Series series;
    series.minimum.assign (points, 0.0f);
    series.maximum.assign (points, 0.0f);
    std::vector<bool> used (points, false);

    // At least 1, so that a result without samples cannot cause a division by zero below.
    const auto total = (double) juce::jmax ((juce::int64) 1, result.samples);
    juce::int64 previousEnd = 0;

    for (const auto& block : result.blocks)
    {
        // Every stretch the block overlaps, as the report picture's pixel columns take it.
        const auto first = (size_t) juce::jlimit (0.0, (double) points - 1.0, std::floor ((double) previousEnd / total * (double) points));
        // With 100 samples and 4 points, a block covering 20 to 60 gives first = floor(0.8) = 0
        // and last = ceil(2.4) - 1 = 2. The ceil minus one keeps a block ending exactly at 50 out
        // of stretch 2.
        const auto last = (size_t) juce::jlimit ((double) first, (double) points - 1.0, std::ceil ((double) block.end / total * (double) points) - 1.0);
        previousEnd = block.end;
        const auto v = valueOf (block);

        for (auto p = first; p <= last; ++p)
        {
            // The first value replaces the 0.0 fill; otherwise a stretch entirely above zero would
            // report a minimum of 0.
            series.minimum[p] = used[p] ? juce::jmin (series.minimum[p], v) : v;
            series.maximum[p] = used[p] ? juce::jmax (series.maximum[p], v) : v;
            used[p] = true;
        }
    }

    return series;
}

// Rounds to one decimal: -3.14 becomes round(-31.4) / 10 = -3.1.
Value tenths (const std::vector<float>& values)
{
    auto array = Value::array();

    for (const auto v : values)
        array.push_back (JsonText::number (std::round ((double) v * 10.0) / 10.0));

    return array;
}

Value seriesJson (const FileCurves::Series& series)
{
    return { { "min", tenths (series.minimum) }, { "max", tenths (series.maximum) } };
}

// Appends to values, so the caller passes an empty vector; after a failure it may be partly
// filled.
bool readValues (const Value& array, size_t expected, std::vector<float>& values)
{
    if (! array.is_array() || array.size() != expected)
        return false;

    for (const auto& v : array)
    {
        // The negated comparison also refuses NaN, for which every ordering test is false.
        if (! v.is_number() || ! (std::abs (v.get<double>()) < 1.0e6))
            return false;

        values.push_back (v.get<float>());
    }

    return true;
}

bool readSeries (const Value& object, size_t expected, FileCurves::Series& series)
{
    return object.is_object() && object.contains ("min") && object.contains ("max")
           && readValues (object["min"], expected, series.minimum) && readValues (object["max"], expected, series.maximum);
}
} // namespace

FileCurves FileCurves::fromBlocks (const AnalysisResult& result)
{
    FileCurves curves;
    const auto points = juce::jmin ((size_t) maxPoints, result.blocks.size());

    // Empty curves have size 0, which fromJson refuses, so they do not survive a round trip.
    if (points == 0)
        return curves;

    for (size_t band = 0; band < Bands::count; ++band)
        curves.bands[band] = reduce (result, points, [band] (const BlockMeasurement& m)
                                     { return m.bandDeviationDb[band]; });

    curves.inputLevel = reduce (result, points, [] (const BlockMeasurement& m)
                                { return m.inputLevelDb; });
    return curves;
}

Value FileCurves::toJson() const
{
    auto bandArray = Value::array();

    for (const auto& series : bands)
        bandArray.push_back (seriesJson (series));

    return { { "points", size() }, { "inputLevelDb", seriesJson (inputLevel) }, { "bandDeviationDb", bandArray } };
}

std::optional<FileCurves> FileCurves::fromJson (const Value& curves)
{
    if (! curves.is_object())
        return std::nullopt;

    const auto points = curves.find ("points");

    // The range is tested as a signed number before the conversion to size_t, which would turn -1
    // into a huge count.
    if (points == curves.end() || ! points->is_number_integer() || points->get<long long>() < 1 || points->get<long long>() > maxPoints)
        return std::nullopt;

    const auto expected = points->get<size_t>();
    FileCurves read;
    const auto bandArray = curves.find ("bandDeviationDb");

    if (! curves.contains ("inputLevelDb") || ! readSeries (curves["inputLevelDb"], expected, read.inputLevel)
        || bandArray == curves.end() || ! bandArray->is_array() || bandArray->size() != Bands::count)
        return std::nullopt;

    for (size_t band = 0; band < Bands::count; ++band)
        if (! readSeries ((*bandArray)[band], expected, read.bands[band]))
            return std::nullopt;

    return read;
}
