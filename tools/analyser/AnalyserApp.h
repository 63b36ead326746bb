#pragma once

#include <juce_core/juce_core.h>

#include <istream>
#include <ostream>

/** The whole command: parses the arguments, analyses the files, writes the reports and picks
    the exit status. main() only hands over the command line and the standard streams. */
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

/** Runs the command. Lists and shards named "-" are read from in; the reports go to out,
    errors (one line each) and the progress display to err; the display is drawn only when err
    is a terminal. */
int run (const juce::StringArray& arguments, std::istream& in, std::ostream& out, std::ostream& err, bool errIsTerminal);
} // namespace AnalyserApp
