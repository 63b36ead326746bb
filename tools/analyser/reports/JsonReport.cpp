/*
 * Builds the report of one file as an ordered JSON tree and turns that tree into text, either laid
 * out over several lines or as one compact line. fileObject gathers the result, the statistics and
 * the reference comparison, leaving out optional parts whose data is absent. The write that takes
 * an AnalysisResult then splices the block series into the finished text by removing its closing
 * brace, so it depends on exactly how JsonText ends an object.
 */
#include "reports/JsonReport.h"

#include "measurement/FileCurves.h"

namespace JsonReport
{
namespace
{
    using JsonText::number;
    using JsonText::Value;

    /** The containers the multi-line form spreads over several lines. */
    const juce::StringArray expandedKeys { "stats", "bands", "reference" };
    // A key listed here is spread only when the container around it is spread too, since an
    // inlined container keeps everything below it on its own line. The members of the summary
    // therefore depend on "summary" being listed itself.
    const juce::StringArray summaryExpandedKeys { "summary", "bands", "loudness", "histogram" };

    Value numbers (const std::array<float, Bands::count>& values)
    {
        auto array = Value::array();

        for (const auto v : values)
            array.push_back (number (v));

        return array;
    }

    // A band without a value becomes null instead of being dropped, so index i of the array is
    // still band i.
    Value numbers (const std::array<std::optional<float>, Bands::count>& values)
    {
        auto array = Value::array();

        for (const auto& v : values)
            array.push_back (number (v));

        return array;
    }

    // Shares are held as fractions and written as percentages, 0.953 becoming 95.3. The verdict
    // code and the verdict sentence must be given the same requiredShare, or the two could
    // contradict each other.
    Value statsObject (const FileStatistics& stats, double requiredShare)
    {
        auto bands = Value::array();

        for (size_t band = 0; band < Bands::count; ++band)
        {
            const auto& b = stats.bands[band];
            bands.push_back ({ { "band", Bands::labels[band] },
                               { "toleranceBelowDb", number (b.tolerance.belowDb) },
                               { "toleranceAboveDb", number (b.tolerance.aboveDb) },
                               { "settleSeconds", number (b.settleSeconds) },
                               { "analysedSeconds", number (b.analysedSeconds) },
                               { "withinPercent", number (b.withinShare * 100.0) },
                               { "tooLoudPercent", number (b.tooLoudShare * 100.0) },
                               { "tooQuietPercent", number (b.tooQuietShare * 100.0) },
                               { "medianDb", number (b.medianDb) },
                               { "p10Db", number (b.p10Db) },
                               { "p90Db", number (b.p90Db) },
                               { "longestOutsideSeconds", number (b.longestOutsideSeconds) },
                               { "longestOutsideStartSeconds", number (b.longestOutsideStartSeconds) },
                               { "verdict", BandStatistics::verdictCode (b.verdict (requiredShare)) },
                               { "verdictText", ReportFormatter::verdictLine ((int) band, b, requiredShare) } });
        }

        return { { "bands", bands }, { "requiredWithinPercent", number (requiredShare * 100.0) } };
    }

    Value loudnessObject (const LoudnessMeasurement& loudness)
    {
        return { { "integratedLufs", number (loudness.integratedLufs) },
                 { "rangeLu", number (loudness.rangeLu) },
                 { "samplePeakDbfs", number (loudness.samplePeakDbfs) },
                 { "truePeakDbtp", number (loudness.truePeakDbtp) } };
    }

    // The end stays a position in samples here; dividing it by sampleRate gives the seconds that
    // the CSV rows show.
    Value blockObject (const BlockMeasurement& block)
    {
        return { { "end", block.end }, { "inputLevelDb", number (block.inputLevelDb) }, { "bandDeviationDb", numbers (block.bandDeviationDb) } };
    }
} // namespace

Value fileObject (const FileReport& report, const ReportOptions& options)
{
    const auto& r = report.result;
    // Ten digits keep a sample rate such as 44099.9985 apart from 44100, to which the default
    // seven would round it. Whole rates still come out as integers.
    Value object = { { "file", JsonText::string (r.fileName) },
                     { "sampleRate", number (r.sampleRate, 10) },
                     { "channels", r.channels },
                     { "samples", r.samples },
                     { "blockSize", r.settings.blockSize },
                     { "calibrationMode", JsonText::string (r.settings.calibrationModeName()) },
                     { "reactionPosition", JsonText::string (r.settings.reactionPositionName()) },
                     { "inputGainDb", number (r.effectiveInputGainDb) },
                     { "final", { { "inputLevelDb", number (r.finalValues.inputLevelDb) }, { "bandDeviationDb", numbers (r.finalValues.bandDeviationDb) } } } };

    if (report.stats != nullptr)
        object["stats"] = statsObject (*report.stats, options.requiredShare);

    if (r.loudness && r.loudness->complete)
        object["loudness"] = loudnessObject (*r.loudness);

    if (report.reference != nullptr)
    {
        const auto& ref = *report.reference;
        // number turns NaN into null, so a comparison without a loudness difference keeps the key
        // and shows that there is no value.
        object["reference"] = { { "file", JsonText::string (ref.fileName) },
                                { "medianDifferenceDb", numbers (ref.medianDifferenceDb) },
                                { "levelMatchedDifferenceDb", numbers (ref.levelMatchedDifferenceDb) },
                                { "loudnessDifferenceLu", number (ref.loudnessDifferenceLu.value_or (std::numeric_limits<double>::quiet_NaN())) },
                                { "levelMatched", ref.levelMatched },
                                { "stats", statsObject (ref.stats, options.requiredShare) } };
    }

    // Without statistics the key is missing even when the check was asked for, which is not the
    // same as "passed" being false.
    if (options.check && report.stats != nullptr)
        object["check"] = { { "requiredWithinPercent", number (options.requiredShare * 100.0) },
                            { "passed", report.stats->allBandsMeetShare (options.requiredShare) } };

    // The curves travel with the statistics, so that a catalogue page made from shards can
    // draw every file's chart.
    if (report.stats != nullptr && ! r.blocks.empty())
        object["curves"] = FileCurves::fromBlocks (r).toJson();

    return object;
}

Value errorObject (const juce::String& fileName, const juce::String& error)
{
    return { { "file", JsonText::string (fileName) }, { "error", JsonText::string (error) } };
}

// An ordered object appends new keys at its end, so the position can come first only in a new
// object that receives the other members afterwards. A "position" already present in the object
// would overwrite the value given here.
Value withPosition (const Value& object, size_t position)
{
    Value positioned = { { "position", position } };

    for (const auto& [key, member] : object.items())
        positioned[key] = member;

    return positioned;
}

std::string write (const Value& object, Form form, int indent)
{
    if (form == Form::line)
        return JsonText::compact (object);

    // An object with nothing to spread (an error in a list) stays on one line.
    const auto spread = std::any_of (object.begin(), object.end(), [] (const Value& member)
                                     { return member.is_structured(); });
    return spread ? JsonText::layout (object, expandedKeys, indent) : std::string ((size_t) indent, ' ') + JsonText::inlined (object);
}

std::string writeSummary (const Value& summary, Form form)
{
    const Value document = { { "summary", summary } };
    return form == Form::line ? JsonText::compact (document) : JsonText::layout (document, summaryExpandedKeys);
}

std::string write (const Value& object, const AnalysisResult& result, const ReportOptions& options, Form form, int indent)
{
    if (form == Form::line)
    {
        auto text = JsonText::compact (object);

        if (options.includeBlocks)
        {
            text.pop_back(); // the closing brace
            // The comma relies on a member already standing before it, which an object from
            // fileObject has; an empty object would give "{,". An empty series still yields a
            // valid empty array.
            text += ",\"blocks\":[";

            for (size_t i = 0; i < result.blocks.size(); ++i)
                text += (i > 0 ? "," : "") + JsonText::compact (blockObject (result.blocks[i]));

            text += "]}";
        }

        return text;
    }

    auto text = JsonText::layout (object, expandedKeys, indent);

    if (options.includeBlocks)
    {
        const std::string pad ((size_t) indent, ' ');
        const auto inner = pad + "  ";
        // With an indent of 4 the text ends in a line break, four spaces and the brace: six
        // characters, or pad.size() + 2. The same ending is put back after the series. This holds
        // only for a non-empty object, as layout writes an empty one as "{}".
        text.resize (text.size() - pad.size() - 2); // "\n" + pad + "}"
        text += ",\n" + inner + "\"blocks\": [";

        for (size_t i = 0; i < result.blocks.size(); ++i)
            text += (i > 0 ? ",\n" : "\n") + inner + "  " + JsonText::inlined (blockObject (result.blocks[i]));

        text += "\n" + inner + "]\n" + pad + "}";
    }

    return text;
}
} // namespace JsonReport
