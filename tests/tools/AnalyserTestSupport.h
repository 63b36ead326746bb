#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <string>
#include <vector>

/** Fixtures for the analyser's tests: a scratch folder, synthetic audio files and a way to run
    the built grundvik-analyse as a child process. */
namespace AnalyserTestSupport
{
/** A fresh folder under the system's temporary folder, deleted with its contents. */
class ScratchFolder final
{
public:
    ScratchFolder();
    ~ScratchFolder();

    const juce::File& get() const noexcept { return folder; }
    juce::File file (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

private:
    juce::File folder;
};

/** Audio as one vector of samples per channel. */
using Channels = std::vector<std::vector<float>>;

/** A sine of the given frequency and peak amplitude. */
std::vector<float> sine (double frequencyHz, float amplitude, double seconds, double sampleRate);

/** Sample-wise sum of two signals of the same length. */
std::vector<float> mix (const std::vector<float>& a, const std::vector<float>& b);

/** Writes an audio file in the given format with the framework's writer. */
juce::File writeAudio (juce::AudioFormat& format, const juce::File& file, const Channels& channels, double sampleRate, int bitsPerSample);

/** Cuts a file down to a share (0 to 1) of its bytes. */
juce::File cutShort (const juce::File& file, double keptShare);

/** Writes a WAV file (32-bit float unless told otherwise) with the framework's writer. */
juce::File writeWav (const juce::File& file, const Channels& channels, double sampleRate, int bitsPerSample = 32);

/** Writes a 16-bit WAV and cuts it so the data chunk claims more than the file holds. */
juce::File writeTruncatedWav (const juce::File& file, const std::vector<float>& samples, double sampleRate);

/** What a run of the command produced. */
struct RunResult
{
    int exitCode = -1;
    std::string out, err;

    /** The lines of stderr, without empty ones. */
    juce::StringArray errorLines() const;
};

/** Runs grundvik-analyse with these arguments, with stdout and stderr captured apart and the
    given text on its standard input. */
RunResult runAnalyser (const juce::StringArray& arguments, const juce::File& workingDirectory = {}, const std::string& standardInput = {});

/** Runs a shell command line the same way, with the built grundvik-analyse first on PATH. */
RunResult runShell (const std::string& commandLine, const juce::File& workingDirectory = {});

/** The path of the built grundvik-analyse. */
juce::String analyserPath();
} // namespace AnalyserTestSupport
