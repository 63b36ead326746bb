// Soak: hours of audio through processBlock the way years of sessions in hosts would send it.
//
// Sessions follow one another, each prepared at a random sample rate between 8 kHz and
// 384 kHz, mono or stereo, with a random announced block size; within a session the blocks
// have random lengths from 1 to 8192 samples and every block comes with new parameter values.
// Now and then a burst of NaNs, infinities, +-1e30 and denormals hits the input. After every
// block the published values must be finite and within their ranges and the audio untouched;
// after every burst, once the processor has had time to recover, its published values must
// agree with those of a fresh processor that was fed the same clean audio since the burst.
//
//     build/bench/soak/soak --hours 24 [--seed N]
//
// Exits 0 when every check held, 1 on the first failure (described on stderr).

#include "engine/ZarvAudioProcessor.h"
#include "support/PublishedValueLimits.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>

namespace
{
/** The analysis must have forgotten a burst after this much clean audio: the longest window
    (0.75 s) twice over, as the running sums are rebased one window after the burst, the slow
    level follower's fall from the burst's level (0.25 s per e-fold, about 3 s from +150 dB to
    within a thousandth of a dB) and the filters' ringing, with room to spare. */
constexpr double recoverySeconds = 5.0;

/** The published values are compared over the last part of the recovery. */
constexpr double comparedSeconds = 0.5;

/** How close "agree" is, in dB. */
constexpr float agreementDb = 0.01f;

/** A low-end programme: the four bands' tones with slowly changing levels over a noise bed. */
class Programme final
{
public:
    Programme (std::mt19937_64& random, double sampleRate)
    {
        std::uniform_real_distribution<double> level (0.0, 0.4);
        std::uniform_real_distribution<double> wobbleHz (0.05, 2.0);
        constexpr double frequencies[] = { 30.0, 50.0, 70.0, 90.0, 0.0 };

        for (std::size_t k = 0; k < tones.size(); ++k)
        {
            const auto step = 2.0 * juce::MathConstants<double>::pi * frequencies[k] / sampleRate;
            tones[k] = { level (random), std::cos (step), std::sin (step) };
        }

        noiseLevel = level (random) * 0.25;
        const auto wobbleStep = 2.0 * juce::MathConstants<double>::pi * wobbleHz (random) / sampleRate;
        wobbleRotation = { std::cos (wobbleStep), std::sin (wobbleStep) };
        noiseState = random() | 1;
    }

    /** The next sample frame's value for each of two channels. */
    void next (float& left, float& right) noexcept
    {
        auto sum = 0.0;

        for (auto& tone : tones)
        {
            tone.rotate();
            sum += tone.amplitude * tone.im;
        }

        wobble.rotate (wobbleRotation);
        const auto gain = 0.6 + 0.4 * wobble.re;
        const auto noise = noiseLevel * nextNoise();
        left = static_cast<float> (gain * sum + noise);
        right = static_cast<float> (gain * sum - noise);

        // Keeps the phasors on the unit circle over hours of rotation.
        if (++sinceNormalised == 4096)
        {
            sinceNormalised = 0;

            for (auto& tone : tones)
                tone.normalise();

            wobble.normalise();
        }
    }

private:
    struct Phasor
    {
        double re = 1.0, im = 0.0;

        void rotate (const Phasor& by) noexcept
        {
            const auto r = re * by.re - im * by.im;
            im = re * by.im + im * by.re;
            re = r;
        }

        void normalise() noexcept
        {
            const auto length = std::sqrt (re * re + im * im);
            re /= length;
            im /= length;
        }
    };

    struct Tone : Phasor
    {
        Tone() = default;
        Tone (double a, double c, double s) : amplitude (a), rotation { c, s } {}

        void rotate() noexcept { Phasor::rotate (rotation); }

        double amplitude = 0.0;
        Phasor rotation;
    };

    double nextNoise() noexcept
    {
        noiseState ^= noiseState << 13;
        noiseState ^= noiseState >> 7;
        noiseState ^= noiseState << 17;
        return static_cast<double> (noiseState >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }

    std::array<Tone, 4> tones;
    Phasor wobble, wobbleRotation;
    double noiseLevel = 0.0;
    std::uint64_t noiseState = 1;
    int sinceNormalised = 0;
};

struct Totals
{
    double audioSeconds = 0.0;
    juce::int64 blocks = 0;
    juce::int64 sessions = 0;
    juce::int64 bursts = 0;
    juce::int64 comparisons = 0;
    float largestDifferenceDb = 0.0f;
};

[[noreturn]] void fail (const std::string& what, const Totals& totals)
{
    std::cerr << "soak: FAILED after " << totals.audioSeconds / 3600.0 << " h of audio (session " << totals.sessions
              << ", block " << totals.blocks << "): " << what << std::endl;
    std::exit (1);
}

void setLayout (ZarvAudioProcessor& processor, int channels)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
}

/** One host session: a prepared processor fed blocks until the session's audio is used up. */
class Session final
{
public:
    Session (std::mt19937_64& r, ZarvAudioProcessor& p, Totals& t)
        : random (r), processor (p), totals (t)
    {
        sampleRate = std::exp (std::uniform_real_distribution<double> (std::log (8000.0), std::log (384000.0)) (random));
        channels = std::uniform_int_distribution<int> (1, 2) (random);
        announcedBlock = std::uniform_int_distribution<int> (1, 8192) (random);
        programme = std::make_unique<Programme> (random, sampleRate);

        setLayout (processor, channels);
        processor.prepareToPlay (sampleRate, announcedBlock);
        ++totals.sessions;

        if (! processor.prepared)
            fail ("not prepared at " + std::to_string (sampleRate) + " Hz", totals);
    }

    /** Plays this many seconds of the programme, with a burst somewhere in it on most sessions. */
    void play (double seconds)
    {
        const auto total = static_cast<juce::int64> (seconds * sampleRate);
        const auto burstAt = std::uniform_real_distribution<double> (0.0, 1.0) (random) < 0.8
                                 ? std::uniform_int_distribution<juce::int64> (0, total) (random)
                                 : -1;

        for (juce::int64 done = 0; done < total;)
        {
            if (burstAt >= 0 && done >= burstAt && ! burstDone)
            {
                done += playBurst();
                done += recoverAndCompare();
                continue;
            }

            done += playBlock (nullptr);
        }
    }

private:
    int nextBlockSize()
    {
        // Log-uniform: as many tiny blocks as huge ones.
        const auto size = std::exp (std::uniform_real_distribution<double> (0.0, std::log (8192.0)) (random));
        return juce::jlimit (1, 8192, static_cast<int> (size));
    }

    /** Fills a block with the clean programme. */
    void fillClean (juce::AudioBuffer<float>& clean)
    {
        float left = 0.0f, right = 0.0f;

        for (int i = 0; i < clean.getNumSamples(); ++i)
        {
            programme->next (left, right);
            clean.setSample (0, i, left);

            if (channels == 2)
                clean.setSample (1, i, right);
        }
    }

    /** New values for every parameter, the same for the reference if there is one. */
    void changeParameters (ZarvAudioProcessor* reference)
    {
        std::uniform_real_distribution<float> value (0.0f, 1.0f);

        for (int i = 0; i < processor.getParameters().size(); ++i)
        {
            const auto v = value (random);
            processor.getParameters()[i]->setValueNotifyingHost (v);

            if (reference != nullptr)
                reference->getParameters()[i]->setValueNotifyingHost (v);
        }
    }

    /** Processes one block, checks the audio and the published values, and returns its length. */
    int process (juce::AudioBuffer<float>& audio)
    {
        copy.makeCopyOf (audio, true);
        processor.processBlock (audio, midi);
        ++totals.blocks;
        totals.audioSeconds += audio.getNumSamples() / sampleRate;

        for (int c = 0; c < audio.getNumChannels(); ++c)
            if (std::memcmp (audio.getReadPointer (c), copy.getReadPointer (c), sizeof (float) * static_cast<std::size_t> (audio.getNumSamples())) != 0)
                fail ("the audio was changed", totals);

        if (const auto problem = published_value_limits::findProblem (processor); ! problem.empty())
            fail (problem, totals);

        return audio.getNumSamples();
    }

    int playBlock (ZarvAudioProcessor* reference)
    {
        block.setSize (channels, nextBlockSize(), false, false, true);
        fillClean (block);
        changeParameters (reference);

        if (reference != nullptr)
        {
            referenceBlock.makeCopyOf (block, true);
            reference->processBlock (referenceBlock, midi);
        }

        return process (block);
    }

    int playBurst()
    {
        burstDone = true;
        ++totals.bursts;

        constexpr auto inf = std::numeric_limits<float>::infinity();
        const float hostile[] = { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1.0e30f, -1.0e30f,
                                  std::numeric_limits<float>::denorm_min(), -1.0e-40f, 0.5f };
        std::uniform_int_distribution<int> pick (0, static_cast<int> (std::size (hostile)) - 1);

        const auto length = static_cast<juce::int64> (std::uniform_real_distribution<double> (0.001, 0.5) (random) * sampleRate);
        juce::int64 done = 0;

        while (done < length)
        {
            block.setSize (channels, nextBlockSize(), false, false, true);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.setSample (c, i, hostile[pick (random)]);

            changeParameters (nullptr);
            done += process (block);
        }

        return static_cast<int> (done);
    }

    /** Plays clean audio to both the soaked processor and a fresh one, and compares what they
        publish once the burst must have been forgotten. */
    juce::int64 recoverAndCompare()
    {
        ZarvAudioProcessor reference;
        setLayout (reference, channels);
        reference.prepareToPlay (sampleRate, announcedBlock);

        const auto total = static_cast<juce::int64> (recoverySeconds * sampleRate);
        const auto compareFrom = static_cast<juce::int64> ((recoverySeconds - comparedSeconds) * sampleRate);
        juce::int64 done = 0;

        while (done < total)
        {
            done += playBlock (&reference);

            if (done < compareFrom)
                continue;

            ++totals.comparisons;
            const auto compare = [this] (float soaked, float fresh, const char* what)
            {
                const auto difference = std::abs (soaked - fresh);
                totals.largestDifferenceDb = std::max (totals.largestDifferenceDb, difference);

                if (! (difference <= agreementDb))
                    fail (std::string (what) + " after a burst: " + std::to_string (soaked) + " dB, a fresh processor "
                              + std::to_string (fresh) + " dB (" + std::to_string (sampleRate) + " Hz, "
                              + std::to_string (channels) + " channels)",
                          totals);
            };

            compare (processor.inputLevelDb.load(), reference.inputLevelDb.load(), "input level");

            for (std::size_t k = 0; k < 4; ++k)
                compare (processor.bandDeviationDb[k].load(), reference.bandDeviationDb[k].load(), "band deviation");
        }

        return done;
    }

    std::mt19937_64& random;
    ZarvAudioProcessor& processor;
    Totals& totals;

    double sampleRate = 48000.0;
    int channels = 2;
    int announcedBlock = 512;
    bool burstDone = false;
    std::unique_ptr<Programme> programme;
    juce::AudioBuffer<float> block, copy, referenceBlock;
    juce::MidiBuffer midi;
};

struct Options
{
    double hours = 24.0;
    std::uint64_t seed = 1;
};

bool parse (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument (argv[i]);

        if (argument == "--hours" && i + 1 < argc)
            options.hours = std::atof (argv[++i]);
        else if (argument == "--seed" && i + 1 < argc)
            options.seed = std::strtoull (argv[++i], nullptr, 10);
        else
            return false;
    }

    return options.hours > 0.0;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;

    if (! parse (argc, argv, options))
    {
        std::cerr << "usage: soak [--hours H (default 24)] [--seed N (default 1)]" << std::endl;
        return 2;
    }

    // The parameter tree starts a timer, which wants a message manager to exist.
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto started = std::chrono::steady_clock::now();
    std::mt19937_64 random (options.seed);
    Totals totals;
    ZarvAudioProcessor processor;
    auto nextReport = 1.0;

    while (totals.audioSeconds < options.hours * 3600.0)
    {
        Session session (random, processor, totals);
        session.play (std::uniform_real_distribution<double> (5.0, 60.0) (random));

        if (totals.audioSeconds >= nextReport * 3600.0)
        {
            std::cerr << "soak: " << totals.audioSeconds / 3600.0 << " h of audio, " << totals.sessions << " sessions, "
                      << totals.bursts << " bursts" << std::endl;
            nextReport = std::floor (totals.audioSeconds / 3600.0) + 1.0;
        }

        // Between sessions the host sometimes releases the processor first, sometimes not.
        if (random() % 2 == 0)
            processor.releaseResources();
    }

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::cout << "soak: " << totals.audioSeconds / 3600.0 << " h of audio (" << totals.sessions << " sessions, "
              << totals.blocks << " blocks, " << totals.bursts << " bursts, " << totals.comparisons
              << " comparisons with a fresh processor, largest difference " << totals.largestDifferenceDb << " dB) in "
              << seconds << " s: every check held" << std::endl;
    return 0;
}
