#include "reports/ReportImage.h"
#include "AnalyserTestSupport.h"

#include <gtest/gtest.h>

using namespace AnalyserTestSupport;

namespace
{
bool isRed (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 110 && c.getBlue() < 110; }
bool isBluish (juce::Colour c) { return c.getBlue() > c.getRed() + 30 && c.getBlue() > 80; }
} // namespace

TEST (ReportImage, ShowsTooLoudStretchesInRedInTheirOwnLane)
{
    const ScratchFolder scratch;
    const double rate = 44100.0;

    // Two seconds of silence, then four of a 50 Hz tone about 10 dB above its target.
    auto audio = std::vector<float> (2 * 44100, 0.0f);
    const auto tone = sine (50.0, 0.39f, 4.0, rate);
    audio.insert (audio.end(), tone.begin(), tone.end());

    const auto result = FileAnalysis ({}, true).analyse (writeWav (scratch.file ("late-bass.wav"), { audio }, rate));
    ASSERT_TRUE (result.succeeded()) << result.error;

    const auto stats = FileStatistics::compute (result, std::nullopt);
    const FileReport report { result, &stats, nullptr };
    const auto image = ReportImage::render (report, {});

    ASSERT_EQ (image.getWidth(), 1600);
    ASSERT_EQ (image.getHeight(), 1000);

    const auto layout = ReportImage::Layout::forSize (1600, 1000);
    const auto duration = result.durationSeconds();
    const auto& loud = stats.bands[1];
    const auto midLoud = (layout.yForDeviation (1, loud.tolerance.aboveDb) + layout.yForDeviation (1, *loud.medianDb)) * 0.5f;

    // Where the 50 Hz band is too loud its lane is red between the curve and the tolerance...
    for (double t : { 3.5, 4.5, 5.5 })
    {
        const auto pixel = image.getPixelAt ((int) layout.xForTime (t, duration), (int) midLoud);
        EXPECT_TRUE (isRed (pixel)) << "t = " << t << ": " << pixel.toDisplayString (false);
    }

    // ...but not during the silence, where every band is too quiet and shown in blue instead.
    const auto beforeTone = (int) layout.xForTime (1.7, duration);
    EXPECT_FALSE (isRed (image.getPixelAt (beforeTone, (int) midLoud)));

    const auto quietY = (int) ((layout.yForDeviation (1, -loud.tolerance.belowDb) + layout.yForDeviation (1, ReportImage::laneMinDb)) * 0.5f);
    EXPECT_TRUE (isBluish (image.getPixelAt (beforeTone, quietY))) << image.getPixelAt (beforeTone, quietY).toDisplayString (false);

    // The 30 Hz band never gets loud: no red anywhere in the inside of its lane.
    const auto lane30 = layout.bandLanes[0].toNearestIntEdges().reduced (2, 8);
    int redPixels = 0;

    for (int y = lane30.getY(); y < lane30.getBottom(); y += 3)
        for (int x = lane30.getX(); x < lane30.getRight(); x += 3)
            redPixels += isRed (image.getPixelAt (x, y)) ? 1 : 0;

    EXPECT_EQ (redPixels, 0);
}
