#include "ButterworthCascade.h"

#include <algorithm>
#include <cmath>

void ButterworthCascade::prepare (int newOrder, Type newType)
{
    order = newOrder;
    type = newType;

    // A negative order would otherwise ask for billions of sections; it means "no filter".
    const auto numSections = static_cast<std::size_t> (std::max (newOrder, 0)) / 2;

    sections.clear();
    sections.resize (numSections);
}

void ButterworthCascade::setFrequency (double sampleRate, float frequency)
{
    if (sections.empty())
        return;

    const auto pi = juce::MathConstants<double>::pi;
    const auto numPolePairs = order / 2;

    // Pole-pair quality factors, lowest first.
    std::vector<double> qualities;
    qualities.reserve (static_cast<std::size_t> (numPolePairs));

    for (int k = 1; k <= numPolePairs; ++k)
        qualities.push_back (1.0 / (2.0 * std::cos ((2.0 * k - 1.0) * pi / (2.0 * order))));

    // The lower limit wins on its own, even where 0.49 x the rate would be lower still.
    const auto corner = static_cast<double> (frequency) < 10.0
                          ? 10.0
                          : std::min (static_cast<double> (frequency), 0.49 * sampleRate);
    const auto w = pi * corner / sampleRate;

    for (std::size_t i = 0; i < sections.size() && i < qualities.size(); ++i)
    {
        const auto q = qualities[i];
        const auto k = type == Type::highPass ? std::tan (w) : 1.0 / std::tan (w);
        const auto n = 1.0 / (1.0 + k / q + k * k);
        const auto b1 = type == Type::highPass ? -2.0 * n : 2.0 * n;
        const auto a1 = type == Type::highPass ? 2.0 * n * (k * k - 1.0) : 2.0 * n * (1.0 - k * k);
        const auto a2 = n * (1.0 - k / q + k * k);

        sections[i].coefficients = new juce::dsp::IIR::Coefficients<double> (n, b1, n, 1.0, a1, a2);
    }
}

void ButterworthCascade::reset() noexcept
{
    for (auto& section : sections)
        section.reset();
}
