/*
 * Feeds hand-built per-file JSON objects to CatalogueSummary and checks the counts, rankings,
 * percentiles and verdicts it makes of them, without touching audio. fileObject() builds the
 * objects for the analysed files; the test adds the whole set to two summaries in opposite orders
 * and compares their outputs before it looks at single numbers. The expected values follow from
 * the literals in that set, so changing one there moves several expectations below.
 */
#include "catalogue/CatalogueSummary.h"

#include <gtest/gtest.h>

using JsonText::Value;

namespace
{
/** A file's object as --jsonl writes it, reduced to what the summary reads: per band the
    median and the shares within, too loud and too quiet (percent). */
Value fileObject (const std::string& name, const std::array<std::array<double, 4>, 4>& bands, std::optional<double> lufs)
{
    auto bandObjects = Value::array();

    for (const auto& b : bands)
        bandObjects.push_back ({ { "toleranceBelowDb", 3 },
                                 { "toleranceAboveDb", 1.5 },
                                 { "analysedSeconds", 10 },
                                 { "medianDb", b[0] },
                                 { "withinPercent", b[1] },
                                 { "tooLoudPercent", b[2] },
                                 { "tooQuietPercent", b[3] } });

    Value object = { { "file", name }, { "sampleRate", 48000 }, { "channels", 2 }, { "samples", 480000 }, { "stats", { { "bands", bandObjects } } } };

    // Without a value the object has no loudness key at all, so e.wav counts towards the bands but
    // not towards the loudness figures: 4 files there against 5 readable ones.
    if (lufs)
        object["loudness"] = { { "integratedLufs", *lufs }, { "rangeLu", 5 }, { "samplePeakDbfs", -1 }, { "truePeakDbtp", -0.5 } };

    return object;
}

// Median on target and 95 % within, above the 90 % the test asks for, so a band filled with it
// passes.
const std::array<double, 4> fine { 0.0, 95.0, 3.0, 2.0 };
} // namespace

TEST (CatalogueSummary, CountsVerdictsRanksTheFurthestOutAndDoesNotDependOnOrder)
{
    std::vector<Value> objects {
        fileObject ("a.wav", { { { 4.0, 50.0, 45.0, 5.0 }, fine, fine, fine } }, -14.0), // 30 Hz 2.5 dB over
        fileObject ("b.wav", { { { -7.0, 40.0, 0.0, 60.0 }, fine, fine, fine } }, -9.5), // 4 dB under
        fileObject ("c.wav", { { { 4.0, 60.0, 40.0, 0.0 }, fine, fine, fine } }, -23.0), // 2.5 dB over, like a
        fileObject ("d.wav", { { fine, fine, fine, fine } }, -11.0),
        fileObject ("e.wav", { { { 1.0, 89.9, 10.1, 0.0 }, fine, fine, fine } }, std::nullopt), // misses 90 %, median inside
        { { "file", "broken.wav" }, { "error", "no existe" } },
    };

    CatalogueSummary forwards, backwards;

    for (const auto& o : objects)
        EXPECT_TRUE (forwards.add (o));

    for (auto o = objects.rbegin(); o != objects.rend(); ++o)
        backwards.add (*o);

    // A --jsonl run ends in a summary line, so add() has to turn such an object down without
    // counting it: files stays at 6 below.
    EXPECT_FALSE (forwards.add ({ { "summary", { { "files", 3 } } } })) << "not a file";

    const auto json = forwards.toJson (0.9);
    EXPECT_EQ (json, backwards.toJson (0.9));
    EXPECT_EQ (forwards.toText (0.9), backwards.toText (0.9));

    EXPECT_EQ (json["files"], 6);
    EXPECT_EQ (json["failed"], 1);
    EXPECT_EQ (json["seconds"], 50);

    // Only d.wav passes. e.wav reaches 89.9 % where 90 is required and has 10.1 % above and none
    // below, so it joins a.wav and c.wav as too loud.
    const auto& low = json["bands"][0];
    EXPECT_EQ (low["passed"], 1);
    EXPECT_EQ (low["tooLoud"], 3);
    EXPECT_EQ (low["tooQuiet"], 1);
    EXPECT_EQ (json["bands"][1]["passed"], 5);

    // Furthest first; equal distances in name order; a median inside the tolerance is not out.
    const auto& furthest = low["furthestOut"];
    ASSERT_EQ (furthest.size(), 3u);
    EXPECT_EQ (furthest[0]["file"], "b.wav");
    EXPECT_EQ (furthest[0]["beyondToleranceDb"], -4);
    EXPECT_EQ (furthest[1]["file"], "a.wav");
    EXPECT_EQ (furthest[2]["file"], "c.wav");
    EXPECT_EQ (furthest[2]["beyondToleranceDb"], 2.5);

    // Nearest-rank percentiles of the four loudness values, and 2 LU bins.
    const auto& loudness = json["loudness"];
    // Sorted: -23, -14, -11, -9.5. The median is rank 0.5 x 4 = 2, and p90 is rank 3.6 rounded up
    // to 4. From -24 to -8 there is room for eight bins; only the four that hold a file are
    // listed.
    EXPECT_EQ (loudness["files"], 4);
    EXPECT_EQ (loudness["minLufs"], -23);
    EXPECT_EQ (loudness["medianLufs"], -14);
    EXPECT_EQ (loudness["p90Lufs"], -9.5);
    EXPECT_EQ (loudness["histogram"].size(), 4u);
    EXPECT_EQ (loudness["histogram"][0], Value ({ { "fromLufs", -24 }, { "toLufs", -22 }, { "files", 1 } }));

    EXPECT_TRUE (forwards.anyBandFails (0.9));
    EXPECT_FALSE (forwards.anyBandFails (0.0)) << "every analysed band passes when no time within is required";

    const auto table = forwards.toCsv (0.9);
    EXPECT_NE (table.find ("\"a.wav\",,10,48000,2,,50,4,tooLoud,95,0,within"), std::string::npos) << table;
    EXPECT_NE (table.find ("\"broken.wav\",\"no existe\","), std::string::npos) << table;
}
