/*
 * Carries the analysis command from its argument list to its exit status. A valid set of options
 * goes to a Session, which expands the inputs, analyses them as one batch and then walks the
 * results in order. During that walk reports collect in buffers, while images and per-file tables
 * are written and error lines go to err at once. Standard output is written only after the walk.
 * Failures are remembered in two flags that are read last, so one bad file does not stop the
 * others.
 */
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

    juce::File resolve (const juce::String& path)
    {
        // An absolute path comes back unchanged from getChildFile; only a relative one is joined
        // to the working directory.
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    /** Where the per-file reports of one kind (PNG or CSV) go: one named file, or a folder
        that gets one file per analysed audio file. */
    class OutputTarget final
    {
    public:
        // Whether the path means a folder is settled once here, so files written later in the run
        // cannot change the answer.
        OutputTarget (const juce::String& path, const juce::String& ext)
            : given (path)
            , extension (ext)
            , folder (path.isNotEmpty() && OutputFiles::namesFolder (path))
        {
        }

        bool isWanted() const { return given.isNotEmpty(); }
        bool isFolder() const { return folder; }
        const juce::String& getGiven() const { return given; }

        juce::File fileFor (const juce::String& audioName)
        {
            if (! folder)
                return resolve (given);

            // The same usedNames list goes into each call, so one target object has to serve the
            // whole run for names to be compared across files.
            return OutputFiles::fileInFolder (resolve (given), audioName, extension, usedNames);
        }

    private:
        juce::String given, extension;
        bool folder = false;
        juce::StringArray usedNames;
    };

    /** One run of the command with valid options: analyses, reports and keeps the score. */
    class Session final
    {
    public:
        // A CSV path of "-" is turned into an empty one, so the csv target counts as not wanted
        // and no file called "-" is created; csvToStdout carries that choice instead.
        Session (const AnalyserOptions& o, std::ostream& outStream, std::ostream& errStream)
            : options (o)
            , out (outStream)
            , err (errStream)
            , inputs (ExpandedInputs::from (o.inputs))
            , png (o.pngPath, ".png")
            , csv (o.csvPath == "-" ? juce::String() : o.csvPath, ".csv")
            , csvToStdout (o.csvPath == "-")
        {
            // The option is a percentage and the reports work with a fraction: 90 becomes 0.9.
            reportOptions.includeBlocks = options.blocks;
            reportOptions.requiredShare = options.checkSharePercent / 100.0;
            reportOptions.check = options.check;
        }

        int run (bool showProgress)
        {
            // One image file cannot hold several reports, and whether there are several is known
            // only once the inputs are expanded. Checking here refuses the run before any time
            // goes into analysis.
            if (inputs.isBatch && png.isWanted() && ! png.isFolder())
            {
                err << programName << ": --png: " << utf8 ("con varios archivos indica una carpeta (por ejemplo informes/)").toStdString() << "\n";
                return usageError;
            }

            // Inputs that could not be expanded are reported first and set the failure flag, but
            // the remaining files are still analysed.
            for (const auto& [input, reason] : inputs.problems)
                reportError (input, reason);

            auto results = analyseAll (showProgress);

            if (options.referencePath.isNotEmpty())
            {
                // analyseAll queued the reference last, so it is the last result. It must be taken
                // before the first report, which may compare against it, and removed so that it
                // gets no report of its own.
                takeReference (results.back());
                results.pop_back();
            }

            for (const auto& result : results)
                report (result);

            // The table is written before the exit status is chosen, so a failed write still
            // counts.
            finishCsv();
            printReports();

            // A file error outranks a failed check: with both, the status is 2 and not 3.
            if (anyFailure)
                return fileError;

            return anyCheckFailed ? checkFailed : success;
        }

    private:
        // A batch gets statistics even when no option asks for them; a single file needs an option
        // that implies them.
        bool wantsStatistics() const { return inputs.isBatch || options.wantsStatistics(); }

        void reportError (const juce::String& subject, const juce::String& reason)
        {
            err << programName << ": " << subject.toStdString() << ": " << reason.toStdString() << "\n";
            anyFailure = true;
        }

        /** Analyses every file, and the reference last, on all cores. */
        std::vector<AnalysisResult> analyseAll (bool showProgress)
        {
            // Blocks are kept only when something later reads them: the block output, the
            // statistics or a CSV table.
            const bool keepBlocks = options.blocks || wantsStatistics() || csv.isWanted() || csvToStdout;
            const FileAnalysis analysis (options.settings, keepBlocks);

            auto jobs = inputs.jobs;

            if (options.referencePath.isNotEmpty())
                jobs.push_back ({ resolve (options.referencePath), options.referencePath });

            // Sized in full before the batch starts, with one slot per job including the
            // reference. The display is declared after jobs and progress, so it is destroyed
            // before them.
            std::vector<JobProgress> progress (jobs.size());
            std::unique_ptr<ProgressDisplay> display;

            if (showProgress && ! jobs.empty())
                display = std::make_unique<ProgressDisplay> (err, jobs, progress);

            auto results = BatchAnalysis::run (jobs, analysis, BatchAnalysis::defaultThreadCount(), &progress, [&display]
                                               {
                                                   if (display != nullptr)
                                                       display->update(); });

            if (display != nullptr)
                display->finish();

            return results;
        }

        // If the reference cannot be read, referenceStats stays empty: the files are still
        // reported, without a comparison, and the run ends with status 2.
        void takeReference (const AnalysisResult& reference)
        {
            if (reference.succeeded())
                referenceStats = FileStatistics::compute (reference, options.settleSeconds);
            else
                reportError ("--reference " + reference.fileName, reference.error);
        }

        void report (const AnalysisResult& result)
        {
            if (! result.succeeded())
            {
                reportError (result.fileName, result.error);

                // In a JSON batch a failed file keeps its place in the list as an error entry. For
                // a single file only the line on err remains.
                if (inputs.isBatch && options.json)
                    jsonEntries.push_back (ReportFormatter::jsonError (result.fileName, result.error, 2));

                return;
            }

            std::optional<FileStatistics> stats;
            std::optional<ReferenceComparison> comparison;

            if (wantsStatistics())
                stats = FileStatistics::compute (result, options.settleSeconds);

            if (stats && referenceStats)
                comparison = ReferenceComparison::compare (*stats, options.referencePath, *referenceStats);

            // The report points into the local optionals above, so it must not be kept after this
            // method returns.
            const FileReport fileReport { result, stats ? &*stats : nullptr, comparison ? &*comparison : nullptr };

            if (options.json)
                jsonEntries.push_back (ReportFormatter::json (fileReport, reportOptions, inputs.isBatch ? 2 : 0));
            else
                text += (text.empty() ? "" : "\n") + ReportFormatter::text (fileReport, reportOptions);

            // --check by itself makes wantsStatistics true, so stats is filled whenever the check
            // is on.
            if (options.check && stats)
                checkTolerances (result.fileName, *stats);

            if (png.isWanted())
                writePng (fileReport);

            // In a folder each file gets a complete table with its own header and no file column.
            // Otherwise only rows are gathered here, with that column in a batch, and finishCsv
            // adds the single header.
            if (csv.isFolder())
                writeFile (csv.fileFor (result.fileName), "--csv", CsvExport::header (false) + CsvExport::rows (result, false));
            else if (csv.isWanted() || csvToStdout)
                csvTable += CsvExport::rows (result, inputs.isBatch);
        }

        void checkTolerances (const juce::String& fileName, const FileStatistics& stats)
        {
            // The loop does not stop at the first failing band, so err gets one line for each of
            // them.
            for (int band = 0; band < Bands::count; ++band)
            {
                const auto& b = stats.bands[(size_t) band];

                if (! b.meetsShare (reportOptions.requiredShare))
                {
                    anyCheckFailed = true;
                    err << programName << ": --check " << fileName.toStdString() << ": "
                        << ReportFormatter::verdictLine (band, b, reportOptions.requiredShare) << "\n";
                }
            }
        }

        void writePng (const FileReport& fileReport)
        {
            const auto target = png.fileFor (fileReport.result.fileName);
            juce::String error;

            if (! OutputFiles::writePng (target, ReportImage::render (fileReport, reportOptions), error))
                reportError ("--png " + target.getFullPathName(), error);
        }

        void writeFile (const juce::File& target, const char* option, const std::string& content)
        {
            juce::String error;

            if (! OutputFiles::writeText (target, content, error))
                reportError (juce::String (option) + " " + target.getFullPathName(), error);
        }

        /** The table of every file's blocks, when it goes to one file or to standard output. */
        void finishCsv()
        {
            // The header is there even if no file gave any rows, so the table is never blank.
            const auto table = CsvExport::header (inputs.isBatch) + csvTable;

            if (csvToStdout)
                out << table;
            else if (csv.isWanted() && ! csv.isFolder())
                writeFile (csv.fileFor ({}), "--csv", table);
        }

        /** Prints the reports only once everything is done, so a failure never leaves half a
            JSON document on standard output. */
        void printReports()
        {
            if (options.json)
            {
                if (inputs.isBatch)
                {
                    // Two entries A and B give "[", A and a comma, B and "]" on separate lines; no
                    // entries give "[]".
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
                // The text report is left out when the CSV table has taken standard output, which
                // keeps that stream a pure table.
                out << text;
            }

            out.flush();
        }

        // Held by reference, so the parsed options must outlive the session; run keeps them in a
        // local for that long.
        const AnalyserOptions& options;
        std::ostream& out;
        std::ostream& err;
        const ExpandedInputs inputs;
        OutputTarget png, csv;
        const bool csvToStdout;
        ReportOptions reportOptions;

        std::optional<FileStatistics> referenceStats;
        std::vector<std::string> jsonEntries;
        std::string text, csvTable;
        bool anyFailure = false;
        bool anyCheckFailed = false;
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

    // Help is answered before a Session exists, so it needs no input files.
    if (parsed.options.help)
    {
        out << AnalyserOptions::usage().toStdString();
        return success;
    }

    return Session (parsed.options, out, err).run (errIsTerminal && ! parsed.options.quiet);
}
} // namespace AnalyserApp
