#pragma once

#include "BatchAnalysis.h"

#include <ostream>

/** Progress bars on a terminal: one line per file being analysed (percentage, speed as a
    multiple of real time, time left) and, for batches, a count of finished files. Redrawn in
    place with ANSI cursor movements; the caller only creates it when stderr is a terminal. */
class ProgressDisplay final
{
public:
    /** Watches these jobs' progress records and draws on the given stream. */
    ProgressDisplay (std::ostream& stream, const std::vector<AnalysisJob>& jobs, const std::vector<JobProgress>& progress);

    /** Redraws the bars. */
    void update();

    /** Removes the bars, leaving the terminal as it was. */
    void finish();

    /** One bar's text, without the terminal controls; exposed for the tests. */
    static std::string describe (const juce::String& name, juce::int64 done, juce::int64 total, double sampleRate, double elapsedSeconds);

private:
    std::ostream& stream;
    const std::vector<AnalysisJob>& jobs;
    const std::vector<JobProgress>& progress;
    int linesDrawn = 0;
};
