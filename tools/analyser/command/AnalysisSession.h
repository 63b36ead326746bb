#pragma once

#include "command/AnalyserOptions.h"

#include <istream>
#include <ostream>

/** One run of the command that analyses files: expands the inputs, analyses them on every
    worker, reports each file as soon as it and all before it are done, and finishes with the
    outputs that need every file (the JSON list, the tables, the catalogue summary). */
class AnalysisSession final
{
public:
    /** A session for valid options; lists named "-" are read from in. */
    AnalysisSession (const AnalyserOptions& options, std::istream& in, std::ostream& out, std::ostream& err);
    ~AnalysisSession();

    /** Runs it and returns the exit status; the progress display is drawn when asked. */
    int run (bool showProgress);

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};
