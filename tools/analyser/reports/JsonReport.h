#pragma once

#include "reports/JsonText.h"
#include "reports/ReportFormatter.h"

/** The JSON report of one file: the object --json prints (and, one line each, --jsonl), built
    as a JSON value and written in the layout the analyser has always used. */
namespace JsonReport
{
/** The two forms of the report. */
enum class Form
{
    /** Several lines, as --json prints it. */
    multiLine,
    /** One compact line, as --jsonl prints it. */
    line
};

/** The object of one analysed file, without its block series. */
JsonText::Value fileObject (const FileReport& report, const ReportOptions& options);

/** The object that stands for a file that could not be analysed. */
JsonText::Value errorObject (const juce::String& fileName, const juce::String& error);

/** The object with its 1-based position in the input order put first, as --jsonl writes it. */
JsonText::Value withPosition (const JsonText::Value& object, size_t position);

/** The text of a file's object in either form, indented (multi-line form only), followed by
    the block series when the options ask for it. The series is written block by block, so a
    long file's report never holds the whole series as a JSON tree. */
std::string write (const JsonText::Value& object, const AnalysisResult& result, const ReportOptions& options, Form form, int indent = 0);

/** The catalogue summary as {"summary": ...} in either form. */
std::string writeSummary (const JsonText::Value& summary, Form form);

/** The text of an object with no block series (an error, a summary) in either form. */
std::string write (const JsonText::Value& object, Form form, int indent = 0);
} // namespace JsonReport
