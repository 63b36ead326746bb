#include "AnalyserTestSupport.h"
#include "measurement/FileAnalysis.h"
#include "reports/JsonText.h"

#include <ebur128.h>
#include <gtest/gtest.h>

using namespace AnalyserTestSupport;

namespace
{
constexpr double rate = 48000.0;

/** ITU-R BS.1770-4 written out plainly: the K-weighting filter with the coefficients the
    recommendation gives for 48 kHz, mean squares over 400 ms blocks every 100 ms, channels
    weighted 1.0, the absolute gate at -70 LUFS and the relative gate 10 LU below. */
struct Bs1770
{
    struct Biquad
    {
        double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;

        double process (double x)
        {
            const auto y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    static std::vector<double> kWeighted (const std::vector<float>& x)
    {
        Biquad shelf { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
        Biquad highPass { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };
        std::vector<double> y (x.size());

        for (size_t i = 0; i < x.size(); ++i)
            y[i] = highPass.process (shelf.process (x[i]));

        return y;
    }

    /** The loudness of every block of the given length, stepping 100 ms. */
    static std::vector<double> blockLoudness (const Channels& channels, double blockSeconds)
    {
        // Running sums of the squares, so each block's mean square is one subtraction.
        std::vector<std::vector<double>> sums;

        for (const auto& c : channels)
        {
            const auto y = kWeighted (c);
            std::vector<double> running (y.size() + 1, 0.0);

            for (size_t i = 0; i < y.size(); ++i)
                running[i + 1] = running[i] + y[i] * y[i];

            sums.push_back (std::move (running));
        }

        const auto length = (size_t) (blockSeconds * rate);
        const auto step = (size_t) (0.1 * rate);
        std::vector<double> loudness;

        for (size_t start = 0; start + length < sums[0].size(); start += step)
        {
            double sum = 0.0;

            for (const auto& running : sums)
                sum += (running[start + length] - running[start]) / (double) length;

            loudness.push_back (-0.691 + 10.0 * std::log10 (sum));
        }

        return loudness;
    }

    /** The mean of blocks above a threshold, as a loudness. */
    static double gatedMean (const std::vector<double>& blocks, double threshold)
    {
        double energy = 0.0;
        int count = 0;

        for (const auto l : blocks)
            if (l > threshold)
            {
                energy += std::pow (10.0, (l + 0.691) / 10.0);
                ++count;
            }

        return -0.691 + 10.0 * std::log10 (energy / count);
    }

    static double integrated (const Channels& channels)
    {
        const auto blocks = blockLoudness (channels, 0.4);
        return gatedMean (blocks, std::max (-70.0, gatedMean (blocks, -70.0) - 10.0));
    }

    /** EBU Tech 3342: 3 s blocks, gated at -70 LUFS and 20 LU below their mean, then the
        spread from the 10th to the 95th percentile. */
    static double range (const Channels& channels)
    {
        const auto blocks = blockLoudness (channels, 3.0);
        const auto threshold = std::max (-70.0, gatedMean (blocks, -70.0) - 20.0);
        std::vector<double> kept;

        for (const auto l : blocks)
            if (l > threshold)
                kept.push_back (l);

        std::sort (kept.begin(), kept.end());
        const auto at = [&kept] (double q)
        { return kept[(size_t) std::lround (q * (double) (kept.size() - 1))]; };
        return at (0.95) - at (0.1);
    }
};

std::vector<float> noise (double seconds, float amplitude, int seed)
{
    juce::Random random (seed);
    std::vector<float> samples ((size_t) (seconds * rate));

    for (auto& s : samples)
        s = amplitude * (2.0f * random.nextFloat() - 1.0f);

    return samples;
}

std::vector<float> join (std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> joined;

    for (const auto& p : parts)
        joined.insert (joined.end(), p.begin(), p.end());

    return joined;
}

/** The true peak libebur128 measures, in dB: the reference for ours. */
double libraryTruePeakDb (const Channels& channels, double sampleRate)
{
    auto* state = ebur128_init ((unsigned int) channels.size(), (unsigned long) sampleRate, EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved;

    for (size_t i = 0; i < channels[0].size(); ++i)
        for (const auto& c : channels)
            interleaved.push_back (c[i]);

    ebur128_add_frames_float (state, interleaved.data(), channels[0].size());
    double peak = 0.0;

    for (unsigned int c = 0; c < channels.size(); ++c)
    {
        double value = 0.0;
        ebur128_true_peak (state, c, &value);
        peak = std::max (peak, value);
    }

    ebur128_destroy (&state);
    return 20.0 * std::log10 (peak);
}
} // namespace

TEST (Loudness, AgreesWithAStraightforwardBs1770Computation)
{
    const ScratchFolder scratch;

    // Stretches below the absolute gate and below the relative gate, different channels; a
    // steady 12 dB step for the loudness range; and the textbook case of a 1 kHz tone on one
    // channel, 20 dB under full scale: -23.0 LUFS.
    const struct
    {
        const char* name;
        Channels channels;
    } cases[] {
        { "steps", { join ({ noise (12.0, 0.3f, 1), noise (4.0, 0.0001f, 2), noise (14.0, 0.05f, 3), noise (5.0, 0.02f, 4) }), join ({ sine (300.0, 0.2f, 12.0, rate), noise (4.0, 0.0001f, 5), sine (2000.0, 0.04f, 14.0, rate), noise (5.0, 0.01f, 6) }) } },
        { "tone", { sine (1000.0, 0.1f, 5.0, rate) } },
        { "step", { join ({ sine (1000.0, 0.3f, 20.0, rate), sine (1000.0, 0.075f, 20.0, rate) }), join ({ sine (500.0, 0.3f, 20.0, rate), sine (500.0, 0.075f, 20.0, rate) }) } },
        { "bass", { mix (sine (45.0, 0.5f, 8.0, rate), noise (8.0, 0.05f, 7)), sine (60.0, 0.4f, 8.0, rate) } },
    };

    const FileAnalysis analysis ({}, false, LoudnessMeter::Scope::everything);

    for (const auto& c : cases)
    {
        const auto result = analysis.analyse (writeWav (scratch.file (juce::String (c.name) + ".wav"), c.channels, rate));
        ASSERT_TRUE (result.succeeded()) << result.error;
        ASSERT_TRUE (result.loudness.has_value());
        const auto& l = *result.loudness;

        EXPECT_NEAR (l.integratedLufs, Bs1770::integrated (c.channels), 0.01) << c.name;

        float peak = 0.0f;

        for (const auto& channel : c.channels)
            for (const auto s : channel)
                peak = std::max (peak, std::abs (s));

        EXPECT_NEAR (l.samplePeakDbfs, 20.0 * std::log10 (peak), 1.0e-4) << c.name;
        EXPECT_GE (l.truePeakDbtp, l.samplePeakDbfs - 1.0e-4) << c.name;
    }

    const auto step = analysis.analyse (scratch.file ("step.wav"));
    EXPECT_NEAR (step.loudness->rangeLu, Bs1770::range (cases[2].channels), 0.05);
    EXPECT_NEAR (step.loudness->rangeLu, 12.0, 0.1);
    EXPECT_NEAR (analysis.analyse (scratch.file ("tone.wav")).loudness->integratedLufs, -23.01, 0.02);
}

TEST (Loudness, TruePeakAgreesWithLibebur128OnEveryKernel)
{
    const auto phased = [] (double frequency, double phase, double sampleRate)
    {
        std::vector<float> s ((size_t) sampleRate / 2);

        for (size_t i = 0; i < s.size(); ++i)
            s[i] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / sampleRate + phase);

        return s;
    };

    // A quarter of the rate at 45 degrees puts every sample 3 dB under the peak between them;
    // high tones and noise where the interpolation matters most; rates for 4x and 2x.
    const struct
    {
        const char* name;
        double sampleRate;
        Channels channels;
    } cases[] {
        { "quarter-rate", 48000.0, { phased (12000.0, juce::MathConstants<double>::pi / 4.0, 48000.0) } },
        { "high-tones", 48000.0, { phased (15000.0, 0.3, 48000.0), phased (19000.0, 1.1, 48000.0) } },
        { "cd-rate", 44100.0, { phased (11025.0, 0.7, 44100.0), phased (997.0, 0.1, 44100.0) } },
        { "noise", 48000.0, { noise (0.5, 0.9f, 11), noise (0.5, 0.7f, 12) } },
        { "double-rate", 96000.0, { phased (30000.0, 0.4, 96000.0) } },
    };

    for (const auto kernel : { TruePeakMeter::Kernel::portable, TruePeakMeter::Kernel::avx2 })
    {
        if (! TruePeakMeter::isSupported (kernel))
            continue;

        for (const auto& c : cases)
        {
            TruePeakMeter meter (c.sampleRate, (int) c.channels.size());
            ASSERT_TRUE (meter.setKernel (kernel));
            std::vector<const float*> pointers;

            for (const auto& channel : c.channels)
                pointers.push_back (channel.data());

            // In uneven pieces, across the meter's own chunks.
            for (int done = 0, size = 1; done < (int) c.channels[0].size(); size = size * 3 + 7)
            {
                const auto n = std::min (size, (int) c.channels[0].size() - done);
                std::vector<const float*> piece;

                for (const auto* p : pointers)
                    piece.push_back (p + done);

                meter.process (piece.data(), n);
                done += n;
            }

            EXPECT_NEAR (20.0 * std::log10 (meter.getPeak()), libraryTruePeakDb (c.channels, c.sampleRate), 0.05)
                << c.name << " with " << TruePeakMeter::getName (kernel);
        }
    }

    std::vector<float> quarter ((size_t) 4800);

    for (size_t i = 0; i < quarter.size(); ++i)
        quarter[i] = 0.5f * (float) std::sin (juce::MathConstants<double>::halfPi * (double) i + juce::MathConstants<double>::pi / 4.0);

    TruePeakMeter meter (48000.0, 1);
    const float* channels[] { quarter.data() };
    meter.process (channels, (int) quarter.size());
    // The peak between the samples, 3 dB over them, read within the interpolator's passband
    // ripple at a quarter of the rate (libebur128's reads the same, as above).
    EXPECT_NEAR (20.0 * std::log10 (meter.getPeak() / 0.5f), 0.0, 0.15);
}

TEST (Loudness, ReportedOnlyWhenAskedAndSilenceHasNone)
{
    const ScratchFolder scratch;
    const auto tone = writeWav (scratch.file ("tone.wav"), { sine (1000.0, 0.1f, 2.0, rate) }, rate);
    const auto silence = writeWav (scratch.file ("silence.wav"), { std::vector<float> ((size_t) rate, 0.0f) }, rate);

    const auto plain = runAnalyser ({ tone.getFullPathName() });
    EXPECT_EQ (plain.out.find ("Sonoridad"), std::string::npos);

    const auto text = runAnalyser ({ "--loudness", tone.getFullPathName() });
    EXPECT_NE (text.out.find ("Sonoridad: -23.0 LUFS integrada, rango 0.0 LU, pico de muestra -20.0 dBFS, pico real -20.0 dBTP\n"), std::string::npos) << text.out;

    juce::String error;
    const auto json = JsonText::parse (runAnalyser ({ "--json", "--loudness", silence.getFullPathName() }).out, error);
    ASSERT_TRUE (json.has_value()) << error;
    const auto& loudness = (*json)["loudness"];
    EXPECT_TRUE (loudness["integratedLufs"].is_null());
    EXPECT_TRUE (loudness["truePeakDbtp"].is_null());
    EXPECT_EQ (loudness["rangeLu"], 0);
}
