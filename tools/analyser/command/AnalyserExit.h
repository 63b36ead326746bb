#pragma once

/** What every part of the analyser that reports to the user needs to know about the command:
    the name its messages start with and the exit statuses --help documents. */
namespace AnalyserApp
{
/** The name errors start with. */
constexpr const char* programName = "grundvik-analyse";

/** The exit statuses, as --help documents them. */
enum ExitStatus
{
    success = 0,
    usageError = 1,
    fileError = 2,
    checkFailed = 3
};
} // namespace AnalyserApp
