#pragma once

#include "command/BatchAnalysis.h"

#include <ostream>

/** Progress bars on a terminal: one line per file being analysed (percentage, speed as a
    multiple of real time, time left) and, for batches, a line for the whole batch (files done,
    total speed, time left). Redrawn in place with ANSI cursor movements; the caller only
    creates it when stderr is a terminal. */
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

    /** The batch line: files finished of all, and once something is done the speed (seconds of
        audio per second) and the time left, from the share of the batch's bytes done. */
    static std::string describeBatch (size_t finished, size_t total, double audioSecondsDone, double elapsedSeconds, double shareDone);

private:
    std::ostream& stream;
    const std::vector<AnalysisJob>& jobs;
    const std::vector<JobProgress>& progress;
    std::vector<juce::int64> fileSizes;
    juce::int64 totalBytes = 0;
    const double startMs;
    int linesDrawn = 0;
};
