#include "command/AnalysisSession.h"

#include "catalogue/CatalogueSummary.h"
#include "catalogue/HtmlReport.h"
#include "command/AnalyserExit.h"
#include "command/BatchAnalysis.h"
#include "command/InOrderQueue.h"
#include "command/OutputFiles.h"
#include "command/ProgressDisplay.h"
#include "reports/CsvExport.h"
#include "reports/JsonReport.h"
#include "reports/ReportImage.h"
#include "text/TextUtf8.h"

#include <future>
#include <mutex>

namespace
{
using AnalyserApp::programName;

juce::File resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

std::string errorLine (const juce::String& subject, const juce::String& reason)
{
    return std::string (programName) + ": " + subject.toStdString() + ": " + reason.toStdString();
}

/** Where the per-file reports of one kind (PNG or CSV) go: one named file, or a folder that
    gets one file per analysed audio file. */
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

    /** The file for each audio file, decided in the input order before any is analysed, so
        that two files of the same name get their pictures in that order whichever is done
        first. */
    std::vector<juce::File> filesFor (const std::vector<AnalysisJob>& jobs) const
    {
        std::vector<juce::File> files;
        juce::StringArray usedNames;

        for (const auto& job : jobs)
            files.push_back (folder ? OutputFiles::fileInFolder (resolve (given), job.name, extension, usedNames) : resolve (given));

        return files;
    }

private:
    juce::String given, extension;
    bool folder = false;
};

/** What the reference track gives every comparison. */
struct ReferenceData
{
    std::optional<FileStatistics> stats;
    std::optional<double> integratedLufs;
};

/** Everything reported about one file, made on the worker that analysed it and handed to the
    main thread in input order. Small: the block series is already written out. */
struct Outcome
{
    /** Lines for stderr, complete. */
    std::vector<std::string> errors;

    /** The file's report on stdout: text, a JSON object or a JSON line; empty for none. */
    std::string report;

    /** The file's rows of a single CSV table. */
    std::string csvRows;

    /** The file's JSON object without its block series, for the catalogue summary. */
    std::optional<JsonText::Value> summaryObject;

    /** The report picture written for the file, if any. */
    juce::File picture;

    bool failed = false;
    bool checkFailed = false;
};
} // namespace

class AnalysisSession::Impl final
{
public:
    Impl (const AnalyserOptions& o, std::istream& in, std::ostream& outStream, std::ostream& errStream)
        : options (o)
        , out (outStream)
        , err (errStream)
        , inputs (ExpandedInputs::from (o.inputs, o.fileLists, in))
        , batch (inputs.isBatch || o.jsonLines)
        , png (o.pngPath, ".png")
        , csv (o.csvPath == "-" ? juce::String() : o.csvPath, ".csv")
        , csvToStdout (o.csvPath == "-")
    {
        reportOptions.includeBlocks = options.blocks;
        reportOptions.requiredShare = options.checkSharePercent / 100.0;
        reportOptions.check = options.check;
        reportOptions.levelMatch = options.levelMatch;

        if (options.htmlPath.isNotEmpty())
            html = std::make_unique<HtmlReport> (resolve (options.htmlPath), reportOptions.requiredShare);
    }

    int run (bool showProgress)
    {
        // One picture file is fine for one input, whatever the output form.
        if (inputs.isBatch && png.isWanted() && ! png.isFolder())
        {
            err << programName << ": --png: " << utf8 ("con varios archivos indica una carpeta (por ejemplo informes/)").toStdString() << "\n";
            return AnalyserApp::usageError;
        }

        for (const auto& [input, reason] : inputs.problems)
            printError (errorLine (input, reason));

        anyFailure = ! inputs.problems.empty();
        analyseAll (showProgress);

        finishCsv();
        finishSummaryCsv();
        finishHtml();
        printReports();

        if (anyFailure)
            return AnalyserApp::fileError;

        return anyCheckFailed ? AnalyserApp::checkFailed : AnalyserApp::success;
    }

private:
    bool wantsStatistics() const { return batch || options.wantsStatistics() || options.summaryCsvPath.isNotEmpty(); }
    bool hasReference() const { return options.referencePath.isNotEmpty(); }
    size_t firstFileJob() const { return hasReference() ? 1 : 0; }

    std::optional<LoudnessMeter::Scope> loudnessScope() const
    {
        if (options.loudness)
            return LoudnessMeter::Scope::everything;

        // The reference comparison needs the integrated loudness of both, whether or not it
        // is shown at equal loudness: the JSON carries both differences.
        if (hasReference())
            return LoudnessMeter::Scope::integrated;

        return std::nullopt;
    }

    /** Analyses the reference first, then every file, on all workers, delivering each file's
        outcome in the input order as soon as it can. */
    void analyseAll (bool showProgress)
    {
        const bool keepBlocks = options.blocks || wantsStatistics() || csv.isWanted() || csvToStdout || png.isWanted();
        const FileAnalysis analysis (options.settings, keepBlocks, loudnessScope());

        std::vector<AnalysisJob> jobs;

        // The reference goes first in the queue, so the first worker free takes it up and the
        // comparisons wait for it as little as possible.
        if (hasReference())
            jobs.push_back ({ resolve (options.referencePath), options.referencePath });

        jobs.insert (jobs.end(), inputs.jobs.begin(), inputs.jobs.end());
        pngFiles = png.filesFor (inputs.jobs);
        csvFiles = csv.filesFor (inputs.jobs);

        std::vector<JobProgress> progress (jobs.size());

        if (showProgress && ! jobs.empty())
            display = std::make_unique<ProgressDisplay> (err, jobs, progress);

        const auto threads = options.jobs > 0 ? options.jobs : BatchAnalysis::defaultThreadCount();

        BatchAnalysis::run (
            jobs,
            analysis,
            threads,
            [this] (size_t index, AnalysisResult&& result)
            {
                if (index < firstFileJob())
                    outcomes.put (index, takeReference (result));
                else
                    outcomes.put (index, makeOutcome (index - firstFileJob(), result));
            },
            &progress,
            [this]
            {
                for (auto& outcome : outcomes.takeReady())
                    deliver (outcome);

                if (display != nullptr)
                    display->update();
            });

        if (display != nullptr)
            display->finish();

        display.reset();
    }

    /** On the worker that analysed the reference: its statistics and loudness for the others. */
    Outcome takeReference (const AnalysisResult& result)
    {
        Outcome outcome;
        ReferenceData data;

        if (result.succeeded())
        {
            data.stats = FileStatistics::compute (result, options.settleSeconds);

            if (result.loudness)
                data.integratedLufs = result.loudness->integratedLufs;
        }
        else
        {
            outcome.errors.push_back (errorLine ("--reference " + result.fileName, result.error));
            outcome.failed = true;
        }

        referencePromise.set_value (std::move (data));
        return outcome;
    }

    /** On the worker that analysed a file: everything reported about it. */
    Outcome makeOutcome (size_t fileIndex, const AnalysisResult& result)
    {
        Outcome outcome;
        const auto position = fileIndex + 1;
        const auto form = options.jsonLines ? JsonReport::Form::line : JsonReport::Form::multiLine;

        if (! result.succeeded())
        {
            outcome.failed = true;
            outcome.errors.push_back (errorLine (result.fileName, result.error));
            const auto object = JsonReport::errorObject (result.fileName, result.error);

            if (options.jsonLines)
                outcome.report = JsonReport::write (JsonReport::withPosition (object, position), form);
            else if (options.json && batch)
                outcome.report = JsonReport::write (object, form, 2);

            outcome.summaryObject = object;
            return outcome;
        }

        std::optional<FileStatistics> stats;
        std::optional<ReferenceComparison> comparison;

        if (wantsStatistics())
            stats = FileStatistics::compute (result, options.settleSeconds);

        if (stats && hasReference())
        {
            const auto& reference = referenceFuture.get();

            if (reference.stats)
                comparison = ReferenceComparison::compare (*stats,
                                                           result.loudness ? std::optional<double> (result.loudness->integratedLufs) : std::nullopt,
                                                           options.referencePath,
                                                           *reference.stats,
                                                           reference.integratedLufs,
                                                           options.levelMatch);
        }

        const FileReport fileReport { result, stats ? &*stats : nullptr, comparison ? &*comparison : nullptr };

        if (options.json || options.jsonLines || batch || options.summaryCsvPath.isNotEmpty() || html != nullptr)
        {
            const auto object = JsonReport::fileObject (fileReport, reportOptions);

            if (options.jsonLines)
                outcome.report = JsonReport::write (JsonReport::withPosition (object, position), result, reportOptions, form);
            else if (options.json)
                outcome.report = JsonReport::write (object, result, reportOptions, form, batch ? 2 : 0);

            outcome.summaryObject = object;
        }

        if (! options.json && ! options.jsonLines)
            outcome.report = ReportFormatter::text (fileReport, reportOptions);

        if (options.check && stats)
            checkTolerances (outcome, result.fileName, *stats);

        if (png.isWanted())
            writePng (outcome, pngFiles[fileIndex], fileReport, reportOptions);

        if (csv.isFolder())
            writeFile (outcome, csvFiles[fileIndex], "--csv", CsvExport::header (false) + CsvExport::rows (result, false));
        else if (csv.isWanted() || csvToStdout)
            outcome.csvRows = CsvExport::rows (result, batch);

        return outcome;
    }

    void checkTolerances (Outcome& outcome, const juce::String& fileName, const FileStatistics& stats) const
    {
        for (int band = 0; band < Bands::count; ++band)
        {
            const auto& b = stats.bands[(size_t) band];

            if (! b.meetsShare (reportOptions.requiredShare))
            {
                outcome.checkFailed = true;
                outcome.errors.push_back (std::string (programName) + ": --check " + fileName.toStdString() + ": "
                                          + ReportFormatter::verdictLine (band, b, reportOptions.requiredShare));
            }
        }
    }

    static void writePng (Outcome& outcome, const juce::File& target, const FileReport& fileReport, const ReportOptions& reportOptions)
    {
        juce::Image image;

        {
            // The framework's typeface and glyph caches are shared by every picture: one is
            // drawn at a time, and the workers only encode and write in parallel.
            static std::mutex drawing;
            const std::lock_guard<std::mutex> lock (drawing);
            image = ReportImage::render (fileReport, reportOptions);
        }

        juce::String error;

        if (! OutputFiles::writePng (target, image, error))
        {
            outcome.errors.push_back (errorLine ("--png " + target.getFullPathName(), error));
            outcome.failed = true;
        }
        else
        {
            outcome.picture = target;
        }
    }

    static void writeFile (Outcome& outcome, const juce::File& target, const char* option, const std::string& content)
    {
        juce::String error;

        if (! OutputFiles::writeText (target, content, error))
        {
            outcome.errors.push_back (errorLine (juce::String (option) + " " + target.getFullPathName(), error));
            outcome.failed = true;
        }
    }

    /** On the main thread, in input order. */
    void deliver (Outcome& outcome)
    {
        for (const auto& line : outcome.errors)
            printError (line);

        anyFailure = anyFailure || outcome.failed;
        anyCheckFailed = anyCheckFailed || outcome.checkFailed;

        if (! outcome.report.empty())
        {
            if (options.jsonLines)
                out << outcome.report << "\n"
                    << std::flush; // each line as soon as it is there, for pipes and tail -f
            else if (options.json)
                jsonEntries.push_back (std::move (outcome.report));
            else
                text += (text.empty() ? "" : "\n") + outcome.report;
        }

        csvTable += outcome.csvRows;

        if (outcome.summaryObject)
        {
            summary.add (*outcome.summaryObject);

            if (html != nullptr)
                html->add (*outcome.summaryObject, outcome.picture);
        }
    }

    void printError (const std::string& line)
    {
        // The bars are taken down first and drawn again on the next tick.
        if (display != nullptr)
            display->finish();

        err << line << "\n";
    }

    /** The table of every file's blocks, when it goes to one file or to standard output. */
    void finishCsv()
    {
        const auto table = CsvExport::header (batch) + csvTable;

        if (csvToStdout)
            out << table;
        else if (csv.isWanted() && ! csv.isFolder())
            reportWriteFailure (resolve (options.csvPath), "--csv", table);
    }

    void finishSummaryCsv()
    {
        if (options.summaryCsvPath.isEmpty())
            return;

        const auto table = summary.toCsv (reportOptions.requiredShare);

        if (options.summaryCsvPath == "-")
            out << table;
        else
            reportWriteFailure (resolve (options.summaryCsvPath), "--summary-csv", table);
    }

    /** The catalogue page, once every file is in. */
    void finishHtml()
    {
        juce::String error;

        if (html != nullptr && ! html->finish (summary.toJson (reportOptions.requiredShare), error))
        {
            printError (errorLine ("--html " + resolve (options.htmlPath).getFullPathName(), error));
            anyFailure = true;
        }
    }

    void reportWriteFailure (const juce::File& target, const char* option, const std::string& content)
    {
        juce::String error;

        if (! OutputFiles::writeText (target, content, error))
        {
            printError (errorLine (juce::String (option) + " " + target.getFullPathName(), error));
            anyFailure = true;
        }
    }

    /** The reports that need every file: the JSON list, the text with the catalogue summary,
        the summary line of the JSON Lines. Printed only once everything is done, so a failure
        never leaves half a JSON document on standard output. */
    void printReports()
    {
        if (options.jsonLines)
        {
            out << JsonReport::writeSummary (summary.toJson (reportOptions.requiredShare), JsonReport::Form::line) << "\n";
        }
        else if (options.json)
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
        else if (! csvToStdout && options.summaryCsvPath != "-")
        {
            out << text;

            if (batch && summary.size() > 0)
                out << (text.empty() ? "" : "\n") << summary.toText (reportOptions.requiredShare);
        }

        out.flush();
    }

    const AnalyserOptions& options;
    std::ostream& out;
    std::ostream& err;
    const ExpandedInputs inputs;
    const bool batch;
    const OutputTarget png, csv;
    const bool csvToStdout;
    ReportOptions reportOptions;

    std::vector<juce::File> pngFiles, csvFiles;
    std::promise<ReferenceData> referencePromise;
    std::shared_future<ReferenceData> referenceFuture { referencePromise.get_future().share() };
    InOrderQueue<Outcome> outcomes;
    std::unique_ptr<ProgressDisplay> display;

    std::vector<std::string> jsonEntries;
    std::string text, csvTable;
    CatalogueSummary summary;
    std::unique_ptr<HtmlReport> html;
    bool anyFailure = false;
    bool anyCheckFailed = false;
};

AnalysisSession::AnalysisSession (const AnalyserOptions& options, std::istream& in, std::ostream& out, std::ostream& err)
    : impl (std::make_unique<Impl> (options, in, out, err))
{
}

AnalysisSession::~AnalysisSession() = default;

int AnalysisSession::run (bool showProgress)
{
    return impl->run (showProgress);
}
