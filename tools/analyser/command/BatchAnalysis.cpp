/*
 * Spreads the jobs over threads that draw indices from one atomic counter, while the calling
 * thread sleeps on a condition variable and wakes to run whileWaiting. Results leave through
 * finished on the worker threads, and the job count kept under the mutex tells the caller when to
 * stop waiting. The overload that returns a vector builds on the other one.
 */
#include "command/BatchAnalysis.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace BatchAnalysis
{
int defaultThreadCount()
{
    // hardware_concurrency may return 0 when the count is unknown; the caller still gets one
    // worker.
    return juce::jmax (1, (int) std::thread::hardware_concurrency());
}

void run (const std::vector<AnalysisJob>& jobs,
          const FileAnalysis& analysis,
          int numThreads,
          const FinishedCallback& finished,
          std::vector<JobProgress>* progress,
          const std::function<void()>& whileWaiting)
{
    std::atomic<size_t> nextJob { 0 };
    std::mutex mutex;
    std::condition_variable someDone;
    size_t finishedJobs = 0;
    bool unseenFinish = false;

    const auto work = [&]
    {
        for (;;)
        {
            // Hands each index to one worker. Every worker overshoots once before it leaves: with
            // 3 jobs and 2 workers the counter ends at 5.
            const auto index = nextJob.fetch_add (1);

            if (index >= jobs.size())
                return;

            JobProgress* p = progress != nullptr ? &(*progress)[index] : nullptr;

            if (p != nullptr)
            {
                // Stored before started, so a reader that sees the flag also sees a real start
                // time; endMs and finished keep the same order.
                p->startMs = juce::Time::getMillisecondCounterHiRes();
                p->started = true;
            }

            auto result = analysis.analyse (jobs[index].file, jobs[index].name, [p] (juce::int64 done, juce::int64 total, double sampleRate)
                                            {
                    if (p != nullptr)
                    {
                        p->sampleRate = sampleRate;
                        p->total = total;
                        p->done = done;
                    } });

            // Runs outside the mutex, so callbacks of several workers can overlap. It comes before
            // the job is counted, so a full count means every callback has returned.
            if (finished)
                finished (index, std::move (result));

            if (p != nullptr)
            {
                p->endMs = juce::Time::getMillisecondCounterHiRes();
                p->finished = true;
            }

            const std::lock_guard<std::mutex> lock (mutex);
            ++finishedJobs;
            unseenFinish = true;
            someDone.notify_all();
        }
    };

    // No more workers than jobs: 3 jobs with numThreads 8 start 3. An empty list starts one, which
    // returns at once.
    const auto threadCount = (size_t) juce::jlimit (1, juce::jmax (1, (int) jobs.size()), numThreads);
    std::vector<std::thread> workers;

    for (size_t i = 0; i < threadCount; ++i)
        workers.emplace_back (work);

    {
        std::unique_lock<std::mutex> lock (mutex);

        while (finishedJobs < jobs.size())
        {
            // The flag keeps a finish that came while whileWaiting ran unlocked: the next wait
            // then returns at once instead of sleeping 100 ms.
            someDone.wait_for (lock, std::chrono::milliseconds (100), [&unseenFinish]
                               { return unseenFinish; });
            unseenFinish = false;

            if (whileWaiting)
            {
                lock.unlock();
                whileWaiting();
                lock.lock();
            }
        }
    }

    for (auto& worker : workers)
        worker.join();

    // Needed after the joins: the jobs may all finish before the loop above is entered, or during
    // its last callback.
    if (whileWaiting)
        whileWaiting();
}

std::vector<AnalysisResult> run (const std::vector<AnalysisJob>& jobs,
                                 const FileAnalysis& analysis,
                                 int numThreads,
                                 std::vector<JobProgress>* progress,
                                 const std::function<void()>& whileWaiting)
{
    // Sized up front so that each worker moves its result into a slot of its own, with no lock.
    std::vector<AnalysisResult> results (jobs.size());

    run (
        jobs, analysis, numThreads, [&results] (size_t index, AnalysisResult&& result)
        { results[index] = std::move (result); },
        progress,
        whileWaiting);

    return results;
}
} // namespace BatchAnalysis
