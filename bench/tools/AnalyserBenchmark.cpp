// How fast and how lean grundvik-analyse is on a catalogue, each figure set against what it
// must reach, measured in the same run:
//
//   ninja -C build analyser_bench && build/bench/tools/analyser_bench
//
// longWavAgainstEngine      a 30-minute stereo WAV analysed as a catalogue run does (--jsonl,
//                           statistics), against the processor's own processBlock on the same
//                           audio: analyser_share_pct is the analyser's rate as a share of the
//                           engine's (goal: above 85 %).
// loudnessOnOneCore         a stereo 48 kHz file with --loudness on one worker (goal: above
//                           400x real time), beside the same file without it.
// truePeak/<way>            the true-peak interpolation alone: libebur128's and our kernels.
// batchOfEight              eight 3-minute files with --jsonl, --jobs 2 against --jobs 1
//                           (goal: speedup of at least 1.8).
// threeHourPeakMemory       the peak resident memory of grundvik-analyse on a 3-hour stereo
//                           44.1 kHz WAV: plain, with statistics (--jsonl) and with --loudness.
// shortFileToll             what one file costs beyond its audio: a FileAnalysis of a 50 ms
//                           stereo 48 kHz WAV with its block series kept, as a catalogue run
//                           analyses each file (opening, setting up the measurement, reading).
//
// The one-worker figures are seconds of audio per second of the process's CPU time, which is
// what one core gives on a machine with nothing else to do and stays meaningful on a busy one;
// the --jobs comparison is in wall-clock time, since that is what a second core shortens. The
// audio files are written once to /tmp and reused.

#include "command/AnalyserApp.h"
#include "measurement/FileAnalysis.h"
#include "measurement/TruePeakMeter.h"
#include "engine/ZarvAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <ctime>
#include <sstream>
#include <streambuf>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
/** A looping stretch of low tones, kick and noise, like a mix's low end. */
juce::AudioBuffer<float> makeMix (double sampleRate, double seconds)
{
    const auto frames = (int) (seconds * sampleRate);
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

    return audio;
}

/** A 16-bit stereo WAV of the given length in /tmp, built from a looped minute of mix. */
juce::File benchmarkFile (const juce::String& name, double sampleRate, double seconds)
{
    const juce::File file ("/tmp/grundvik-analyser-bench-" + name + ".wav");
    const auto frames = (juce::int64) (seconds * sampleRate);

    if (file.getSize() == 44 + frames * 4)
        return file;

    file.deleteFile();
    const auto loop = makeMix (sampleRate, 60.0);
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));
    stream.release();

    for (juce::int64 done = 0; done < frames;)
    {
        const auto n = (int) juce::jmin ((juce::int64) loop.getNumSamples(), frames - done);
        writer->writeFromAudioSampleBuffer (loop, 0, n);
        done += n;
    }

    return file;
}

/** Standard output for the runs: the text is made and then dropped. */
struct DiscardingBuffer final : std::streambuf
{
    int_type overflow (int_type c) override { return c; }
    std::streamsize xsputn (const char*, std::streamsize n) override { return n; }
};

/** CPU time of this process, all threads, in seconds. */
double cpuSeconds() noexcept
{
    return (double) std::clock() / CLOCKS_PER_SEC;
}

/** How long something took, on the wall clock and in CPU time. */
struct Took
{
    double wall = 0.0, cpu = 0.0;

    Took& operator+= (const Took& other)
    {
        wall += other.wall;
        cpu += other.cpu;
        return *this;
    }
};

template <typename Work>
Took timed (Work&& work)
{
    const auto wall = juce::Time::getMillisecondCounterHiRes();
    const auto cpu = cpuSeconds();
    work();
    return { (juce::Time::getMillisecondCounterHiRes() - wall) / 1000.0, cpuSeconds() - cpu };
}

/** Runs the command as a user would, with its output made and dropped. */
Took runCommand (const juce::StringArray& arguments)
{
    return timed ([&arguments]
                  {
                      DiscardingBuffer discard;
                      std::ostream out (&discard), err (&discard);
                      std::istringstream in;
                      benchmark::DoNotOptimize (AnalyserApp::run (arguments, in, out, err, false)); });
}

void feedEngine (const juce::AudioBuffer<float>& loop, double sampleRate, double seconds)
{
    ZarvAudioProcessor processor;
    processor.prepareToPlay (sampleRate, 512);
    juce::AudioBuffer<float> signal (loop);
    juce::MidiBuffer midi;
    const auto total = (juce::int64) (seconds * sampleRate);

    for (juce::int64 done = 0; done < total;)
    {
        const auto offset = (int) (done % signal.getNumSamples());
        const auto n = (int) juce::jmin ((juce::int64) 512, total - done, (juce::int64) (signal.getNumSamples() - offset));
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, offset, n);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (processor.bandDeviationDb[0].load (std::memory_order_relaxed));
        done += n;
    }
}

/** The processor alone on the same audio, in the analyser's blocks. */
Took runEngine (const juce::AudioBuffer<float>& loop, double sampleRate, double seconds)
{
    return timed ([&]
                  { feedEngine (loop, sampleRate, seconds); });
}

void longWavAgainstEngine (benchmark::State& state)
{
    constexpr double rate = 44100.0, seconds = 1800.0;
    const auto file = benchmarkFile ("30min", rate, seconds);
    const auto loop = makeMix (rate, 60.0);
    Took engine, analyser;

    for (auto _ : state)
    {
        // Taken turn about, so the machine's load falls on both alike.
        engine += runEngine (loop, rate, seconds);
        analyser += runCommand ({ "--jsonl", "--quiet", "--jobs", "1", file.getFullPathName() });
    }

    const auto audio = seconds * (double) state.iterations();
    state.counters["engine_x_realtime"] = audio / engine.cpu;
    state.counters["analyser_x_realtime"] = audio / analyser.cpu;
    state.counters["analyser_share_pct"] = 100.0 * engine.cpu / analyser.cpu;
}

void loudnessOnOneCore (benchmark::State& state)
{
    constexpr double rate = 48000.0, seconds = 600.0;
    const auto file = benchmarkFile ("10min-48k", rate, seconds);
    Took plain, loudness;

    for (auto _ : state)
    {
        plain += runCommand ({ "--quiet", "--jobs", "1", file.getFullPathName() });
        loudness += runCommand ({ "--loudness", "--quiet", "--jobs", "1", file.getFullPathName() });
    }

    const auto audio = seconds * (double) state.iterations();
    state.counters["plain_x_realtime"] = audio / plain.cpu;
    state.counters["loudness_x_realtime"] = audio / loudness.cpu;
    state.counters["loudness_cost_pct"] = 100.0 * (loudness.cpu - plain.cpu) / plain.cpu;
}

/** The true peak of ten seconds of stereo 48 kHz audio: libebur128 (way -1) or a kernel. */
void truePeak (benchmark::State& state)
{
    constexpr double rate = 48000.0, seconds = 10.0;
    const auto audio = makeMix (rate, seconds);
    const float* channels[] { audio.getReadPointer (0), audio.getReadPointer (1) };
    std::vector<float> interleaved;

    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            interleaved.push_back (audio.getSample (c, i));

    const auto way = state.range (0);

    if (way >= 0 && ! TruePeakMeter::isSupported ((TruePeakMeter::Kernel) way))
    {
        state.SkipWithError ("kernel not supported here");
        return;
    }

    state.SetLabel (way < 0 ? "libebur128" : TruePeakMeter::getName ((TruePeakMeter::Kernel) way));

    for (auto _ : state)
    {
        if (way < 0)
        {
            auto* library = ebur128_init (2, (unsigned long) rate, EBUR128_MODE_TRUE_PEAK);
            ebur128_add_frames_float (library, interleaved.data(), (size_t) audio.getNumSamples());
            double peak = 0.0;
            ebur128_true_peak (library, 0, &peak);
            benchmark::DoNotOptimize (peak);
            ebur128_destroy (&library);
        }
        else
        {
            TruePeakMeter meter (rate, 2);
            meter.setKernel ((TruePeakMeter::Kernel) way);
            meter.process (channels, audio.getNumSamples());
            benchmark::DoNotOptimize (meter.getPeak());
        }
    }

    state.counters["x_realtime"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void batchOfEight (benchmark::State& state)
{
    constexpr double seconds = 180.0;
    const auto file = benchmarkFile ("3min", 44100.0, seconds);
    juce::StringArray files;

    for (int i = 0; i < 8; ++i)
        files.add (file.getFullPathName());

    Took one, two;

    for (auto _ : state)
    {
        for (auto jobs : { "1", "2" })
        {
            juce::StringArray arguments { "--jsonl", "--quiet", "--jobs", jobs };
            arguments.addArray (files);
            (juce::String (jobs) == "1" ? one : two) += runCommand (arguments);
        }
    }

    const auto audio = 8.0 * seconds * (double) state.iterations();
    state.counters["jobs1_x_realtime"] = audio / one.wall;
    state.counters["jobs2_x_realtime"] = audio / two.wall;
    state.counters["speedup"] = one.wall / two.wall;
}

/** The peak resident memory of the program on a file, in MB, as GNU time reports it. The
    program is not started from here directly: Linux carries a process's peak over into the
    program it executes, and a child started from this large process would report this
    process's peak; time's own small process is the one that starts it. */
double peakMegabytes (const juce::StringArray& arguments)
{
    const auto report = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("grundvik-peak", ".txt");
    std::vector<std::string> strings { "/usr/bin/time", "-f", "%M", "-o", report.getFullPathName().toStdString(), GRUNDVIK_ANALYSE_PATH };

    for (const auto& a : arguments)
        strings.push_back (a.toStdString());

    std::vector<char*> argv;

    for (auto& s : strings)
        argv.push_back (s.data());

    argv.push_back (nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);

    if (spawned != 0)
        return 0.0;

    int status = 0;
    waitpid (pid, &status, 0);
    // The figure is the last line; a failing run adds a line about its status before it.
    const auto kilobytes = juce::StringArray::fromLines (report.loadFileAsString().trim()).strings.getLast().getDoubleValue();
    report.deleteFile();
    return kilobytes / 1024.0;
}

void threeHourPeakMemory (benchmark::State& state)
{
    if (! juce::File ("/usr/bin/time").existsAsFile())
    {
        state.SkipWithError ("needs GNU time (Debian's time package)");
        return;
    }

    const auto file = benchmarkFile ("3h", 44100.0, 3.0 * 3600.0).getFullPathName();

    for (auto _ : state)
    {
        state.counters["plain_mb"] = peakMegabytes ({ "--quiet", file });
        state.counters["statistics_mb"] = peakMegabytes ({ "--jsonl", "--quiet", file });
        state.counters["loudness_mb"] = peakMegabytes ({ "--jsonl", "--loudness", "--quiet", file });
    }
}

void shortFileToll (benchmark::State& state)
{
    const auto file = benchmarkFile ("50ms-48k", 48000.0, 0.05);
    const FileAnalysis analysis ({}, true);

    for (auto _ : state)
        benchmark::DoNotOptimize (analysis.analyse (file).finalValues.inputLevelDb);
}
} // namespace

BENCHMARK (longWavAgainstEngine)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (3);
BENCHMARK (loudnessOnOneCore)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (3);
BENCHMARK (truePeak)->Arg (-1)->Arg ((int) TruePeakMeter::Kernel::portable)->Arg ((int) TruePeakMeter::Kernel::avx2)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (batchOfEight)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (2);
BENCHMARK (threeHourPeakMemory)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1);
BENCHMARK (shortFileToll)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    // Each processor's parameter tree starts a timer, which wants a message manager.
    const juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
