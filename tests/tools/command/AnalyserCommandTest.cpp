/*
 * Runs the analyser program as a user would and checks its reports, exit status and error lines
 * for good, damaged and wrongly given input. Tests write tones into a scratch folder, start the
 * program on them and parse what it prints; some compare that with FileAnalysis called directly,
 * or recompute figures from the printed block series. The progress texts are tested without a
 * process, through ProgressDisplay. Status 1 stands for a wrong command line, 2 for input that
 * could not be analysed and 3 for a check that did not pass.
 */
#include "AnalyserTestSupport.h"
#include "measurement/BandStatistics.h"
#include "command/ProgressDisplay.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

using namespace AnalyserTestSupport;

namespace
{
constexpr double rate = 44100.0;

// A failed parse is recorded as a test failure, not an abort. Lookups on the void value it leaves
// give void again, so the caller's own expectations go on and fail in turn.
juce::var parseJson (const std::string& text)
{
    juce::var parsed;
    const auto ok = juce::JSON::parse (juce::String::fromUTF8 (text.c_str()), parsed);
    EXPECT_TRUE (ok.wasOk()) << ok.getErrorMessage() << "\n"
                             << text.substr (0, 400);
    return parsed;
}

/** Four tones at the band centres, each scaled so its band sits near its target. The
        amplitudes are found by measuring: one pass with guesses, then a correction. */
std::vector<float> balancedMix (double seconds)
{
    const double centres[] { 30.0, 50.0, 70.0, 90.0 };
    std::array<float, 4> amplitudes { 0.1f, 0.1f, 0.1f, 0.1f };
    const ScratchFolder scratch;

    // Captures the amplitudes by reference, so each call renders with the values as corrected so
    // far.
    const auto render = [&]
    {
        std::vector<float> sum ((size_t) (seconds * rate), 0.0f);

        for (size_t band = 0; band < 4; ++band)
            sum = mix (sum, sine (centres[band], amplitudes[band], seconds, rate));

        return sum;
    };

    // The second round measures the mix made with the corrected amplitudes and takes out what is
    // left of the error. The final render uses the result of both.
    for (int pass = 0; pass < 2; ++pass)
    {
        const auto result = FileAnalysis ({}, true).analyse (writeWav (scratch.file ("probe.wav"), { render() }, rate));
        const auto stats = FileStatistics::compute (result, std::nullopt);

        // A band measured 6 dB above its target has its amplitude multiplied by 10^(-6/20), about
        // 0.5; one 6 dB below gets a factor of about 2. This needs a median in each band, so the
        // mix must keep a tone in all four.
        for (size_t band = 0; band < 4; ++band)
            amplitudes[band] *= std::pow (10.0f, -*stats.bands[band].medianDb / 20.0f);
    }

    return render();
}
} // namespace

TEST (AnalyserCommand, BadInputGivesOneLineNamingItAndNothingOnStdout)
{
    const ScratchFolder scratch;
    scratch.file ("empty.wav").create();
    scratch.file ("notes.txt").replaceWithText ("no audio here\n");
    {
        // A RIFF/WAVE header whose format chunk describes no channels and no sample size.
        juce::MemoryOutputStream garbage;
        garbage.write ("RIFF", 4);
        // 36 bytes follow this field: 4 for WAVE, 8 + 16 for the format chunk and 8 for the header
        // of an empty data chunk. The sizes therefore agree, and the zeroed format fields are what
        // the analyser has to reject. writeInt() writes little-endian, as WAV requires.
        garbage.writeInt (36);
        garbage.write ("WAVEfmt ", 8);
        garbage.writeInt (16);
        garbage.writeRepeatedByte (0, 16);
        garbage.write ("data", 4);
        garbage.writeInt (0);
        scratch.file ("garbage.wav").replaceWithData (garbage.getData(), garbage.getDataSize());
    }
    writeTruncatedWav (scratch.file ("cut.wav"), sine (50.0, 0.3f, 1.0, rate), rate);
    {
        juce::FlacAudioFormat flac;
        cutShort (writeAudio (flac, scratch.file ("cut.flac"), { sine (50.0, 0.3f, 3.0, rate) }, rate, 16), 0.9);
    }
    const auto good = writeWav (scratch.file ("good.wav"), { sine (50.0, 0.3f, 0.2, rate) }, rate).getFullPathName();

    // Each case holds the arguments, a text that the error line must contain and the expected
    // status. The scratch folder itself is one of the inputs, so another bad audio file above also
    // changes the error count expected for that case.
    const struct
    {
        juce::StringArray arguments;
        const char* named;
        int exitCode;
    } cases[] {
        { { "--json", scratch.file ("missing.wav").getFullPathName() }, "missing.wav", 2 },
        { { "--json", scratch.file ("empty.wav").getFullPathName() }, "empty.wav", 2 },
        { { "--json", scratch.file ("notes.txt").getFullPathName() }, "notes.txt", 2 },
        { { "--json", scratch.file ("garbage.wav").getFullPathName() }, "garbage.wav", 2 },
        { { "--json", scratch.file ("cut.wav").getFullPathName() }, "cut.wav", 2 },
        { { "--json", scratch.file ("cut.flac").getFullPathName() }, "cut.flac", 2 },
        { { "--json", scratch.get().getFullPathName() + "/" }, "good.wav", 2 }, // a folder whose other files are bad
        { { "--json", "--frobnicate", good }, "--frobnicate", 1 },
        { { "--json", "--gain", "9", good }, "--gain", 1 },
        { { "--json", "--block", "0", good }, "--block", 1 },
        { { "--json", "--block", "1048577", good }, "--block", 1 },
        { { "--json", "--mode", "loud", good }, "--mode", 1 },
        { { "--version=2" }, "--version", 1 },
        { { "--json" }, "archivo", 1 },
    };

    for (const auto& c : cases)
    {
        const auto run = runAnalyser (c.arguments);
        const auto description = c.arguments.joinIntoString (" ");
        EXPECT_EQ (run.exitCode, c.exitCode) << description << "\n"
                                             << run.err;

        // This name marks the folder case. Its four error lines belong to empty.wav, garbage.wav,
        // cut.wav and cut.flac; notes.txt fails when named directly but is passed over inside a
        // folder, because its extension is not an audio one.
        if (juce::String (c.named) == "good.wav")
        {
            // A batch still reports its good file, and one line per bad one.
            EXPECT_EQ (run.errorLines().size(), 4) << run.err;
            EXPECT_TRUE (juce::String (run.out).contains ("good.wav"));
            continue;
        }

        // Standard output stays empty even with --json, so a program reading it is not handed a
        // partial object.
        EXPECT_TRUE (run.out.empty()) << description << ": " << run.out;
        ASSERT_EQ (run.errorLines().size(), 1) << description << ": " << run.err;
        EXPECT_TRUE (run.errorLines()[0].contains (c.named)) << run.err;
    }
}

TEST (AnalyserCommand, VersionIsTheProjectVersionAndNothingIsAnalysed)
{
    // --version takes effect wherever it stands among the arguments. If missing.wav were looked
    // at, the second line would end with status 2 instead of 0.
    const juce::StringArray commandLines[] { { "--version" }, { "--json", "--version", "missing.wav" }, { "--mode", "plano", "--version" } };

    for (const auto& arguments : commandLines)
    {
        const auto run = runAnalyser (arguments);
        const auto description = arguments.joinIntoString (" ");
        EXPECT_EQ (run.exitCode, 0) << description;
        EXPECT_EQ (run.out, "grundvik-analyse " GRUNDVIK_PROJECT_VERSION "\n") << description;
        EXPECT_EQ (run.err, "") << description;
    }
}

TEST (AnalyserCommand, JsonCarriesTheContractFieldsAndTheBlockSeries)
{
    const ScratchFolder scratch;
    const auto file = writeWav (scratch.file ("tone.wav"), { sine (50.0, 0.3f, 1.0, rate), sine (30.0, 0.2f, 1.0, rate) }, rate);

    // The reaction is written with its accent here and without it in the later run; both spellings
    // must be accepted, and the report shows the accented name.
    const auto plain = runAnalyser ({ "--json", "--mode", "extremo", "--reaction", juce::String::fromUTF8 ("rápida"), "--gain", "-2.5", file.getFullPathName() });
    ASSERT_EQ (plain.exitCode, 0) << plain.err;
    EXPECT_TRUE (plain.err.empty()) << "no progress bars when stderr is not a terminal";

    const auto json = parseJson (plain.out);
    ASSERT_TRUE (json.isObject());
    EXPECT_EQ (json["file"].toString(), file.getFullPathName());
    EXPECT_EQ ((double) json["sampleRate"], 44100.0);
    EXPECT_EQ ((int) json["channels"], 2);
    EXPECT_EQ ((int) json["samples"], 44100);
    // 512 is the size used when --block is not given; the CSV test further down counts its rows by
    // it.
    EXPECT_EQ ((int) json["blockSize"], 512);
    EXPECT_EQ (json["calibrationMode"].toString(), "Extremo");
    EXPECT_EQ (json["reactionPosition"].toString(), juce::String::fromUTF8 ("Rápida"));
    EXPECT_DOUBLE_EQ ((double) json["inputGainDb"], -2.5);
    ASSERT_EQ (json["final"]["bandDeviationDb"].size(), 4);
    EXPECT_FALSE (json.hasProperty ("blocks"));
    EXPECT_FALSE (json.hasProperty ("stats")) << "one file without new options keeps the first version's output";

    // The same choices as the command line below, given to the library as numbers: 2 for extremo
    // and 0 for rapida. If these indices were reordered, the block comparison would fail.
    AnalysisSettings settings;
    settings.calibrationMode = 2;
    settings.reactionPosition = 0;
    settings.inputGainDb = -2.5f;
    settings.blockSize = 1000;
    const auto direct = FileAnalysis (settings, true).analyse (file);

    const auto withBlocks = runAnalyser ({ "--json", "--blocks", "--block", "1000", "--mode", "extremo", "--reaction", "rapida", "--gain", "-2.5", file.getFullPathName() });
    ASSERT_EQ (withBlocks.exitCode, 0) << withBlocks.err;
    const auto series = parseJson (withBlocks.out)["blocks"];
    // 44 full blocks make 44000 samples and a last short one holds the other 100, which is why the
    // expected end is capped at 44100 in the loop.
    ASSERT_EQ (series.size(), 45) << "44100 samples in blocks of 1000";

    for (int i = 0; i < series.size(); ++i)
    {
        EXPECT_EQ ((int) series[i]["end"], std::min (44100, (i + 1) * 1000));
        const auto& expected = direct.blocks[(size_t) i];
        // The allowed error grows with the value, because the program's numbers have been through
        // decimal text. The deviations below get a small constant as well, so that one close to 0
        // need not match exactly.
        EXPECT_NEAR ((double) series[i]["inputLevelDb"], expected.inputLevelDb, 1.0e-4 * std::abs (expected.inputLevelDb));

        for (int band = 0; band < 4; ++band)
            EXPECT_NEAR ((double) series[i]["bandDeviationDb"][band], expected.bandDeviationDb[(size_t) band], 1.0e-5 * std::abs (expected.bandDeviationDb[(size_t) band]) + 1.0e-6);
    }

    // The final state is the one after the last block, index 44, and both places must print the
    // same number for it.
    EXPECT_EQ (parseJson (withBlocks.out)["final"]["bandDeviationDb"][1], series[44]["bandDeviationDb"][1]);
}

TEST (AnalyserCommand, TextReportIsSpanishAndNamesEveryBand)
{
    const ScratchFolder scratch;
    const auto file = writeWav (scratch.file ("tone.wav"), { sine (50.0, 0.39f, 1.0, rate) }, rate);
    const auto run = runAnalyser ({ file.getFullPathName(), "--mode", "plano" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    // juce::String reads a plain char pointer as ASCII, so output with accents is decoded as UTF-8
    // first. The accented label below needs the same treatment, the others do not.
    const auto text = juce::String::fromUTF8 (run.out.c_str());

    for (auto label : { "30Hz", "50Hz", "70Hz", "90Hz", "Plano", "-9.0 a +1.5 dB", "-9.0 a +3.0 dB" })
        EXPECT_TRUE (text.contains (label)) << label << "\n"
                                            << text;

    EXPECT_TRUE (text.contains (juce::String::fromUTF8 ("Desviación")));
    EXPECT_TRUE (text.contains ("demasiado fuerte")) << "the 50 Hz tone is far too loud";
    EXPECT_FALSE (text.contains ("Veredicto")) << "statistics only when asked for";
}

TEST (AnalyserCommand, BatchGoesOnPastBadFilesAndKeepsTheGivenOrder)
{
    const ScratchFolder scratch;
    const auto root = scratch.file ("mixes");
    writeWav (root.getChildFile ("b-first.wav"), { sine (50.0, 0.3f, 0.5, rate) }, rate);
    writeWav (root.getChildFile ("sub/a-loud.wav"), { sine (50.0, 0.39f, 0.5, rate) }, rate);
    root.getChildFile ("sub/broken.wav").replaceWithText ("not a wave");
    root.getChildFile ("sub/readme.txt").replaceWithText ("ignored: not an audio extension");
    writeTruncatedWav (root.getChildFile ("sub/z-cut.wav"), sine (50.0, 0.3f, 0.5, rate), rate);
    const auto single = writeWav (scratch.file ("single.wav"), { sine (70.0, 0.2f, 0.5, rate) }, rate);

    // The program runs in the scratch folder, so mixes and missing.wav are relative paths while
    // single.wav is absolute. The report has to repeat them as given, with the folder's files
    // listed under the folder's name.
    const auto run = runAnalyser ({ "--json", single.getFullPathName(), "mixes", "missing.wav" }, scratch.get());
    EXPECT_EQ (run.exitCode, 2) << "something failed";

    const auto json = parseJson (run.out);
    ASSERT_TRUE (json.isArray());
    // The folder's own file comes before those of its subfolder, which are in name order, and
    // readme.txt is absent. The first three entries are good and the last three fail; the loop
    // below tells them apart by index, so keep that split when adding files.
    const juce::StringArray expectedOrder { single.getFullPathName(), "mixes/b-first.wav", "mixes/sub/a-loud.wav", "mixes/sub/broken.wav", "mixes/sub/z-cut.wav", "missing.wav" };
    ASSERT_EQ (json.size(), expectedOrder.size()) << run.out;

    for (int i = 0; i < expectedOrder.size(); ++i)
    {
        EXPECT_EQ (json[i]["file"].toString(), expectedOrder[i]);
        const bool bad = i >= 3;
        EXPECT_EQ (json[i].hasProperty ("error"), bad) << expectedOrder[i];
        EXPECT_EQ (json[i].hasProperty ("stats"), ! bad) << "batches carry statistics";
    }

    const auto lines = run.errorLines();
    // Error lines follow the input order too, and a cut file is told apart from an unreadable one
    // by its wording.
    ASSERT_EQ (lines.size(), 3) << run.err;
    EXPECT_TRUE (lines[0].contains ("broken.wav"));
    EXPECT_TRUE (lines[1].contains ("z-cut.wav") && lines[1].contains ("truncado"));
    EXPECT_TRUE (lines[2].contains ("missing.wav"));
}

TEST (AnalyserCommand, CheckExitStatusFollowsTheTolerances)
{
    const ScratchFolder scratch;
    const auto balanced = writeWav (scratch.file ("balanced.wav"), { balancedMix (4.0) }, rate);
    // The extra 50 Hz tone on top of a balanced mix pushes that band out of tolerance, so both the
    // report and the single error line have to name it.
    const auto loud = writeWav (scratch.file ("loud.wav"), { mix (balancedMix (4.0), sine (50.0, 0.3f, 4.0, rate)) }, rate);

    const auto pass = runAnalyser ({ "--check", "--json", balanced.getFullPathName() });
    EXPECT_EQ (pass.exitCode, 0) << pass.err << pass.out;
    const auto passJson = parseJson (pass.out);
    EXPECT_TRUE ((bool) passJson["check"]["passed"]);

    for (int band = 0; band < 4; ++band)
        EXPECT_EQ (passJson["stats"]["bands"][band]["verdict"].toString(), "within") << band;

    const auto fail = runAnalyser ({ "--check", loud.getFullPathName() });
    EXPECT_EQ (fail.exitCode, 3);
    EXPECT_TRUE (juce::String::fromUTF8 (fail.out.c_str()).contains ("50Hz: demasiado fuerte")) << fail.out;
    ASSERT_EQ (fail.errorLines().size(), 1) << fail.err;
    EXPECT_TRUE (fail.errorLines()[0].contains ("50Hz"));

    // With a required share of 0 no time within the tolerance is needed, so even the loud file
    // passes.
    EXPECT_EQ (runAnalyser ({ "--check", "--check-share", "0", loud.getFullPathName() }).exitCode, 0);
    EXPECT_EQ (runAnalyser ({ "--check", balanced.getFullPathName(), loud.getFullPathName() }).exitCode, 3) << "one bad file fails the batch";
    // Status 2 tells a calling script that a file could not be judged, as opposed to judged and
    // found outside the tolerances.
    EXPECT_EQ (runAnalyser ({ "--check", balanced.getFullPathName(), "missing.wav" }).exitCode, 2) << "errors keep their own status";
}

TEST (AnalyserCommand, ReferenceIsComparedAtEqualLoudnessUnlessAskedRaw)
{
    // The mix against itself 6 dB down: the bands differ by 6 dB only because of the level.
    const ScratchFolder scratch;
    const auto base = balancedMix (4.0);
    auto quieter = base;

    // 10^(-6/20) is about 0.501. The same factor on every sample changes the level and leaves the
    // balance between the bands as it was.
    for (auto& s : quieter)
        s *= std::pow (10.0f, -6.0f / 20.0f);

    const auto reference = writeWav (scratch.file ("reference.wav"), { base }, rate);
    const auto quiet = writeWav (scratch.file ("quiet.wav"), { quieter }, rate);

    const auto run = runAnalyser ({ "--json", "--reference", reference.getFullPathName(), quiet.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto json = parseJson (run.out)["reference"];
    EXPECT_TRUE ((bool) json["levelMatched"]);
    EXPECT_NEAR ((double) json["loudnessDifferenceLu"], -6.0, 0.01);
    // The medians and the loudness both differ by -6 dB, so the matched difference is -6 - (-6) =
    // 0. The raw text is searched because a minus zero or a tiny remainder would still look like 0
    // once parsed.
    EXPECT_NE (run.out.find ("\"levelMatchedDifferenceDb\": [0, 0, 0, 0]"), std::string::npos) << "zero by construction, written as 0";

    for (int band = 0; band < 4; ++band)
    {
        // Level matching does not alter this field: it keeps the plain difference of the medians
        // beside the matched one.
        EXPECT_NEAR ((double) json["medianDifferenceDb"][band], -6.0, 0.15) << band;
    }

    const auto matched = juce::String::fromUTF8 (runAnalyser ({ "--reference", reference.getFullPathName(), quiet.getFullPathName() }).out.c_str());
    EXPECT_TRUE (matched.contains ("a igual sonoridad")) << matched;
    EXPECT_TRUE (matched.contains ("igual que la referencia a 50 Hz")) << matched;

    const auto raw = runAnalyser ({ "--no-level-match", "--reference", reference.getFullPathName(), quiet.getFullPathName() });
    // The same pair without level matching: the 6 dB that vanished above must now show up as a
    // difference in the band.
    ASSERT_EQ (raw.exitCode, 0) << raw.err;
    const auto rawText = juce::String::fromUTF8 (raw.out.c_str());
    EXPECT_TRUE (rawText.contains ("(diferencia de medianas)\n")) << "the first version's wording";
    EXPECT_TRUE (rawText.contains (juce::String::fromUTF8 ("6.0 dB menos que la referencia a 50 Hz"))) << rawText;

    EXPECT_EQ (runAnalyser ({ "--reference", "missing-reference.wav", quiet.getFullPathName() }).exitCode, 2);
}

TEST (AnalyserCommand, WritesPngAndCsvWholeOrNotAtAll)
{
    const ScratchFolder scratch;
    const auto file = writeWav (scratch.file ("tone.wav"), { sine (50.0, 0.39f, 2.0, rate) }, rate);

    const auto run = runAnalyser ({ "--png", "report.png", "--csv", "blocks.csv", "tone.wav" }, scratch.get());
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto png = juce::ImageFileFormat::loadFrom (scratch.file ("report.png"));
    ASSERT_TRUE (png.isValid());
    EXPECT_EQ (png.getWidth(), 1600);
    EXPECT_EQ (png.getHeight(), 1000);

    juce::StringArray rows;
    rows.addLines (scratch.file ("blocks.csv").loadFileAsString());
    rows.removeEmptyStrings();
    // 2 s are 88200 samples. Rounded up, that is 172 blocks of 512 and one of 136, so 173 rows and
    // a header. The last row carries the time at the end of the file, 2.000000, not that of a full
    // block.
    ASSERT_EQ (rows.size(), 1 + (88200 + 511) / 512);
    EXPECT_EQ (rows[0], "time_s,input_level_db,dev_30hz_db,dev_50hz_db,dev_70hz_db,dev_90hz_db");
    EXPECT_TRUE (rows[rows.size() - 1].startsWith ("2.000000,"));

    const auto toStdout = runAnalyser ({ "--csv", "-", file.getFullPathName() });
    ASSERT_EQ (toStdout.exitCode, 0);
    EXPECT_TRUE (juce::String (toStdout.out).startsWith ("time_s,")) << "standard output carries the table alone";

    // A file that fails leaves no picture behind, nor any temporary file.
    const auto failed = runAnalyser ({ "--png", "broken.png", "missing.wav" }, scratch.get());
    EXPECT_EQ (failed.exitCode, 2);
    EXPECT_FALSE (scratch.file ("broken.png").exists());

    // Several files write one picture each into a folder.
    const auto batch = runAnalyser ({ "--png", "pictures/", "--quiet", "tone.wav", "report.png" }, scratch.get());
    // The picture from the first run serves here as an input that is not audio. Its failure must
    // not cost tone.wav its picture, and the count of 1 below shows that it left no file of its
    // own.
    EXPECT_EQ (batch.exitCode, 2) << "report.png is not audio";
    EXPECT_TRUE (scratch.file ("pictures/tone.png").existsAsFile());
    EXPECT_EQ (scratch.file ("pictures").getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST (AnalyserCommand, ProgressLineShowsShareSpeedAndTimeLeft)
{
    const auto line = ProgressDisplay::describe ("mezcla.wav", 441000, 882000, 44100.0, 2.0);
    // 441000 of 882000 samples are 50 %. At 44100 Hz they are 10 s of audio done in 2 s, a speed
    // of 5.0x, so the other 10 s need 2 s more.
    EXPECT_NE (line.find ("mezcla.wav"), std::string::npos);
    EXPECT_NE (line.find ("50 %"), std::string::npos) << line;
    EXPECT_NE (line.find ("5.0x tiempo real"), std::string::npos) << line;
    EXPECT_NE (line.find ("quedan 0:02"), std::string::npos) << line;

    // The whole batch: a quarter of its bytes done in 10 s, 500 s of audio among them.
    const auto batch = ProgressDisplay::describeBatch (3, 12, 500.0, 10.0, 0.25);
    // 500 s of audio in 10 s give 50.0x. The time left comes from the share of bytes instead: a
    // quarter took 10 s, so the whole takes 40 s and 30 s remain.
    EXPECT_NE (batch.find ("3 de 12 archivos terminados"), std::string::npos) << batch;
    EXPECT_NE (batch.find ("50.0x tiempo real"), std::string::npos) << batch;
    EXPECT_NE (batch.find ("quedan 0:30"), std::string::npos) << batch;
}

TEST (AnalyserCommand, StatisticsAgreeWithTheBlockSeriesTheyComeFrom)
{
    const ScratchFolder scratch;

    // A 50 Hz tone that swells and fades, so the band spends time on all three sides.
    auto tone = sine (50.0, 0.2f, 4.0, rate);

    // Three swells over the 4 s. The factor moves between 0.2 and 2.0, which takes the amplitude
    // from 0.04 up to 0.4.
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] *= (float) (0.2 + 1.8 * std::abs (std::sin (juce::MathConstants<double>::pi * (double) i / (double) tone.size() * 3.0)));

    const auto file = writeWav (scratch.file ("swell.wav"), { tone }, rate);
    const auto run = runAnalyser ({ "--json", "--blocks", "--stats", "--settle", "1", "--block", "441", file.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto json = parseJson (run.out);
    const auto series = json["blocks"];
    // Index 1 is the 50 Hz band, the one the tone lies in; the loop below reads the same index
    // from the block series.
    const auto stats = json["stats"]["bands"][1];

    // Blocks of 441 samples are 10 ms each and the settling time falls on a block boundary,
    // so every counted block weighs the same.
    std::vector<double> counted;
    int within = 0, loud = 0;

    // A block counts when it ends after the first second, 44100 samples. The hundredth block ends
    // exactly there and is left out, so 300 of the 400 remain.
    for (int i = 0; i < series.size(); ++i)
        if ((int) series[i]["end"] > 44100)
        {
            const auto d = (double) series[i]["bandDeviationDb"][1];
            counted.push_back (d);
            // Both limits belong to the inside: a deviation of exactly 3.0 dB is within and not
            // too loud.
            within += (d >= -3.0 && d <= 3.0) ? 1 : 0;
            loud += d > 3.0 ? 1 : 0;
        }

    ASSERT_EQ (counted.size(), 300u);
    EXPECT_NEAR ((double) stats["withinPercent"], 100.0 * within / 300.0, 1.0e-4);
    EXPECT_NEAR ((double) stats["tooLoudPercent"], 100.0 * loud / 300.0, 1.0e-4);
    // Without these two, the shares above could agree at 0 and show nothing.
    EXPECT_GT (within, 0);
    EXPECT_GT (loud, 0);

    // The percentiles are read by nearest rank from the sorted values: 50 % of 300 is the 150th,
    // index 149; 10 % is the 30th, index 29; 90 % is the 270th, index 269. Plain ranks are enough
    // only because the counted blocks are equally long.
    std::sort (counted.begin(), counted.end());
    EXPECT_NEAR ((double) stats["medianDb"], counted[149], 1.0e-4);
    EXPECT_NEAR ((double) stats["p10Db"], counted[29], 1.0e-4);
    EXPECT_NEAR ((double) stats["p90Db"], counted[269], 1.0e-4);
    // 4 s of tone less the 1 s given to --settle.
    EXPECT_NEAR ((double) stats["analysedSeconds"], 3.0, 1.0e-9);
}
