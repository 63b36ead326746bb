#include "AnalyserApp.h"

#include "AnalyserOptions.h"
#include "BatchAnalysis.h"
#include "CsvExport.h"
#include "OutputFiles.h"
#include "ProgressDisplay.h"
#include "ReportFormatter.h"
#include "ReportImage.h"
#include "TextUtf8.h"

#include <memory>

namespace AnalyserApp
{
namespace
{
    constexpr const char* programName = "grundvik-analyse";

    void reportError (std::ostream& err, const juce::String& subject, const juce::String& reason)
    {
        err << programName << ": " << subject.toStdString() << ": " << reason.toStdString() << "\n";
    }

    juce::File resolve (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    /** Where the per-file reports of one kind (PNG or CSV) go. */
    class OutputTarget final
    {
    public:
        OutputTarget (const juce::String& path, const juce::String& ext)
            : given (path)
            , extension (ext)
            , folder (path.isNotEmpty() && OutputFiles::namesFolder (path))
        {
        }

        bool isWanted() const { return given.isNotEmpty(); }
        bool isFolder() const { return folder; }

        juce::File fileFor (const juce::String& audioName)
        {
            if (! folder)
                return resolve (given);

            return OutputFiles::fileInFolder (resolve (given), audioName, extension, usedNames);
        }

        juce::String given, extension;

    private:
        bool folder = false;
        juce::StringArray usedNames;
    };
} // namespace

int run (const juce::StringArray& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    const auto parsed = AnalyserOptions::parse (arguments);

    if (! parsed.succeeded())
    {
        err << programName << ": " << parsed.error.toStdString() << "\n";
        return usageError;
    }

    const auto& options = parsed.options;

    if (options.help)
    {
        out << AnalyserOptions::usage().toStdString();
        return success;
    }

    const auto inputs = ExpandedInputs::from (options.inputs);
    const auto batch = inputs.isBatch;
    OutputTarget png (options.pngPath, ".png");
    OutputTarget csv (options.csvPath == "-" ? juce::String() : options.csvPath, ".csv");
    const bool csvToStdout = options.csvPath == "-";

    if (batch && png.isWanted() && ! png.isFolder())
    {
        err << programName << ": --png: " << utf8 ("con varios archivos indica una carpeta (por ejemplo informes/)").toStdString() << "\n";
        return usageError;
    }

    const bool wantStats = batch || options.wantsStatistics();
    const bool keepBlocks = options.blocks || wantStats || csv.isWanted() || csvToStdout;
    const FileAnalysis analysis (options.settings, keepBlocks);

    auto jobs = inputs.jobs;
    const bool withReference = options.referencePath.isNotEmpty();

    if (withReference)
        jobs.push_back ({ resolve (options.referencePath), options.referencePath });

    std::vector<JobProgress> progress (jobs.size());
    std::unique_ptr<ProgressDisplay> display;

    if (errIsTerminal && ! options.quiet && ! jobs.empty())
        display = std::make_unique<ProgressDisplay> (err, jobs, progress);

    auto results = BatchAnalysis::run (jobs, analysis, BatchAnalysis::defaultThreadCount(), &progress, [&display]
                                       {
            if (display != nullptr)
                display->update(); });

    if (display != nullptr)
        display->finish();

    bool anyFailure = ! inputs.problems.empty();
    bool anyCheckFailed = false;

    for (const auto& [input, reason] : inputs.problems)
        reportError (err, input, reason);

    std::optional<FileStatistics> referenceStats;

    if (withReference)
    {
        const auto& reference = results.back();

        if (reference.succeeded())
            referenceStats = FileStatistics::compute (reference, options.settleSeconds);
        else
        {
            reportError (err, "--reference " + reference.fileName, reference.error);
            anyFailure = true;
        }

        results.pop_back();
    }

    ReportOptions reportOptions;
    reportOptions.includeBlocks = options.blocks;
    reportOptions.requiredShare = options.checkSharePercent / 100.0;
    reportOptions.check = options.check;

    std::vector<std::string> jsonEntries;
    std::string text, csvTable;
    const bool combinedCsv = ! csv.isFolder() && batch;

    for (const auto& result : results)
    {
        if (! result.succeeded())
        {
            reportError (err, result.fileName, result.error);
            anyFailure = true;

            if (batch && options.json)
                jsonEntries.push_back (ReportFormatter::jsonError (result.fileName, result.error, 2));

            continue;
        }

        std::optional<FileStatistics> stats;
        std::optional<ReferenceComparison> comparison;

        if (wantStats)
            stats = FileStatistics::compute (result, options.settleSeconds);

        if (stats && referenceStats)
            comparison = ReferenceComparison::compare (*stats, options.referencePath, *referenceStats);

        const FileReport report { result, stats ? &*stats : nullptr, comparison ? &*comparison : nullptr };

        if (options.json)
            jsonEntries.push_back (ReportFormatter::json (report, reportOptions, batch ? 2 : 0));
        else
            text += (text.empty() ? "" : "\n") + ReportFormatter::text (report, reportOptions);

        if (options.check && stats && ! stats->allBandsMeetShare (reportOptions.requiredShare))
        {
            anyCheckFailed = true;

            for (int band = 0; band < Bands::count; ++band)
                if (! stats->bands[(size_t) band].meetsShare (reportOptions.requiredShare))
                    reportError (err, "--check " + result.fileName, juce::String::fromUTF8 (ReportFormatter::verdictLine (band, stats->bands[(size_t) band], reportOptions.requiredShare).c_str()));
        }

        if (png.isWanted())
        {
            const auto target = png.fileFor (result.fileName);
            juce::String error;

            if (! OutputFiles::writePng (target, ReportImage::render (report, reportOptions), error))
            {
                reportError (err, "--png " + target.getFullPathName(), error);
                anyFailure = true;
            }
        }

        if (csv.isFolder())
        {
            const auto target = csv.fileFor (result.fileName);
            juce::String error;

            if (! OutputFiles::writeText (target, CsvExport::header (false) + CsvExport::rows (result, false), error))
            {
                reportError (err, "--csv " + target.getFullPathName(), error);
                anyFailure = true;
            }
        }
        else if (csv.isWanted() || csvToStdout)
        {
            csvTable += CsvExport::rows (result, combinedCsv);
        }
    }

    if ((csv.isWanted() && ! csv.isFolder()) || csvToStdout)
    {
        const auto table = CsvExport::header (combinedCsv) + csvTable;

        if (csvToStdout)
            out << table;
        else
        {
            juce::String error;

            if (! OutputFiles::writeText (csv.fileFor ({}), table, error))
            {
                reportError (err, "--csv " + csv.given, error);
                anyFailure = true;
            }
        }
    }

    if (options.json)
    {
        if (batch)
        {
            std::string array = "[";

            for (size_t i = 0; i < jsonEntries.size(); ++i)
                array += (i > 0 ? ",\n" : "\n") + jsonEntries[i];

            out << array << (jsonEntries.empty() ? "]\n" : "\n]\n");
        }
        else if (! jsonEntries.empty())
        {
            out << jsonEntries.front() << "\n";
        }
    }
    else if (! csvToStdout)
    {
        out << text;
    }

    out.flush();

    if (anyFailure)
        return fileError;

    return anyCheckFailed ? checkFailed : success;
}
} // namespace AnalyserApp
