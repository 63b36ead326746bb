// How fast grundvik-analyse gets through a mix: a 3-minute stereo file on its own, and a
// batch of eight such files spread over every core. The counter "x_realtime" is the audio
// duration analysed per second of wall-clock time.

#include "BatchAnalysis.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr double fileSeconds = 180.0;

/** A 3-minute 16-bit stereo mix of low tones and noise, written once to /tmp and reused. */
juce::File benchmarkFile()
{
    const juce::File file ("/tmp/grundvik-analyser-bench-3min.wav");
    const auto frames = (int) (fileSeconds * sampleRate);

    if (file.getSize() == 44 + (juce::int64) frames * 4)
        return file;

    file.deleteFile();
    juce::AudioBuffer<float> audio (2, frames);
    juce::Random random (7);

    for (int i = 0; i < frames; ++i)
    {
        const auto t = (double) i / sampleRate;
        const auto bass = 0.3 * std::sin (juce::MathConstants<double>::twoPi * 49.0 * t);
        const auto kick = 0.4 * std::sin (juce::MathConstants<double>::twoPi * 55.0 * t) * std::exp (-std::fmod (t, 0.6) / 0.15);
        audio.setSample (0, i, (float) (bass + kick + 0.05 * (random.nextFloat() - 0.5)));
        audio.setSample (1, i, (float) (bass * 0.9 + kick + 0.05 * (random.nextFloat() - 0.5)));
    }

    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, frames);
    return file;
}

void analyseOneFile (benchmark::State& state)
{
    const auto file = benchmarkFile();
    const FileAnalysis analysis ({}, true);

    for (auto _ : state)
    {
        auto result = analysis.analyse (file);
        benchmark::DoNotOptimize (result.finalValues);
    }

    state.counters["x_realtime"] = benchmark::Counter (fileSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void analyseBatchOfEight (benchmark::State& state)
{
    const auto file = benchmarkFile();
    const FileAnalysis analysis ({}, true);
    const std::vector<AnalysisJob> jobs (8, AnalysisJob { file, file.getFileName() });

    for (auto _ : state)
    {
        auto results = BatchAnalysis::run (jobs, analysis, BatchAnalysis::defaultThreadCount());
        benchmark::DoNotOptimize (results.data());
    }

    state.counters["x_realtime"] = benchmark::Counter (8.0 * fileSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
    state.counters["threads"] = BatchAnalysis::defaultThreadCount();
}
} // namespace

BENCHMARK (analyseOneFile)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (analyseBatchOfEight)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);

int main (int argc, char** argv)
{
    // Each processor's parameter tree starts a timer, which wants a message manager.
    const juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
