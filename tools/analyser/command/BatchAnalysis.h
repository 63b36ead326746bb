#pragma once

#include "input/InputList.h"
#include "measurement/FileAnalysis.h"

#include <atomic>

/** How far the analysis of one file has got; written by a worker, read by the display. */
struct JobProgress final
{
    /** Samples analysed so far and the file's length. */
    std::atomic<juce::int64> done { 0 };
    std::atomic<juce::int64> total { 0 };

    /** When the analysis started and ended, on the millisecond counter. */
    std::atomic<double> startMs { 0.0 };
    std::atomic<double> endMs { 0.0 };

    /** The file's sample rate, once known. */
    std::atomic<double> sampleRate { 0.0 };

    /** Set when a worker takes the job up, and when it is done with it. */
    std::atomic<bool> started { false };
    std::atomic<bool> finished { false };
};

/** Analyses several files at once, each on a worker thread with its own processor. The workers
    share one queue: each takes the next file as soon as it is free, so every core stays busy
    until the last file whatever the files' lengths. */
namespace BatchAnalysis
{
/** Called on the worker that analysed a job, with the job's index and its result, as soon as
    that file is done; whatever it keeps of the result should be small, since a file's block
    series can be long. */
using FinishedCallback = std::function<void (size_t index, AnalysisResult&& result)>;

/** Runs every job on numThreads workers. The calling thread waits, calling whileWaiting after
    every finished job and otherwise about ten times a second (to stream results and draw the
    progress); it returns once every job has finished and whileWaiting has been called once more. */
void run (const std::vector<AnalysisJob>& jobs,
          const FileAnalysis& analysis,
          int numThreads,
          const FinishedCallback& finished,
          std::vector<JobProgress>* progress = nullptr,
          const std::function<void()>& whileWaiting = {});

/** Runs every job and returns the results in the jobs' order. */
std::vector<AnalysisResult> run (const std::vector<AnalysisJob>& jobs,
                                 const FileAnalysis& analysis,
                                 int numThreads,
                                 std::vector<JobProgress>* progress = nullptr,
                                 const std::function<void()>& whileWaiting = {});

/** The number of worker threads to use by default: one per core. */
int defaultThreadCount();
} // namespace BatchAnalysis
