/*
 * Checks the filter designs by their section qualities, frequency response and raw coefficients,
 * and checks that coefficients and running state are kept apart. The design helper calls prepare,
 * which takes the order and type, and then setFrequency, which takes the rate and corner.
 * Responses are read from the coefficients without running a signal; only the tests of
 * pass-through and state call processSample.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using engine_test::magnitudeAt;

namespace
{
    ButterworthCascade design (int order, ButterworthCascade::Type type, double sampleRate, float frequency)
    {
        ButterworthCascade cascade;
        cascade.prepare (order, type);
        cascade.setFrequency (sampleRate, frequency);
        return cascade;
    }

    // Joins the coefficients from the first section to the last, so that one comparison covers a
    // whole design exactly.
    std::vector<double> rawCoefficients (const ButterworthCascade& cascade)
    {
        std::vector<double> all;

        for (const auto& section : cascade.sections)
        {
            const auto* raw = section.coefficients->getRawCoefficients();
            all.insert (all.end(), raw, raw + section.coefficients->coefficients.size());
        }

        return all;
    }

    // The poles of section i have quality Q_(i+1): a section's resonance at the corner of a
    // prewarped design shows as a gain of exactly Q there, in both responses.
    std::vector<double> qualitiesFromDesign (int order, ButterworthCascade::Type type)
    {
        const auto rate = 48000.0;
        const auto corner = 1000.0f;
        auto cascade = design (order, type, rate, corner);
        std::vector<double> qualities;

        for (const auto& section : cascade.sections)
            qualities.push_back (section.coefficients->getMagnitudeForFrequency (corner, rate));

        return qualities;
    }
} // namespace

TEST (ButterworthCascade, SectionsRunFromTheLowestToTheHighestQuality)
{
    // Section i of an order-n Butterworth filter, counted from 0, has Q = 1 / (2 cos((2i + 1) pi /
    // 2n)): for n = 8 and i = 0 that is 1 / (2 cos 11.25°) = 0.509796. The product of each row is
    // 0.7071, the half-power gain of the whole cascade at its corner.
    const std::vector<double> eighth { 0.509796, 0.601345, 0.899976, 2.562915 };
    const std::vector<double> twelfth { 0.504314, 0.541196, 0.630236, 0.821340, 1.306563, 3.830649 };

    for (auto type : { ButterworthCascade::Type::lowPass, ButterworthCascade::Type::highPass })
    {
        const auto q8 = qualitiesFromDesign (8, type);
        const auto q12 = qualitiesFromDesign (12, type);
        ASSERT_EQ (q8.size(), eighth.size());
        ASSERT_EQ (q12.size(), twelfth.size());

        for (std::size_t i = 0; i < eighth.size(); ++i)
            EXPECT_NEAR (q8[i], eighth[i], 1e-6);

        for (std::size_t i = 0; i < twelfth.size(); ++i)
            EXPECT_NEAR (q12[i], twelfth[i], 1e-6);
    }
}

// Two octaves below the corner the 12th-order slope has fallen by 2 * 72 = 144 dB, so the -140 dB
// bound leaves a small margin.
TEST (ButterworthCascade, HasHalfPowerAtTheCornerAndUnityInThePassband)
{
    const auto lowPass = design (8, ButterworthCascade::Type::lowPass, 48000.0, 120.0f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (magnitudeAt (lowPass, 120.0, 48000.0)), -3.0103, 1e-3);
    EXPECT_NEAR (magnitudeAt (lowPass, 0.0, 48000.0), 1.0, 1e-9);

    const auto highPass = design (12, ButterworthCascade::Type::highPass, 48000.0, 44.75214f);
    EXPECT_NEAR (magnitudeAt (highPass, 44.75214, 48000.0), std::sqrt (0.5), 1e-6);
    EXPECT_NEAR (magnitudeAt (highPass, 24000.0, 48000.0), 1.0, 1e-9);

    // Steepness: 12th order falls 72 dB per octave well below the corner.
    EXPECT_LT (20.0 * std::log10 (magnitudeAt (highPass, 44.75214 / 4.0, 48000.0)), -140.0);
}

TEST (ButterworthCascade, CornerIsLimitedToTenHertzAndJustBelowNyquist)
{
    struct Case
    {
        double rate;
        float requested;
        // The corner the request must be limited to: 5 Hz is raised to 10 Hz, and 30000 Hz at a
        // rate of 44100 is lowered to 21609 Hz, which is 0.49 of the rate.
        float designed;
    };

    const Case cases[] = {
        { 48000.0, 5.0f, 10.0f },
        { 44100.0, 30000.0f, 21609.0f },
    };

    for (const auto& c : cases)
        for (auto type : { ButterworthCascade::Type::lowPass, ButterworthCascade::Type::highPass })
            EXPECT_EQ (rawCoefficients (design (8, type, c.rate, c.requested)),
                       rawCoefficients (design (8, type, c.rate, c.designed)))
                << "rate " << c.rate << " requested " << c.requested;
}

TEST (ButterworthCascade, OrdersBelowTwoOrNegativeGiveAPassThrough)
{
    for (auto order : { 1, 0, -4 })
    {
        auto cascade = design (order, ButterworthCascade::Type::lowPass, 48000.0, 100.0f);
        EXPECT_TRUE (cascade.sections.empty()) << order;
        EXPECT_EQ (cascade.processSample (0.25), 0.25);
    }

    // Each section takes two orders and an odd one is dropped: 7 / 2 gives 3 sections.
    EXPECT_EQ (design (7, ButterworthCascade::Type::lowPass, 48000.0, 100.0f).sections.size(), 3u);
}

TEST (ButterworthCascade, RedesigningKeepsStateAndResetKeepsCoefficients)
{
    auto cascade = design (8, ButterworthCascade::Type::lowPass, 48000.0, 120.0f);
    // The twin gets the same design and input but is not redesigned, so its next output shows what
    // the redesigned cascade must give if its state survived.
    auto twin = design (8, ButterworthCascade::Type::lowPass, 48000.0, 120.0f);
    const auto before = rawCoefficients (cascade);

    for (int i = 0; i < 100; ++i)
    {
        const auto x = i % 7 == 0 ? 1.0 : -0.3;
        cascade.processSample (x);
        twin.processSample (x);
    }

    cascade.setFrequency (48000.0, 120.0f);
    EXPECT_EQ (rawCoefficients (cascade), before);
    EXPECT_EQ (cascade.processSample (0.5), twin.processSample (0.5)) << "state must survive a redesign";

    cascade.reset();
    EXPECT_EQ (rawCoefficients (cascade), before);
    // After the non-zero samples above, zero in gives exactly zero out only if reset cleared every
    // section's state.
    EXPECT_EQ (cascade.processSample (0.0), 0.0);
}
