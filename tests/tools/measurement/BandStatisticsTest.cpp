/*
 * Checks the per-band statistics made from a series of block measurements: shares of time inside
 * and outside the tolerance, weighted percentiles, the longest stretch outside and the verdict.
 * Three tests build the series by hand from one-second blocks, so that the expected shares and
 * times can be worked out on paper; the last one measures generated WAV files. Index 1 of the
 * bands is the 50 Hz band, the only one the hand-made series varies.
 */
#include "measurement/BandStatistics.h"
#include "AnalyserTestSupport.h"

#include <gtest/gtest.h>

using namespace AnalyserTestSupport;

namespace
{
/** A series at 10 Hz in blocks of 10 samples (one second each), with the given 50 Hz band
        deviations; the other bands sit at 0 dB. */
AnalysisResult seriesFor50Hz (std::initializer_list<float> deviations, int calibrationMode = 1)
{
    AnalysisResult r;
    r.sampleRate = 10.0;
    r.channels = 1;
    r.settings.calibrationMode = calibrationMode;
    r.settings.blockSize = 10;

    for (auto d : deviations)
    {
        BlockMeasurement m;
        // Computed before the push, hence the + 1: the blocks end at samples 10, 20, 30 and so on.
        m.end = (juce::int64) (r.blocks.size() + 1) * 10;
        m.bandDeviationDb = { 0.0f, d, 0.0f, 0.0f };
        r.blocks.push_back (m);
    }

    // back() needs at least one block, so the list of deviations must not be empty.
    r.samples = r.blocks.back().end;
    r.finalValues = r.blocks.back();
    return r;
}
} // namespace

TEST (BandStatistics, WeighsBlocksByTheTimeTheyCoverAfterSettling)
{
    // Seconds 0-1 lie inside the settling time, 1-2 half inside; the rest counts whole.
    const auto r = seriesFor50Hz ({ 10.0f, 5.0f, 4.0f, 0.0f, -5.0f, -6.0f, 1.0f });
    const auto stats = FileStatistics::compute (r, 1.5);
    const auto& b = stats.bands[1];

    EXPECT_DOUBLE_EQ (b.settleSeconds, 1.5);
    // Of 7 s, 1.5 s are settling. Of the judged 5.5 s, 0 and +1 dB lie within the 3 dB tolerance
    // (2 s), +5 dB counts for half a second and +4 dB for a whole one (1.5 s), and -5 and -6 dB
    // make 2 s. The +10 dB second is not counted.
    EXPECT_NEAR (b.analysedSeconds, 5.5, 1.0e-9);
    EXPECT_NEAR (b.withinShare, 2.0 / 5.5, 1.0e-9);
    EXPECT_NEAR (b.tooLoudShare, 1.5 / 5.5, 1.0e-9);
    EXPECT_NEAR (b.tooQuietShare, 2.0 / 5.5, 1.0e-9);

    // Sorted with weights: -6 (1), -5 (1), 0 (1), +1 (1), +4 (1), +5 (0.5) of 5.5 s.
    EXPECT_EQ (b.p10Db, -6.0f);
    EXPECT_EQ (b.medianDb, 0.0f);
    EXPECT_EQ (b.p90Db, 4.0f);

    // Too loud from 1.5 s to 3 s, then too quiet from 4 s to 6 s: the longer one wins.
    EXPECT_NEAR (b.longestOutsideSeconds, 2.0, 1.0e-9);
    EXPECT_NEAR (b.longestOutsideStartSeconds, 4.0, 1.0e-9);

    // The within share is 2 / 5.5, about 0.36. It misses a required share of 0.9, and the larger
    // side (2 s quiet against 1.5 s loud) then gives the verdict, but it meets 0.3.
    EXPECT_EQ (b.verdict (0.9), BandStatistics::Verdict::tooQuiet);
    EXPECT_EQ (b.verdict (0.3), BandStatistics::Verdict::within);
    EXPECT_FALSE (stats.allBandsMeetShare (0.9));

    // The other bands stay at 0 dB throughout.
    EXPECT_DOUBLE_EQ (stats.bands[0].withinShare, 1.0);
    EXPECT_EQ (stats.bands[0].longestOutsideSeconds, 0.0);
}

TEST (BandStatistics, StretchesOutsideToleranceRunAcrossBothSidesAndFlatModeWidensTheFloor)
{
    const auto balanced = FileStatistics::compute (seriesFor50Hz ({ 0.0f, 0.0f, 5.0f, -5.0f, -8.0f, 0.0f }), 0.0);
    EXPECT_NEAR (balanced.bands[1].longestOutsideSeconds, 3.0, 1.0e-9) << "loud then quiet is one stretch outside";
    EXPECT_NEAR (balanced.bands[1].longestOutsideStartSeconds, 2.0, 1.0e-9);

    // "Plano": the LEDs stay green down to -9 dB, so only the loud second is outside.
    const auto flat = FileStatistics::compute (seriesFor50Hz ({ 0.0f, 0.0f, 5.0f, -5.0f, -8.0f, 0.0f }, 0), 0.0);
    EXPECT_EQ (flat.bands[1].tolerance.belowDb, 9.0f);
    EXPECT_NEAR (flat.bands[1].tooQuietShare, 0.0, 1.0e-12);
    EXPECT_NEAR (flat.bands[1].tooLoudShare, 1.0 / 6.0, 1.0e-9);
    EXPECT_NEAR (flat.bands[1].longestOutsideSeconds, 1.0, 1.0e-9);

    // The edges of the range are within, as on the LED.
    const auto edges = FileStatistics::compute (seriesFor50Hz ({ 3.0f, -3.0f }), 0.0);
    EXPECT_DOUBLE_EQ (edges.bands[1].withinShare, 1.0);
}

TEST (BandStatistics, DefaultSettlingIsTheBandWindowPlusOneSecondAndShortFilesHaveNoVerdict)
{
    const auto r = seriesFor50Hz ({ 0.0f, 0.0f });
    const auto stats = FileStatistics::compute (r, std::nullopt);

    EXPECT_DOUBLE_EQ (stats.bands[0].settleSeconds, 1.75);
    EXPECT_DOUBLE_EQ (stats.bands[1].settleSeconds, 1.375);
    EXPECT_DOUBLE_EQ (stats.bands[3].settleSeconds, 1.187);
    EXPECT_NEAR (stats.bands[0].analysedSeconds, 0.25, 1.0e-9);

    // One second ends before the 1.375 s of settling are over, so no time is left to judge.
    const auto tooShort = FileStatistics::compute (seriesFor50Hz ({ 0.0f }), std::nullopt);
    EXPECT_EQ (tooShort.bands[1].verdict (0.9), BandStatistics::Verdict::noData);
    EXPECT_FALSE (tooShort.bands[1].medianDb.has_value());
    EXPECT_FALSE (tooShort.allBandsMeetShare (0.0)) << "no judged time is no pass";
}

TEST (BandStatistics, WeightedPercentilePicksTheValueWhereTheWeightIsReached)
{
    EXPECT_FALSE (weightedPercentile ({}, 0.5).has_value());
    EXPECT_FALSE (weightedPercentile ({ { 1.0f, 0.0f } }, 0.5).has_value());
    EXPECT_EQ (weightedPercentile ({ { 3.0f, 1.0 }, { 1.0f, 1.0 }, { 2.0f, 1.0 } }, 0.5), 2.0f);
    // Half of a total weight of 4 is 2, which the second value reaches exactly; the result is that
    // value, 2, and not the 2.5 midway to the next.
    EXPECT_EQ (weightedPercentile ({ { 3.0f, 1.0 }, { 1.0f, 1.0 }, { 2.0f, 1.0 }, { 4.0f, 1.0 } }, 0.5), 2.0f);
    // A tenth of a total weight of 10 is 1, reached by the first value alone; 0.9 needs 9, which 1
    // + 8 reaches, and 1.0 needs the last value too.
    EXPECT_EQ (weightedPercentile ({ { 1.0f, 1.0 }, { 2.0f, 8.0 }, { 3.0f, 1.0 } }, 0.1), 1.0f);
    EXPECT_EQ (weightedPercentile ({ { 1.0f, 1.0 }, { 2.0f, 8.0 }, { 3.0f, 1.0 } }, 0.9), 2.0f);
    EXPECT_EQ (weightedPercentile ({ { 1.0f, 1.0 }, { 2.0f, 8.0 }, { 3.0f, 1.0 } }, 1.0), 3.0f);
}

TEST (BandStatistics, VerdictsFollowTheMeasuredAudio)
{
    const ScratchFolder scratch;
    const double rate = 44100.0;

    // About +10 dB at 50 Hz in "Balanceado"; a tenth of that amplitude lies 20 dB lower.
    const auto loud = writeWav (scratch.file ("loud.wav"), { sine (50.0, 0.39f, 3.0, rate) }, rate);
    const auto quiet = writeWav (scratch.file ("quiet.wav"), { sine (50.0, 0.039f, 3.0, rate) }, rate);
    const auto silent = writeWav (scratch.file ("silent.wav"), { std::vector<float> (3 * 44100, 0.0f) }, rate);

    const FileAnalysis analysis ({}, true);
    const auto loudStats = FileStatistics::compute (analysis.analyse (loud), std::nullopt);
    const auto quietStats = FileStatistics::compute (analysis.analyse (quiet), std::nullopt);
    const auto silentResult = analysis.analyse (silent);
    const auto silentStats = FileStatistics::compute (silentResult, std::nullopt);

    EXPECT_EQ (loudStats.bands[1].verdict (0.9), BandStatistics::Verdict::tooLoud);
    EXPECT_NEAR (loudStats.bands[1].tooLoudShare, 1.0, 1.0e-9);
    EXPECT_NEAR (*loudStats.bands[1].medianDb, 10.0f, 1.0f);
    EXPECT_EQ (quietStats.bands[1].verdict (0.9), BandStatistics::Verdict::tooQuiet);
    // The difference cancels any offset the two readings share, so it is held to 0.1 dB where the
    // level itself gets 1 dB.
    EXPECT_NEAR (*loudStats.bands[1].medianDb - *quietStats.bands[1].medianDb, 20.0f, 0.1f);

    for (size_t band = 0; band < 4; ++band)
    {
        // Silence is still judged time, at a low level, so the verdict is too quiet and not
        // missing data.
        EXPECT_EQ (silentStats.bands[band].verdict (0.9), BandStatistics::Verdict::tooQuiet);
        EXPECT_EQ (*silentStats.bands[band].medianDb, silentResult.finalValues.bandDeviationDb[band]);
    }
}
