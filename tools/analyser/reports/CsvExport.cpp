/*
 * Turns the block series of one analysed file into CSV text. The header and the rows are made
 * separately, so several files can follow one header, but both need the same withFile or the
 * columns no longer line up.
 */
#include "reports/CsvExport.h"

#include "reports/ReportFormatter.h"

namespace CsvExport
{
namespace
{
    std::string quotedField (const juce::String& text)
    {
        // A quote inside the text is doubled, so a"b is written as "a""b".
        return "\"" + text.replace ("\"", "\"\"").toStdString() + "\"";
    }
} // namespace

std::string header (bool withFile)
{
    return std::string (withFile ? "file," : "") + "time_s,input_level_db,dev_30hz_db,dev_50hz_db,dev_70hz_db,dev_90hz_db\n";
}

std::string rows (const AnalysisResult& result, bool withFile)
{
    std::string s;
    s.reserve (result.blocks.size() * 72);
    const auto prefix = withFile ? quotedField (result.fileName) + "," : std::string();

    for (const auto& b : result.blocks)
    {
        s += prefix + ReportFormatter::format ("%.6f,%.7g,%.7g,%.7g,%.7g,%.7g\n", (double) b.end / result.sampleRate, (double) b.inputLevelDb, (double) b.bandDeviationDb[0], (double) b.bandDeviationDb[1], (double) b.bandDeviationDb[2], (double) b.bandDeviationDb[3]);
    }

    return s;
}
} // namespace CsvExport
