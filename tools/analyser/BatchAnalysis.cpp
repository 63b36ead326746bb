/*
 * Turns command-line inputs into a flat job list and runs the jobs on a pool of threads. Workers
 * draw job indices from a shared atomic counter and write each result into the slot of the same
 * index, so the output order doesn't depend on which finishes first. A mutex guards the count of
 * finished jobs, on which the calling thread waits before joining the workers.
 */
#include "BatchAnalysis.h"

#include "TextUtf8.h"

#include <condition_variable>
#include <mutex>
#include <thread>

ExpandedInputs ExpandedInputs::from (const juce::StringArray& inputs)
{
    ExpandedInputs expanded;
    expanded.isBatch = inputs.size() > 1;

    const auto extensions = FileAnalysis::supportedExtensions();

    for (const auto& input : inputs)
    {
        const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (input);

        if (! path.isDirectory())
        {
            expanded.jobs.push_back ({ path, input });
            continue;
        }

        // A folder makes the output a batch even if it holds one file or none.
        expanded.isBatch = true;
        juce::Array<juce::File> found;

        // Linked folders are followed, but never round a loop.
        for (const auto& entry : juce::RangedDirectoryIterator (path, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::noCycles))
        {
            const auto& file = entry.getFile();

            // Hidden files include the resource forks ("._name.wav") that copies from macOS leave.
            if (! entry.isHidden() && ! file.getFileName().startsWith (".")
                && extensions.contains (file.getFileExtension(), true))
                found.add (file);
        }

        if (found.isEmpty())
        {
            expanded.problems.emplace_back (input, utf8 ("la carpeta no contiene archivos de audio"));
            continue;
        }

        // Sorting by full path makes the order independent of how the directory happens to be
        // listed.
        std::sort (found.begin(), found.end(), [] (const juce::File& a, const juce::File& b)
                   { return a.getFullPathName() < b.getFullPathName(); });
        // Both "music" and "music/" give names such as "music/a/b.wav".
        const auto prefix = input.endsWith ("/") ? input : input + "/";

        for (const auto& file : found)
            expanded.jobs.push_back ({ file, prefix + file.getRelativePathFrom (path) });
    }

    return expanded;
}

namespace BatchAnalysis
{
int defaultThreadCount()
{
    return juce::jmax (1, (int) std::thread::hardware_concurrency());
}

std::vector<AnalysisResult> run (const std::vector<AnalysisJob>& jobs,
                                 const FileAnalysis& analysis,
                                 int numThreads,
                                 std::vector<JobProgress>* progress,
                                 const std::function<void()>& whileWaiting)
{
    std::vector<AnalysisResult> results (jobs.size());
    std::atomic<size_t> nextJob { 0 };
    std::mutex mutex;
    std::condition_variable allDone;
    size_t finishedJobs = 0;

    const auto work = [&]
    {
        for (;;)
        {
            // fetch_add hands each index to exactly one worker; an index past the end means that
            // no work is left.
            const auto index = nextJob.fetch_add (1);

            if (index >= jobs.size())
                return;

            // The progress vector, if given, needs an entry for every job.
            JobProgress* p = progress != nullptr ? &(*progress)[index] : nullptr;

            if (p != nullptr)
            {
                // The time is stored before the flag, so a reader that sees started also sees a
                // valid start time. The end time and finished keep the same order.
                p->startMs = juce::Time::getMillisecondCounterHiRes();
                p->started = true;
            }

            // No lock is needed here: the vector was sized beforehand and no two workers share a
            // slot.
            results[index] = analysis.analyse (jobs[index].file, jobs[index].name, [p] (juce::int64 done, juce::int64 total, double sampleRate)
                                               {
                    if (p != nullptr)
                    {
                        p->sampleRate = sampleRate;
                        p->total = total;
                        p->done = done;
                    } });

            if (p != nullptr)
            {
                p->endMs = juce::Time::getMillisecondCounterHiRes();
                p->finished = true;
            }

            const std::lock_guard<std::mutex> lock (mutex);
            ++finishedJobs;
            allDone.notify_all();
        }
    };

    // Asking for 8 threads with 3 jobs starts 3, and asking for 0 starts 1. With no jobs, the one
    // worker returns at once.
    const auto threadCount = (size_t) juce::jlimit (1, juce::jmax (1, (int) jobs.size()), numThreads);
    std::vector<std::thread> workers;

    for (size_t i = 0; i < threadCount; ++i)
        workers.emplace_back (work);

    {
        std::unique_lock<std::mutex> lock (mutex);

        while (finishedJobs < jobs.size())
        {
            // The timeout keeps the display moving while no job finishes; a finished job wakes the
            // wait early.
            allDone.wait_for (lock, std::chrono::milliseconds (100));

            if (whileWaiting)
            {
                // The callback runs unlocked so that workers can record finished jobs meanwhile.
                // The loop then tests the count again under the lock, so no completion is missed.
                lock.unlock();
                whileWaiting();
                lock.lock();
            }
        }
    }

    for (auto& worker : workers)
        worker.join();

    // One last call after the joins lets the display show the final state.
    if (whileWaiting)
        whileWaiting();

    return results;
}
} // namespace BatchAnalysis
