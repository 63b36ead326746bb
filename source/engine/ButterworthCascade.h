#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

/** A high-order Butterworth low-pass or high-pass filter, built as a chain of second-order
    sections computed in double precision (transposed direct form II, one section after
    the other).
*/
class ButterworthCascade final
{
public:
    /** The response of the cascade. */
    enum class Type
    {
        lowPass = 0,
        highPass = 1
    };

    /** Sets the order and response and rebuilds the sections as cleared pass-throughs.
        Odd orders lose their first-order part; orders below 2 give no sections at all. */
    void prepare (int newOrder, Type newType);

    /** Designs every section for the given corner frequency, limited to 10 Hz at the bottom
        and to 0.49 times the sample rate at the top. Section states are left alone. */
    void setFrequency (double sampleRate, float frequency);

    /** Runs one sample through every section in order. */
    double processSample (double x) noexcept
    {
        for (auto& section : sections)
            x = section.processSample (x);

        return x;
    }

    /** Clears the state of every section; coefficients stay. */
    void reset() noexcept;

    /** The sections, applied in vector order. */
    std::vector<juce::dsp::IIR::Filter<double>> sections;

    /** The response. */
    Type type = Type::lowPass;

    /** The filter order. */
    int order = 2;
};
