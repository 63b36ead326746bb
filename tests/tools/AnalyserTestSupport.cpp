/*
 * Builds synthetic audio in memory, writes it to files whole or cut short, and runs programs as
 * child processes whose output the tests can inspect. The writers hand back the file they wrote,
 * so calls can be chained, as writeTruncatedWav does with writeWav and cutShort. runAnalyser and
 * runShell only prepare arguments and environment; runProgram does the spawning, waiting and
 * capturing, with a ScratchFolder of its own for the three standard streams.
 */
#include "AnalyserTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace AnalyserTestSupport
{
// The process id is part of the name: ctest may run several test processes at once, and two
// of them looking for the same free name at the same moment would share (and delete) one folder.
ScratchFolder::ScratchFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("grundvik-analyser-test-" + juce::String ((int) getpid()), "", false))
{
    // getNonexistentChildFile only picks a free name; the folder exists from here on.
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

std::vector<float> sine (double frequencyHz, float amplitude, double seconds, double sampleRate)
{
    // Rounded rather than truncated, so a product a hair below a whole number loses no sample: 2 s
    // at 44100 Hz give 88200.
    std::vector<float> samples ((size_t) std::llround (seconds * sampleRate));

    // The phase comes from the index in double precision instead of being summed up, so no error
    // builds up over a long signal.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequencyHz * (double) i / sampleRate);

    return samples;
}

// The shorter signal counts as silence past its end: lengths 3 and 5 give 5 samples, the last two
// from the longer one alone.
std::vector<float> mix (const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> sum (std::max (a.size(), b.size()), 0.0f);

    for (size_t i = 0; i < sum.size(); ++i)
        sum[i] = (i < a.size() ? a[i] : 0.0f) + (i < b.size() ? b[i] : 0.0f);

    return sum;
}

// Returns an empty File when the format makes no writer for these settings. There must be at least
// one channel, and none may be shorter than the first, whose length is used for all.
juce::File writeAudio (juce::AudioFormat& format, const juce::File& file, const Channels& channels, double sampleRate, int bitsPerSample)
{
    file.getParentDirectory().createDirectory();
    // An output stream on an existing file starts at its end, so an older file has to go first.
    file.deleteFile();

    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, (unsigned int) channels.size(), bitsPerSample, {}, 0));

    if (writer == nullptr)
        return {};

    // The writer owns the stream from here on. Until then the unique_ptr frees it if no writer was
    // made.
    stream.release();
    std::vector<const float*> pointers;

    for (const auto& c : channels)
        pointers.push_back (c.data());

    // The writer is destroyed on return, which finishes the file before the caller opens it.
    writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels.front().size());
    return file;
}

juce::File writeWav (const juce::File& file, const Channels& channels, double sampleRate, int bitsPerSample)
{
    juce::WavAudioFormat wav;
    return writeAudio (wav, file, channels, sampleRate, bitsPerSample);
}

juce::File cutShort (const juce::File& file, double keptShare)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    // The share is of the whole file, header included, and fractions of a byte are dropped: 1001
    // bytes at 0.5 keep the first 500.
    data.setSize ((size_t) ((double) data.getSize() * keptShare));
    file.replaceWithData (data.getData(), data.getSize());
    return file;
}

juce::File writeTruncatedWav (const juce::File& file, const std::vector<float>& samples, double sampleRate)
{
    writeWav (file, { samples }, sampleRate, 16);

    // Keep the header (which still announces every sample) and half of the data.
    return cutShort (file, 0.5);
}

juce::StringArray RunResult::errorLines() const
{
    juce::StringArray lines;
    lines.addLines (juce::String::fromUTF8 (err.c_str()));
    lines.removeEmptyStrings();
    return lines;
}

namespace
{
    // Files rather than pipes carry the streams, so the child can write any amount without the
    // parent reading along. The environment must be an array of pointers that ends in null.
    RunResult runProgram (const std::vector<std::string>& argStrings, const juce::File& workingDirectory, const std::string& standardInput, char** environment)
    {
        // Apart from the working directory, so tests that count the files there do not see the
        // captures. It is deleted on return, after the output has been read.
        const ScratchFolder captures;
        // An empty replacement would delete the file rather than leave it empty.
        captures.file ("stdin").create();
        captures.file ("stdin").appendData (standardInput.data(), standardInput.size());
        // Full paths, because the child opens them after the working directory may have changed.
        const auto inFile = captures.file ("stdin").getFullPathName().toStdString();
        const auto outFile = captures.file ("stdout").getFullPathName().toStdString();
        const auto errFile = captures.file ("stderr").getFullPathName().toStdString();

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, inFile.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        // argv needs writable characters, hence the copy, which has to outlive the spawn.
        std::vector<std::string> args (argStrings);
        std::vector<char*> argv;

        for (auto& a : args)
            argv.push_back (a.data());

        argv.push_back (nullptr);

        // The child starts in the requested folder through a shell-free chdir: posix_spawn has
        // none, so the working directory is switched around the spawn instead.
        const auto previous = juce::File::getCurrentWorkingDirectory();

        // The current folder belongs to the whole process, so no other thread may depend on it
        // until it is restored.
        if (workingDirectory != juce::File())
            workingDirectory.setAsCurrentWorkingDirectory();

        pid_t pid = 0;
        const auto spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environment);

        if (workingDirectory != juce::File())
            previous.setAsCurrentWorkingDirectory();

        posix_spawn_file_actions_destroy (&actions);
        RunResult result;

        // The exit code stays -1 here, which no finished child can give.
        if (spawned != 0)
            return result;

        int status = 0;
        // Waiting first ensures that the child has written all its output before it is read.
        waitpid (pid, &status, 0);
        // The shell's convention for a child ended by a signal: signal 6 gives 134.
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        result.out = captures.file ("stdout").loadFileAsString().toStdString();
        result.err = captures.file ("stderr").loadFileAsString().toStdString();
        return result;
    }
} // namespace

juce::String analyserPath()
{
    return GRUNDVIK_ANALYSE_PATH;
}

RunResult runAnalyser (const juce::StringArray& arguments, const juce::File& workingDirectory, const std::string& standardInput)
{
    std::vector<std::string> argStrings { GRUNDVIK_ANALYSE_PATH };

    for (const auto& a : arguments)
        argStrings.push_back (a.toStdString());

    return runProgram (argStrings, workingDirectory, standardInput, environ);
}

RunResult runShell (const std::string& commandLine, const juce::File& workingDirectory)
{
    // The same environment with the analyser's folder first on PATH.
    const auto folder = juce::File (GRUNDVIK_ANALYSE_PATH).getParentDirectory().getFullPathName().toStdString();
    std::vector<std::string> environment;

    // The old PATH is left out, since with two entries it would be unclear which one counts.
    for (auto** e = environ; *e != nullptr; ++e)
        if (std::strncmp (*e, "PATH=", 5) != 0)
            environment.emplace_back (*e);

    const auto* path = std::getenv ("PATH");
    environment.push_back ("PATH=" + folder + ":" + (path != nullptr ? path : "/usr/bin:/bin"));

    std::vector<char*> envp;

    // Pointers are taken only once every string is in place, as a growing vector moves its
    // strings.
    for (auto& e : environment)
        envp.push_back (e.data());

    envp.push_back (nullptr);
    return runProgram ({ "/bin/sh", "-c", commandLine }, workingDirectory, {}, envp.data());
}

} // namespace AnalyserTestSupport
