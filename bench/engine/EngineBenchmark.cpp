// Throughput of the block processing, and of each band-filter kernel against the reference.
//
//   ninja -C build engine_bench && build/bench/engine/engine_bench
//
// Counters: ns_per_sample (CPU time per sample frame, all channels), realtime_factor
// (seconds of audio analysed per second of CPU) and, for the kernels, speedup (the reference's
// ns_per_sample divided by the kernel's, both measured on the same input in the same run).

#include "engine/ZarvAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <string>

namespace
{
using Kernel = BandFilterBank::Kernel;

constexpr Kernel allKernels[] { Kernel::reference, Kernel::scalar, Kernel::sse2, Kernel::avx2, Kernel::avx512, Kernel::neon };

/** One second of reproducible full-band noise per channel, different in each channel. */
juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (20240611);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

/** A prepared processor fed block after block from a looping noise signal. */
struct BlockFeeder
{
    BlockFeeder (int numChannels, double sampleRate, int samplesPerBlock, Kernel kernel)
        : signal (makeNoise (numChannels, static_cast<int> (sampleRate)))
        , blockSize (samplesPerBlock)
    {
        processor.meter.filterBank.setKernel (kernel);
        processor.prepareToPlay (sampleRate, samplesPerBlock);
    }

    /** Processes one block, as the host would, without allocating. */
    void processNextBlock()
    {
        if (start + blockSize > signal.getNumSamples())
            start = 0;

        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, blockSize);
        processor.processBlock (block, midi);
        start += blockSize;
    }

    ZarvAudioProcessor processor;
    juce::AudioBuffer<float> signal;
    juce::MidiBuffer midi;
    int blockSize;
    int start = 0;
};

/** CPU time of this process, in seconds. */
double cpuSeconds() noexcept
{
    return static_cast<double> (std::clock()) / CLOCKS_PER_SEC;
}

/** Processes blocks for as long as the benchmark asks, and returns the CPU seconds per
    sample that took. Timed here, rather than through the library's rate counters, so that
    the counters read as plain numbers. */
double runBlocks (benchmark::State& state, BlockFeeder& feeder)
{
    const auto begin = cpuSeconds();

    for (auto _ : state)
        feeder.processNextBlock();

    const auto samples = static_cast<double> (state.iterations()) * feeder.blockSize;
    return samples > 0.0 ? (cpuSeconds() - begin) / samples : 0.0;
}

void setCounters (benchmark::State& state, double secondsPerSample, double sampleRate)
{
    state.counters["ns_per_sample"] = secondsPerSample * 1.0e9;
    state.counters["realtime_factor"] = secondsPerSample > 0.0 ? 1.0 / (secondsPerSample * sampleRate) : 0.0;
}

/** Block processing as shipped: the fastest kernel this processor supports. */
void processBlockThroughput (benchmark::State& state, int numChannels, double sampleRate, int blockSize)
{
    BlockFeeder feeder (numChannels, sampleRate, blockSize, BandFilterBank::fastestSupported());
    setCounters (state, runBlocks (state, feeder), sampleRate);
    state.SetLabel (BandFilterBank::getName (feeder.processor.meter.filterBank.getKernel()));
}

constexpr int kernelChannels = 2;
constexpr double kernelSampleRate = 48000.0;
constexpr int kernelBlockSize = 512;

/** CPU seconds per sample of the reference on the kernels' input: the best of a few runs
    of one second of audio, measured once, so that every kernel's speed-up in this run is
    relative to the same figure. */
double referenceSecondsPerSample()
{
    static const double seconds = []
    {
        BlockFeeder feeder (kernelChannels, kernelSampleRate, kernelBlockSize, Kernel::reference);
        const auto blocksPerRun = static_cast<int> (kernelSampleRate) / kernelBlockSize;
        auto best = std::numeric_limits<double>::max();

        for (int run = 0; run < 5; ++run)
        {
            const auto begin = cpuSeconds();

            for (int b = 0; b < blocksPerRun; ++b)
                feeder.processNextBlock();

            best = std::min (best, (cpuSeconds() - begin) / (blocksPerRun * kernelBlockSize));
        }

        return best;
    }();

    return seconds;
}

/** The whole block processing, stereo at 48 kHz, with one kernel forced. */
void kernelThroughput (benchmark::State& state, Kernel kernel)
{
    const auto reference = referenceSecondsPerSample();
    BlockFeeder feeder (kernelChannels, kernelSampleRate, kernelBlockSize, kernel);
    const auto secondsPerSample = runBlocks (state, feeder);

    setCounters (state, secondsPerSample, kernelSampleRate);
    state.counters["speedup"] = secondsPerSample > 0.0 ? reference / secondsPerSample : 0.0;
}
} // namespace

int main (int argc, char** argv)
{
    // The processor's parameter tree wants the framework and its message manager.
    const juce::ScopedJuceInitialiser_GUI framework;

    for (const auto numChannels : { 1, 2 })
        for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
            for (const auto blockSize : { 64, 512, 4096 })
            {
                const auto name = std::string ("processBlock/") + (numChannels == 1 ? "mono/" : "stereo/")
                                  + std::to_string (static_cast<int> (sampleRate)) + "/" + std::to_string (blockSize);
                benchmark::RegisterBenchmark (name.c_str(), processBlockThroughput, numChannels, sampleRate, blockSize);
            }

    for (const auto kernel : allKernels)
        if (BandFilterBank::isSupported (kernel))
        {
            const auto name = std::string ("kernel/stereo/48000/512/") + BandFilterBank::getName (kernel);
            benchmark::RegisterBenchmark (name.c_str(), kernelThroughput, kernel);
        }

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
