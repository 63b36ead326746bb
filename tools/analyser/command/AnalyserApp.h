#pragma once

#include "command/AnalyserExit.h"

#include <juce_core/juce_core.h>

#include <istream>
#include <ostream>

/** The whole command: parses the arguments, analyses the files, writes the reports and picks
    the exit status. main() only hands over the command line and the standard streams. */
namespace AnalyserApp
{
/** Runs the command. Lists and shards named "-" are read from in; the reports go to out,
    errors (one line each) and the progress display to err; the display is drawn only when err
    is a terminal. */
int run (const juce::StringArray& arguments, std::istream& in, std::ostream& out, std::ostream& err, bool errIsTerminal);
} // namespace AnalyserApp
