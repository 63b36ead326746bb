// Fuzz target: the analyser's reading of audio files, through the very path every file takes
// after its checks as a file (FileAnalysis::analyse on a stream of the file's bytes: the format
// chosen by extension, then by content, the integrity checks, the decoders and the processor).
//
// The first byte chooses the file's extension (WAV, AIFF, FLAC, Ogg Vorbis, MP3, or one that
// names no format); the rest is the file. Invariants: no crash, undefined behaviour or hang; a
// file is either analysed, with finite published values within their ranges, or reported as an
// error on one line.

#include "FuzzSupport.h"

#include "measurement/FileAnalysis.h"
#include "support/PublishedValueLimits.h"

namespace
{
/** Thrown from the progress callback to cut short an analysis that has read enough: a few
    seconds of audio say all a fuzz input can, and a header may announce hours. */
struct EnoughRead final
{
};

constexpr juce::int64 maxSamplesAnalysed = 1 << 16;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseFrameworkOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;

    static const char* const extensions[] = { ".wav", ".aiff", ".flac", ".ogg", ".mp3", ".dat" };
    const auto* extension = extensions[data[0] % std::size (extensions)];

    const FileAnalysis analysis ({}, false);
    AnalysisResult result;

    try
    {
        result = analysis.analyse (std::make_unique<juce::MemoryInputStream> (data + 1, size - 1, false), "input", extension,
                                   [] (juce::int64 done, juce::int64, double)
                                   {
                                       if (done > maxSamplesAnalysed)
                                           throw EnoughRead {}; });
    }
    catch (const EnoughRead&)
    {
        return 0;
    }

    if (! result.succeeded())
    {
        fuzz::check (! result.error.containsAnyOf ("\r\n"), "an error is one line", result.error);
        return 0;
    }

    fuzz::check (result.sampleRate >= FileAnalysis::minSampleRate && result.sampleRate <= FileAnalysis::maxSampleRate
                     && result.channels > 0 && result.channels <= FileAnalysis::maxChannels && result.samples > 0,
                 "an analysed file has a rate and channels within the analyser's limits, and samples");

    const auto problem = published_value_limits::findProblem (result.finalValues.inputLevelDb, result.finalValues.bandDeviationDb);
    fuzz::check (problem.empty(), "an analysed file gives finite values within their ranges", problem);
    return 0;
}
