// The analyser's batch: worker threads each analyse files with a processor of their own and
// write their results and progress, which the calling thread reads while it waits. The results
// must be exactly those of analysing each file alone.

#include "command/BatchAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Writes the same sine at a quarter of full scale to each channel of a 24-bit WAV file. At 44100
// Hz, 1.5 seconds make 66150 samples per channel. The writer is destroyed on return, which
// completes the file before the caller uses it.
juce::File writeTone (const juce::File& file, double frequency, double seconds, double sampleRate, int channels)
{
    juce::AudioBuffer<float> audio (channels, static_cast<int> (seconds * sampleRate));

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, 0.25f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate)));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), sampleRate,
                                                                           static_cast<unsigned int> (channels), 24, {}, 0));
    // A fatal assertion cannot be used in a function that returns a value, hence the separate null
    // test below.
    EXPECT_NE (writer, nullptr);

    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());

    return file;
}
} // namespace

TEST (AnalyserBatchThreads, ParallelBatchGivesEachFileItsOwnResult)
{
    // A folder name not yet taken keeps this run's files apart from those of another run.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("grundvik-batch-threads", {});
    ASSERT_TRUE (folder.createDirectory());

    const double frequencies[] = { 30.0, 50.0, 70.0, 90.0, 40.0, 60.0 };
    std::vector<AnalysisJob> jobs;

    for (int i = 0; i < 6; ++i)
    {
        // Even jobs are mono at 44100 Hz, odd ones stereo at 48000 Hz, each with its own
        // frequency, so a result stored under a neighbour's index would not match.
        const auto file = writeTone (folder.getChildFile ("tone" + juce::String (i) + ".wav"), frequencies[i], 1.5, i % 2 == 0 ? 44100.0 : 48000.0, 1 + i % 2);
        jobs.push_back ({ file, file.getFileName() });
    }

    // A job that fails must still fill its own slot in the results and be marked finished.
    jobs.push_back ({ folder.getChildFile ("missing.wav"), "missing.wav" });

    const FileAnalysis analysis ({}, true);
    // Sized in full before the run and left alone during it, because the workers write to these
    // entries while the callback reads them.
    std::vector<JobProgress> progress (jobs.size());
    int waits = 0;
    juce::int64 largestDone = 0;

    const auto results = BatchAnalysis::run (jobs, analysis, 3, &progress, [&]
                                             {
                                                 ++waits;
                                                 // These loads can overlap the workers' writes; the
                                                 // two locals need no lock, as the callback runs on
                                                 // the calling thread.
                                                 for (const auto& p : progress)
                                                     largestDone = std::max (largestDone, p.done.load()); });

    ASSERT_EQ (results.size(), jobs.size());

    for (std::size_t i = 0; i < jobs.size(); ++i)
    {
        // The reference comes from the same analysis object, one file at a time, after the batch
        // has returned. The missing file goes through it too, so its error text is compared as
        // well.
        const auto alone = analysis.analyse (jobs[i].file, jobs[i].name);
        EXPECT_EQ (results[i].fileName, jobs[i].name);
        EXPECT_EQ (results[i].error, alone.error);
        EXPECT_EQ (results[i].samples, alone.samples);
        // Fatal on a mismatch, since the loop below indexes both lists by the same position.
        ASSERT_EQ (results[i].blocks.size(), alone.blocks.size()) << jobs[i].name;

        for (std::size_t b = 0; b < alone.blocks.size(); ++b)
        {
            // Compared exactly, without a tolerance: running in parallel may not change even the
            // last bit.
            EXPECT_EQ (results[i].blocks[b].inputLevelDb, alone.blocks[b].inputLevelDb);
            EXPECT_EQ (results[i].blocks[b].bandDeviationDb, alone.blocks[b].bandDeviationDb);
        }

        EXPECT_TRUE (progress[i].finished.load());
    }

    EXPECT_FALSE (results.back().succeeded());
    EXPECT_GE (largestDone, 0);
    folder.deleteRecursively();
}
