// Fuzz target: the processor as a hostile host drives it. The bytes are a script of host calls:
// prepareToPlay at any sample rate (NaN, infinite, zero, negative and huge ones included) and
// any announced block size, blocks of any length and channel count holding any float bit
// patterns, parameter changes to any normalised value, and releaseResources.
//
// Invariants: no crash or undefined behaviour; after every call the published values are
// finite and within their ranges, and at the floor while the last rate was unusable; every
// block's audio comes out bit for bit as it went in.

#include "FuzzSupport.h"

#include "engine/ZarvAudioProcessor.h"
#include "support/PublishedValueLimits.h"

#include <limits>
#include <vector>

namespace
{
/** Rates a host might send, sane and not; a script may also give any eight bytes. */
double takeSampleRate (fuzz::ByteReader& in)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    static const double rates[] = { std::numeric_limits<double>::quiet_NaN(), inf, -inf, 0.0, -48000.0, 1.0e300, 5.0e-324,
                                    999.9, 1000.0, 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0,
                                    768000.0, 1536000.0, 1536000.5, 2147483648.0 };

    const auto choice = in.pick (static_cast<int> (std::size (rates)) + 1);
    return choice < static_cast<int> (std::size (rates)) ? rates[choice] : in.take<double>();
}

/** A block whose samples repeat the script's next bytes (or zeros once they run out). */
juce::AudioBuffer<float> takeBlock (fuzz::ByteReader& in, int channels, int samples)
{
    juce::AudioBuffer<float> block (channels, samples);
    const auto patternLength = std::min<std::size_t> (in.size() / sizeof (float), 64);
    std::vector<float> pattern (std::max<std::size_t> (patternLength, 1), 0.0f);

    for (std::size_t i = 0; i < patternLength; ++i)
        pattern[i] = in.take<float>();

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            block.setSample (c, i, pattern[(static_cast<std::size_t> (i) * 7 + static_cast<std::size_t> (c)) % pattern.size()]);

    return block;
}

bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * static_cast<std::size_t> (a.getNumSamples())) != 0)
            return false;

    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseFrameworkOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    fuzz::ByteReader in (data, size);
    ZarvAudioProcessor processor;
    juce::MidiBuffer midi;
    auto unusableRate = false;

    // Bounded work per input: at most this many samples go through processBlock (blocks longer
    // than the 8192-sample scratch buffer are analysed in chunks, which 9000 reaches).
    auto sampleBudget = 1 << 15;
    auto prepares = 0;

    for (int step = 0; step < 64 && ! in.empty(); ++step)
    {
        switch (in.pick (4))
        {
            case 0:
            {
                // Each one may size windows for 1.5 MHz: a few per input say all there is to say.
                if (++prepares > 4)
                    break;

                const auto rate = takeSampleRate (in);
                const auto announcedBlock = in.take<std::int32_t>();
                processor.prepareToPlay (rate, announcedBlock);
                unusableRate = ! ZarvAudioProcessor::isUsableSampleRate (rate);
                fuzz::check (processor.prepared != unusableRate, "prepared exactly for a usable rate", juce::String (rate));
                break;
            }

            case 1:
            {
                const auto channels = in.pick (9);
                const auto samples = std::min (in.pick (9000), sampleBudget);
                sampleBudget -= samples;

                auto block = takeBlock (in, channels, samples);
                const auto original = block;
                processor.processBlock (block, midi);
                fuzz::check (sameBits (block, original), "the audio passes through untouched");
                break;
            }

            case 2:
            {
                const auto& parameters = processor.getParameters();
                auto* parameter = parameters[in.pick (parameters.size())];
                parameter->setValueNotifyingHost (in.take<float>());
                break;
            }

            default:
                processor.releaseResources();
                break;
        }

        const auto problem = published_value_limits::findProblem (processor);
        fuzz::check (problem.empty(), "published values finite and within their ranges", problem);

        if (unusableRate)
            fuzz::check (published_value_limits::allAtFloor (processor), "an unusable rate publishes the floor");
    }

    return 0;
}
