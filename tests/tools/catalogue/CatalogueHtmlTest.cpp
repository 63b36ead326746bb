/*
 * Checks the catalogue's HTML page and what feeds it: number text, level-matched differences, the
 * condensed curves, escaping, row order and the writing of the file. Most tests call the functions
 * directly with small tables of cases. Where a whole page is needed, fileObject makes the input
 * and pageOf passes it through an HtmlReport and reads the result back. The last test instead runs
 * the built program in a scratch folder and looks at its exit code, its messages and the files it
 * leaves.
 */
#include "AnalyserTestSupport.h"
#include "measurement/FileCurves.h"
#include "catalogue/HtmlReport.h"
#include "catalogue/HtmlText.h"
#include "reports/JsonReport.h"
#include "reports/NumberText.h"

#include <gtest/gtest.h>

using namespace AnalyserTestSupport;
using JsonText::Value;

namespace
{
/** An analysed file's object with the keys the page reads. */
Value fileObject (const std::string& name, double median30)
{
    // Only the first band takes the caller's median, with 40% within and 60% too loud; the other
    // three share one set of values. In each band the three percentages add up to 100.
    auto bands = Value::array();

    for (int band = 0; band < 4; ++band)
        bands.push_back ({ { "toleranceBelowDb", 3 },
                           { "toleranceAboveDb", 1.5 },
                           { "settleSeconds", 1.75 },
                           { "analysedSeconds", 8 },
                           { "withinPercent", band == 0 ? 40 : 95 },
                           { "tooLoudPercent", band == 0 ? 60 : 5 },
                           { "tooQuietPercent", 0 },
                           { "medianDb", band == 0 ? median30 : 0.5 } });

    return { { "file", name },
             { "sampleRate", 48000 },
             { "channels", 2 },
             { "samples", 480000 },
             { "blockSize", 512 },
             { "calibrationMode", "Balanceado" },
             { "reactionPosition", "Normal" },
             { "inputGainDb", 0 },
             { "final", { { "inputLevelDb", -14.25 } } },
             { "stats", { { "bands", bands } } } };
}

// The end is a position in samples, counted from the start of the file: blocks of 100 samples end
// at 100, 200, 300 and so on.
BlockMeasurement block (juce::int64 end, float level, std::array<float, 4> bands)
{
    BlockMeasurement m;
    m.end = end;
    m.inputLevelDb = level;
    m.bandDeviationDb = bands;
    return m;
}

// Adds the objects in the order given, which the order test relies on. The totals count each
// object as analysed, whether or not it carries an error. A failed finish is reported but does not
// stop the test, so the text returned may then be empty.
std::string pageOf (const std::vector<Value>& objects, const juce::File& target)
{
    HtmlReport report (target, 0.9);

    for (const auto& o : objects)
        report.add (o);

    juce::String error;
    EXPECT_TRUE (report.finish ({ { "files", objects.size() }, { "analysed", objects.size() }, { "failed", 0 } }, error)) << error;
    return target.loadFileAsString().toStdString();
}
} // namespace

// The sign has to follow the rounded number, not the value: -0.04 at one decimal is 0.0 and loses
// its minus, while -0.06 becomes -0.1 and keeps it. The plus flag marks 2.34 as +2.3 but leaves a
// rounded zero bare.
TEST (CatalogueHtml, NumbersThatRoundToZeroHaveNoSign)
{
    const struct
    {
        double value;
        int decimals;
        bool plus;
        const char* text;
    } cases[] {
        { -0.04, 1, false, "0.0" },
        { -0.04, 1, true, "0.0" },
        { -3.1e-11, 1, true, "0.0" },
        { 0.04, 1, true, "0.0" },
        { -0.0, 1, false, "0.0" },
        { -0.4, 0, false, "0" },
        { -0.06, 1, false, "-0.1" },
        { 2.34, 1, true, "+2.3" },
        { -1.0, 1, true, "-1.0" },
        { -14.25, 2, false, "-14.25" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (NumberText::fixed (c.value, c.decimals, c.plus), c.text) << c.value;

    // The text report's verdict on a band whose median is a hair below zero.
    BandStatistics band;
    band.analysedSeconds = 10.0;
    band.tooLoudShare = 0.6;
    band.withinShare = 0.4;
    band.medianDb = -0.02f;
    band.tolerance = { 3.0f, 1.5f };
    EXPECT_NE (ReportFormatter::verdictLine (0, band, 0.9).find ("mediana 0.0 dB"), std::string::npos) << ReportFormatter::verdictLine (0, band, 0.9);
}

// The matched difference is the gap between the medians less the gap in loudness. For the copy 3
// dB louder that is (-1.25 + 4.25) - (-11 + 14) = 0, and for the last case 3.05 - 3 = 0.05. The
// first case would leave -3.1e-11 if nothing tidied it.
TEST (CatalogueHtml, LevelMatchedDifferencesThatAreZeroByConstructionAreZero)
{
    FileStatistics mix, reference;
    const struct
    {
        float mine, theirs;
        double mixLufs, referenceLufs;
        std::optional<float> matched;
    } cases[] {
        { -4.25f, -4.25f, -14.0, -14.0 - 3.1e-11, 0.0f }, // the same audio, loudness a rounding apart
        { -1.25f, -4.25f, -11.0 + 4e-12, -14.0, 0.0f }, // a copy 3 dB louder
        { -10.33f, -4.30941f, -20.0, -13.97941, 0.0f }, // a copy 6 dB down, its bands read 1e-5 dB apart
        { -1.2f, -4.25f, -11.0, -14.0, 0.05f }, // a real difference stays
    };

    for (const auto& c : cases)
    {
        // All bands get the same medians, so the checks below read only the first.
        for (auto& b : mix.bands)
            b.medianDb = c.mine;

        for (auto& b : reference.bands)
            b.medianDb = c.theirs;

        const auto comparison = ReferenceComparison::compare (mix, c.mixLufs, "ref.wav", reference, c.referenceLufs, true);
        ASSERT_TRUE (comparison.levelMatchedDifferenceDb[0].has_value());
        EXPECT_NEAR (*comparison.levelMatchedDifferenceDb[0], *c.matched, 1.0e-6);

        // The tolerance above would let through -0.0 or a tiny remainder. A zero has to be exact
        // and without a sign, so that the JSON says 0.
        if (*c.matched == 0.0f)
        {
            EXPECT_EQ (JsonText::compact (JsonText::number (comparison.levelMatchedDifferenceDb[0])), "0");
            EXPECT_FALSE (std::signbit (*comparison.levelMatchedDifferenceDb[0]));
        }
    }
}

TEST (CatalogueHtml, CurvesKeepEachStretchsLowestAndHighestAndReadBackOnlyWhenWhole)
{
    AnalysisResult result;
    result.sampleRate = 48000.0;
    result.samples = 128 * 100;

    // 128 blocks of 100 samples: two per stretch. One block of the 30 Hz band spikes.
    for (int i = 0; i < 128; ++i)
        result.blocks.push_back (block ((i + 1) * 100, -14.0f - (float) (i % 2), { i == 77 ? 9.0f : 0.1f * (float) i, 0.0f, 0.0f, 0.0f }));

    // Stretch n covers blocks 2n and 2n + 1. Stretch 38 holds block 76 at 7.6 and the spike of
    // block 77 at 9.0; stretch 5 holds blocks 10 and 11, with levels of -14 and -15.
    const auto curves = FileCurves::fromBlocks (result);
    ASSERT_EQ (curves.size(), 64u);
    EXPECT_FLOAT_EQ (curves.bands[0].maximum[38], 9.0f) << "a spike of one block shows however long the file";
    EXPECT_FLOAT_EQ (curves.bands[0].minimum[38], 7.6f);
    EXPECT_FLOAT_EQ (curves.inputLevel.minimum[5], -15.0f);
    EXPECT_FLOAT_EQ (curves.inputLevel.maximum[5], -14.0f);

    // Stretch 10 covers blocks 20 and 21, at 2.0 and 2.1, so its lowest is 2.0. Both values
    // checked are whole tenths and come back unchanged.
    const auto read = FileCurves::fromJson (curves.toJson());
    ASSERT_TRUE (read.has_value());
    EXPECT_FLOAT_EQ (read->bands[0].maximum[38], 9.0f);
    EXPECT_FLOAT_EQ (read->bands[0].minimum[10], 2.0f) << "tenths of a dB";

    // A file of fewer blocks than stretches has one stretch per block.
    result.blocks.resize (5);
    // Kept in step with the five blocks of 100 samples that remain.
    result.samples = 500;
    EXPECT_EQ (FileCurves::fromBlocks (result).size(), 5u);

    auto json = curves.toJson();
    // Damages a fresh copy each time, so each case has a single defect and a refusal can only come
    // from that one. True means that fromJson refused it.
    const auto broken = [&json] (const std::function<void (Value&)>& damage)
    {
        auto copy = json;
        damage (copy);
        return ! FileCurves::fromJson (copy).has_value();
    };

    // The announced count has to match the 64 stretches written; one more or one fewer is refused.
    EXPECT_TRUE (broken ([] (Value& v)
                         { v["points"] = 65; }));
    EXPECT_TRUE (broken ([] (Value& v)
                         { v["points"] = 63; }));
    EXPECT_TRUE (broken ([] (Value& v)
                         { v["bandDeviationDb"][2]["max"][3] = "loud"; }));
    // A valid JSON number, but far beyond the largest float, about 3.4e38.
    EXPECT_TRUE (broken ([] (Value& v)
                         { v["bandDeviationDb"][1]["min"][3] = 1e300; }));
    // Leaves three bands where four are required.
    EXPECT_TRUE (broken ([] (Value& v)
                         { v["bandDeviationDb"].erase (3); }));
    EXPECT_TRUE (broken ([] (Value& v)
                         { v["inputLevelDb"] = nullptr; }));
    // JSON that is not even an object has to give an empty result rather than an exception.
    EXPECT_FALSE (FileCurves::fromJson (Value ("curves")).has_value());
}

// The bytes ef bf bd are U+FFFD, the replacement character. One stands in for each refused byte,
// not for each character: the two bytes of c2 85 give two, the three of ef bf be give three. Valid
// accented letters pass unchanged, and a tab turns into a space.
TEST (CatalogueHtml, TextFromFilesAndShardsCannotBecomeMarkup)
{
    const struct
    {
        std::string text, escaped;
    } cases[] {
        { "<script>x</script>", "&lt;script&gt;x&lt;/script&gt;" },
        { "a & b \"c\" 'd'", "a &amp; b &quot;c&quot; &#39;d&#39;" },
        { "Canción.wav", "Canción.wav" },
        { std::string ("a\x01z\x7f", 4), "a\xef\xbf\xbdz\xef\xbf\xbd" },
        { "bad \xff\xfe utf-8", "bad \xef\xbf\xbd\xef\xbf\xbd utf-8" },
        { "overlong \xc0\xaf", "overlong \xef\xbf\xbd\xef\xbf\xbd" },
        { "C1 \xc2\x85", "C1 \xef\xbf\xbd\xef\xbf\xbd" },
        { "nonchar \xef\xbf\xbe", "nonchar \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "tab\there", "tab here" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (HtmlText::escape (c.text), c.escaped) << c.text;

    // Slashes stay, as they separate folders. The # must be encoded, or a browser would take the
    // rest of the name for a fragment.
    EXPECT_EQ (HtmlText::pathHref ("informes/mi mezcla #2.png"), "informes/mi%20mezcla%20%232.png");
    // With its colon encoded the text has no scheme, so a browser reads it as a relative path.
    EXPECT_EQ (HtmlText::pathHref ("javascript:alert(1)"), "javascript%3Aalert%281%29");

    // A shard line that names a file with markup, or slips in a link of its own, stays text.
    const ScratchFolder scratch;
    auto hostile = fileObject ("</td><script>alert(1)</script>.wav", 4.0);
    // A key that fileObject does not set; its value must not reach the page as a link.
    hostile["pictureHref"] = "javascript:alert(2)";
    // The second object has an error in place of statistics, so the error text is tested for
    // escaping as well as the name.
    const auto page = pageOf ({ hostile, { { "file", "<b>broken</b>.wav" }, { "error", "<i>no</i> existe" } } }, scratch.file ("page.html"));

    EXPECT_EQ (page.find ("<script>alert"), std::string::npos);
    EXPECT_EQ (page.find ("javascript:"), std::string::npos);
    EXPECT_EQ (page.find ("<b>broken"), std::string::npos);
    EXPECT_NE (page.find ("&lt;/td&gt;&lt;script&gt;alert(1)&lt;/"), std::string::npos) << "the name, as text";
    EXPECT_NE (page.find ("Error: &lt;i&gt;no&lt;/i&gt; existe"), std::string::npos);
}

// The pages are compared whole, so anything that depended on the order of arrival would show, ids
// included. Comparing names as plain text would put track10 before track9, because 1 sorts before
// 9.
TEST (CatalogueHtml, PageDoesNotDependOnTheOrderFilesCameIn)
{
    const ScratchFolder scratch;
    const std::vector<Value> objects { fileObject ("b/track10.wav", 2.0), fileObject ("b/track9.wav", -1.0), fileObject ("a.wav", 4.5), { { "file", "c.wav" }, { "error", "no existe" } } };
    const auto forwards = pageOf (objects, scratch.file ("forwards.html"));
    const auto backwards = pageOf ({ objects.rbegin(), objects.rend() }, scratch.file ("backwards.html"));
    EXPECT_EQ (forwards, backwards);

    // Rows by name, numbers in names counted as numbers; ids follow that order.
    const auto a = forwards.find ("<tr id=\"f1\""), b9 = forwards.find ("<tr id=\"f2\""), b10 = forwards.find ("<tr id=\"f3\"");
    // A row that was not found would make the search and the comparisons below meaningless, so the
    // test stops here.
    ASSERT_TRUE (a != std::string::npos && b9 != std::string::npos && b10 != std::string::npos);
    // The search starts at the first row, so a mention of the name higher up the page does not
    // count.
    EXPECT_NE (forwards.find ("<b>a.wav</b>", a), std::string::npos);
    EXPECT_LT (forwards.find ("track9.wav"), forwards.find ("track10.wav"));
    EXPECT_LT (a, b9);
    EXPECT_LT (b9, b10);
}

TEST (CatalogueHtml, PageThatCannotBeWrittenIsAnErrorAndLeavesNothing)
{
    const ScratchFolder scratch;
    writeWav (scratch.file ("tone.wav"), { sine (50.0, 0.3f, 2.0, 44100.0) }, 44100.0);
    // A plain file where the target path needs a folder; tone.wav plays the same part in the
    // second case while also being the input.
    scratch.file ("not-a-folder").replaceWithText ("x");

    for (const auto* target : { "not-a-folder/page.html", "tone.wav/page.html" })
    {
        const auto run = runAnalyser ({ "--html", target, "tone.wav" }, scratch.get());
        EXPECT_EQ (run.exitCode, 2) << target;
        // Stops the test when there is not exactly one line, since the next check reads the first.
        ASSERT_EQ (run.errorLines().size(), 1) << run.err;
        EXPECT_TRUE (run.errorLines()[0].startsWith ("grundvik-analyse: --html ")) << run.err;
    }

    // A folder in the way of the page: refused, and nothing beside it.
    scratch.file ("taken.html").createDirectory();
    // The dash makes the program take its shard lines from standard input, so this case needs no
    // audio.
    const auto shards = runAnalyser ({ "--summary-from", "-", "--html", "taken.html" }, scratch.get(), "{\"file\": \"a.wav\", \"error\": \"no existe\"}\n");
    EXPECT_EQ (shards.exitCode, 2);
    EXPECT_TRUE (shards.err.find ("--html") != std::string::npos) << shards.err;
    // Counts direct children, folders included. A partial page or temporary file left by any of
    // the three runs so far would raise the number.
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3) << "tone.wav, not-a-folder, taken.html";
    EXPECT_TRUE (scratch.file ("taken.html").isDirectory());

    // Written, the page replaces an older one whole, and the JSON line carries the curves it drew.
    scratch.file ("page.html").replaceWithText ("old");
    const auto written = runAnalyser ({ "--html", "page.html", "--json", "tone.wav" }, scratch.get());
    ASSERT_EQ (written.exitCode, 0) << written.err;
    EXPECT_TRUE (scratch.file ("page.html").loadFileAsString().startsWith ("<!DOCTYPE html>"));
    juce::String error;
    // Standard output has to be JSON and nothing else, or parsing it whole would fail.
    const auto json = JsonText::parse (written.out, error);
    ASSERT_TRUE (json.has_value()) << error;
    EXPECT_TRUE (FileCurves::fromJson ((*json)["curves"]).has_value());
}
