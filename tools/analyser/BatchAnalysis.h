#pragma once

#include "FileAnalysis.h"

#include <atomic>

/** One file to analyse. */
struct AnalysisJob final
{
    juce::File file;

    /** The name to report it by: as given, or the folder as given plus the path inside it. */
    juce::String name;
};

/** The files the command line names, with folders searched recursively. */
struct ExpandedInputs final
{
    /** The files, in the order given; a folder's files sorted by path. */
    std::vector<AnalysisJob> jobs;

    /** Inputs that yielded nothing to analyse (a folder without audio files), with the reason. */
    std::vector<std::pair<juce::String, juce::String>> problems;

    /** True when the output is a batch: several inputs or any folder. */
    bool isBatch = false;

    /** Expands the inputs. A name that is not a folder becomes a job whatever it is, so that
        the analysis reports a missing or unreadable file by name. */
    static ExpandedInputs from (const juce::StringArray& inputs);
};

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

/** Analyses several files at once, each on a worker thread with its own processor. */
namespace BatchAnalysis
{
/** Runs every job and returns the results in the jobs' order. The calling thread waits,
        calling whileWaiting about ten times a second (for the progress display). */
std::vector<AnalysisResult> run (const std::vector<AnalysisJob>& jobs,
                                 const FileAnalysis& analysis,
                                 int numThreads,
                                 std::vector<JobProgress>* progress = nullptr,
                                 const std::function<void()>& whileWaiting = {});

/** The number of worker threads to use by default: one per core. */
int defaultThreadCount();
} // namespace BatchAnalysis
