/*
 * Merges the results of earlier runs into one summary and, if asked, one page. run reads each
 * source whole and passes it to readShard, which gives every accepted line first to the summary
 * and then to the page. Only when all sources are read are the page, the CSV and the printed
 * summary produced, all from the same CatalogueSummary. Problems never stop the work: they are
 * gathered in one flag that decides the exit status at the end.
 */
#include "catalogue/ShardSummary.h"

#include "catalogue/CatalogueSummary.h"
#include "catalogue/HtmlReport.h"
#include "command/AnalyserExit.h"
#include "command/OutputFiles.h"
#include "input/InputList.h"
#include "reports/JsonReport.h"
#include "text/TextUtf8.h"

namespace ShardSummary
{
namespace
{
    using AnalyserApp::programName;

    /** Adds every file line of one shard to the summary and the page, if one is wanted; false
        after printing a line for each problem. */
    bool readShard (const juce::String& source, const std::string& text, CatalogueSummary& summary, HtmlReport* html, std::ostream& err)
    {
        bool whole = true;
        const auto name = source == "-" ? utf8 ("la entrada estándar") : source;
        // Counts blank and skipped lines too, so the number in a message is the line's real place
        // in the shard.
        int lineNumber = 0;

        const auto complain = [&] (const juce::String& reason)
        {
            err << programName << ": " << name.toStdString() << ":" << lineNumber << ": " << reason.toStdString() << "\n";
            whole = false;
        };

        for (size_t start = 0; start < text.size();)
        {
            auto end = text.find ('\n', start);
            // A last line without a line break ends at the end of the text; start then lies past
            // the size and the loop stops. For "a\nb" the ends are 1 and 3.
            end = end == std::string::npos ? text.size() : end;
            const auto line = text.substr (start, end - start);
            start = end + 1;
            ++lineNumber;

            // Blank lines (a trailing one, say) carry nothing.
            if (line.find_first_not_of (" \t\r") == std::string::npos)
                continue;

            juce::String error;
            const auto object = JsonText::parse (line, error);

            if (! object)
            {
                complain (utf8 ("línea no válida, no es JSON (") + error + ")");
                continue;
            }

            // A shard's own closing summary is rebuilt from its file lines instead.
            if (object->is_object() && object->contains ("summary"))
                continue;

            // The page gets only objects the summary has accepted, so both describe the same
            // files.
            if (! summary.add (*object))
            {
                complain (utf8 ("la línea no describe ningún archivo (falta \"file\")"));
                continue;
            }

            if (html != nullptr)
                html->add (*object);

            // The failed file is still counted and shown; only the result changes, and no message
            // is printed for it here.
            if (object->contains ("error"))
                whole = false; // a file that failed in its run fails the merged run too
        }

        return whole;
    }
} // namespace

int run (const AnalyserOptions& options, std::istream& in, std::ostream& out, std::ostream& err)
{
    CatalogueSummary summary;
    bool anyFailure = false;
    // The option is a percentage and the summary and page work with a share: 90 becomes 0.9.
    const auto requiredShare = options.checkSharePercent / 100.0;
    const auto htmlTarget = juce::File::getCurrentWorkingDirectory().getChildFile (options.htmlPath);
    const auto html = options.htmlPath.isNotEmpty() ? std::make_unique<HtmlReport> (htmlTarget, requiredShare) : nullptr;

    for (const auto& source : options.summarySources)
    {
        std::string text;
        juce::String error;

        if (! readTextSource (source, in, text, error))
        {
            err << programName << ": --summary-from " << source.toStdString() << ": " << error.toStdString() << "\n";
            anyFailure = true;
            continue;
        }

        // readShard stands first in the expression so that it runs even after an earlier failure.
        // With the operands swapped, the remaining shards would be skipped.
        anyFailure = ! readShard (source, text, summary, html.get(), err) || anyFailure;
    }

    // The page is written even when some shard failed, from whatever could be read.
    if (juce::String error; html != nullptr && ! html->finish (summary.toJson (requiredShare), error))
    {
        err << programName << ": --html " << htmlTarget.getFullPathName().toStdString() << ": " << error.toStdString() << "\n";
        anyFailure = true;
    }

    // With "-" the table takes over standard output, so neither the text nor the JSON summary is
    // printed and the output stays plain CSV.
    if (options.summaryCsvPath == "-")
    {
        out << summary.toCsv (requiredShare);
    }
    else
    {
        if (options.summaryCsvPath.isNotEmpty())
        {
            juce::String error;
            const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (options.summaryCsvPath);

            if (! OutputFiles::writeText (target, summary.toCsv (requiredShare), error))
            {
                err << programName << ": --summary-csv " << target.getFullPathName().toStdString() << ": " << error.toStdString() << "\n";
                anyFailure = true;
            }
        }

        if (options.json)
            out << JsonReport::writeSummary (summary.toJson (requiredShare), JsonReport::Form::multiLine) << "\n";
        else
            out << summary.toText (requiredShare);
    }

    out.flush();

    // A file error outranks a failed check: with both, the status is fileError.
    if (anyFailure)
        return AnalyserApp::fileError;

    return options.check && summary.anyBandFails (requiredShare) ? AnalyserApp::checkFailed : AnalyserApp::success;
}
} // namespace ShardSummary
