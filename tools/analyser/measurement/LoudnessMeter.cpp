#include "measurement/LoudnessMeter.h"

#include <ebur128.h>

#include <cmath>

/** The library's state, which its header declares as an unnamed type. */
struct LoudnessMeter::LibraryState
{
    explicit LibraryState (ebur128_state* h) noexcept
        : handle (h)
    {
    }
    ~LibraryState() { ebur128_destroy (&handle); }

    ebur128_state* handle = nullptr;
};

namespace
{
int channelRole (juce::AudioChannelSet::ChannelType type) noexcept
{
    using T = juce::AudioChannelSet::ChannelType;

    switch (type)
    {
        case T::left:
        case T::right:
        case T::centre:
            return type == T::left ? EBUR128_LEFT : (type == T::right ? EBUR128_RIGHT : EBUR128_CENTER);
        case T::leftSurround:
        case T::leftSurroundSide:
        case T::leftSurroundRear:
            return EBUR128_LEFT_SURROUND;
        case T::rightSurround:
        case T::rightSurroundSide:
        case T::rightSurroundRear:
            return EBUR128_RIGHT_SURROUND;
        case T::LFE:
        case T::LFE2:
            return EBUR128_UNUSED;
        default:
            // Any other speaker counts with weight 1.0, as BS.1770 weighs every channel
            // that is not a surround.
            return EBUR128_CENTER;
    }
}
} // namespace

LoudnessMeter::LoudnessMeter (double sampleRate, const juce::AudioChannelSet& layout, Scope s)
    : scope (s)
    , numChannels (layout.size())
{
    // The peaks come from the true-peak meter, which sees every sample anyway: the library's
    // own sample peak would cost another pass over the audio.
    const auto mode = scope == Scope::everything ? (EBUR128_MODE_I | EBUR128_MODE_LRA) : EBUR128_MODE_I;
    auto* handle = numChannels > 0 ? ebur128_init ((unsigned int) numChannels, (unsigned long) std::lround (sampleRate), mode) : nullptr;

    if (handle == nullptr)
        return;

    state = std::make_unique<LibraryState> (handle);

    // Mono and stereo keep the library's defaults (left, right); wider files say what each
    // channel is.
    if (numChannels > 2)
        for (int channel = 0; channel < numChannels; ++channel)
            ebur128_set_channel (handle, (unsigned int) channel, channelRole (layout.getTypeOfChannel (channel)));

    if (scope == Scope::everything)
        truePeak = std::make_unique<TruePeakMeter> (sampleRate, numChannels);
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::process (const float* const* channels, int numSamples)
{
    if (! isValid() || numSamples <= 0)
        return;

    // The library takes interleaved frames.
    interleaved.resize ((size_t) numSamples * (size_t) numChannels);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* source = channels[channel];
        auto* destination = interleaved.data() + channel;

        for (int i = 0; i < numSamples; ++i)
            destination[(size_t) i * (size_t) numChannels] = source[i];
    }

    if (ebur128_add_frames_float (state->handle, interleaved.data(), (size_t) numSamples) != EBUR128_SUCCESS)
        failed = true;

    if (truePeak != nullptr)
        truePeak->process (channels, numSamples);
}

LoudnessMeasurement LoudnessMeter::getMeasurement() const
{
    LoudnessMeasurement m;

    if (! isValid())
        return m;

    double value = 0.0;

    if (ebur128_loudness_global (state->handle, &value) == EBUR128_SUCCESS)
        m.integratedLufs = value;

    if (scope != Scope::everything)
        return m;

    if (ebur128_loudness_range (state->handle, &value) == EBUR128_SUCCESS)
        m.rangeLu = value;

    m.samplePeakDbfs = toDecibels (truePeak->getSamplePeak());
    m.truePeakDbtp = toDecibels (truePeak->getPeak());
    m.complete = true;
    return m;
}

double LoudnessMeter::toDecibels (double magnitude) noexcept
{
    return magnitude > 0.0 ? 20.0 * std::log10 (magnitude) : -std::numeric_limits<double>::infinity();
}
