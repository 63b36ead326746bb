#include "AnalyserTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace AnalyserTestSupport
{
ScratchFolder::ScratchFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("grundvik-analyser-test", "", false))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

std::vector<float> sine (double frequencyHz, float amplitude, double seconds, double sampleRate)
{
    std::vector<float> samples ((size_t) std::llround (seconds * sampleRate));

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequencyHz * (double) i / sampleRate);

    return samples;
}

std::vector<float> mix (const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> sum (std::max (a.size(), b.size()), 0.0f);

    for (size_t i = 0; i < sum.size(); ++i)
        sum[i] = (i < a.size() ? a[i] : 0.0f) + (i < b.size() ? b[i] : 0.0f);

    return sum;
}

juce::File writeWav (const juce::File& file, const Channels& channels, double sampleRate, int bitsPerSample)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels.size(), bitsPerSample, {}, 0));

    if (writer == nullptr)
        return {};

    stream.release();
    std::vector<const float*> pointers;

    for (const auto& c : channels)
        pointers.push_back (c.data());

    writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels.front().size());
    return file;
}

juce::File writeTruncatedWav (const juce::File& file, const std::vector<float>& samples, double sampleRate)
{
    writeWav (file, { samples }, sampleRate, 16);

    // Keep the header (which still announces every sample) and half of the data.
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    data.setSize (data.getSize() / 2);
    file.replaceWithData (data.getData(), data.getSize());
    return file;
}

juce::StringArray RunResult::errorLines() const
{
    juce::StringArray lines;
    lines.addLines (juce::String::fromUTF8 (err.c_str()));
    lines.removeEmptyStrings();
    return lines;
}

RunResult runAnalyser (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    const ScratchFolder captures;
    const auto outFile = captures.file ("stdout").getFullPathName().toStdString();
    const auto errFile = captures.file ("stderr").getFullPathName().toStdString();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<std::string> argStrings { GRUNDVIK_ANALYSE_PATH };

    for (const auto& a : arguments)
        argStrings.push_back (a.toStdString());

    std::vector<char*> argv;

    for (auto& a : argStrings)
        argv.push_back (a.data());

    argv.push_back (nullptr);

    // The child starts in the requested folder through a shell-free chdir: posix_spawn has
    // none, so the working directory is switched around the spawn instead.
    const auto previous = juce::File::getCurrentWorkingDirectory();

    if (workingDirectory != juce::File())
        workingDirectory.setAsCurrentWorkingDirectory();

    pid_t pid = 0;
    const auto spawned = posix_spawn (&pid, GRUNDVIK_ANALYSE_PATH, &actions, nullptr, argv.data(), environ);

    if (workingDirectory != juce::File())
        previous.setAsCurrentWorkingDirectory();

    posix_spawn_file_actions_destroy (&actions);
    RunResult result;

    if (spawned != 0)
        return result;

    int status = 0;
    waitpid (pid, &status, 0);
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    result.out = captures.file ("stdout").loadFileAsString().toStdString();
    result.err = captures.file ("stderr").loadFileAsString().toStdString();
    return result;
}
} // namespace AnalyserTestSupport
