/*
 * Checks a built LV2 bundle in two ways: by running lv2info on it, and by searching the text of
 * its Turtle files. The first test starts the tool twice through runLv2Info, once per output
 * stream, and matches the report with regular expressions. The second joins the .ttl files with
 * allTurtle, cuts out one statement per parameter with turtleBlock and reads its numbers through
 * numberOf. Both depend on the exact layout of the text, so changed whitespace alone can fail
 * them.
 */
#include "BundlesUnderTest.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <regex>

namespace
{
const juce::File lv2Bundle { juce::String (BundlesUnderTest::lv2) };
const juce::String pluginUri { "urn:orvenhal:grundvik" };

struct CommandResult
{
    juce::String output;
    // Zero also reads as success, so a command that never started differs only in finished. Check
    // that first.
    juce::uint32 exitCode = 0;
    bool finished = false;
};

/** Runs a command and collects one of its streams. LV2_PATH is set for this command only,
        so that lilv sees our bundle and nothing else. */
CommandResult runLv2Info (int streamFlags)
{
    // LV2_PATH lists directories that contain bundles, hence the parent and not the bundle itself.
    // Each argument is its own array element, so a space in the path does not split it.
    juce::StringArray command { "env", "LV2_PATH=" + lv2Bundle.getParentDirectory().getFullPathName(), GRUNDVIK_LV2INFO, pluginUri };
    juce::ChildProcess process;
    CommandResult result;

    if (! process.start (command, streamFlags))
        return result;

    // Reading comes before waiting: a child that fills its pipe blocks until someone drains it.
    // The read lasts until the stream closes, so the 30 seconds only cover the exit after that.
    result.output = process.readAllProcessOutput();
    result.finished = process.waitForProcessToFinish (30000);
    result.exitCode = process.getExitCode();
    return result;
}

/** The statement about one subject in a Turtle file as JUCE writes it: from the line that
        names the subject to the blank line after it. */
std::string turtleBlock (const juce::String& turtle, const juce::String& subject)
{
    // The subject must fill its line. An indented mention such as "\t\tplug:inputGain ;" in a list
    // is therefore not taken for the start of the statement.
    const auto start = turtle.indexOf ("\n" + subject + "\n");

    if (start < 0)
        return {};

    const auto end = turtle.indexOf (start + 1, "\n\n");
    return turtle.substring (start, end < 0 ? turtle.length() : end).toStdString();
}

std::string numberOf (const std::string& block, const std::string& predicate)
{
    std::smatch match;
    // Captures the number as text, up to the ; or . that ends it: "lv2:minimum -10 ;" gives "-10".
    // The predicate goes into the pattern unescaped, so it must hold no regex special characters.
    // The first match wins.
    const std::regex pattern (predicate + R"(\s+(-?[0-9.]+)\s*[;.])");
    return std::regex_search (block, match, pattern) ? match[1].str() : std::string ("(missing)");
}

juce::String allTurtle()
{
    juce::String text;

    // The added newline keeps files apart: a subject on the first line of a later file still has
    // the line break before it that turtleBlock looks for.
    for (const auto& file : lv2Bundle.findChildFiles (juce::File::findFiles, false, "*.ttl"))
        text << file.loadFileAsString() << "\n";

    return text;
}
} // namespace

TEST (Lv2BundleTest, Lv2InfoReadsTheBundleCleanlyAndShowsTheAudioPorts)
{
    ASSERT_TRUE (lv2Bundle.isDirectory()) << lv2Bundle.getFullPathName();
    ASSERT_TRUE (juce::File (GRUNDVIK_LV2INFO).existsAsFile()) << "lv2info (Debian's lilv-utils) is not installed";

    const auto errors = runLv2Info (juce::ChildProcess::wantStdErr);
    ASSERT_TRUE (errors.finished);
    EXPECT_EQ (errors.exitCode, 0u);
    EXPECT_EQ (errors.output, "") << "lilv complained about the bundle";

    const auto info = runLv2Info (juce::ChildProcess::wantStdOut);
    ASSERT_TRUE (info.finished);
    EXPECT_EQ (info.exitCode, 0u);

    const auto text = info.output.toStdString();
    EXPECT_TRUE (info.output.startsWith (pluginUri)) << text;
    EXPECT_TRUE (std::regex_search (text, std::regex (R"(Name:\s+Grundvik\n)"))) << text;
    EXPECT_TRUE (std::regex_search (text, std::regex (R"(Binary:\s+file://\S+/Grundvik\.lv2/libGrundvik\.so)"))) << text;

    // The maker, with an e-mail address a host can use (not a file name inside the bundle).
    EXPECT_TRUE (std::regex_search (text, std::regex (R"(Author:\s+Orvenhal\n)"))) << text;
    EXPECT_TRUE (std::regex_search (text, std::regex (R"(Author Email:\s+mailto:\S+@orvenhal\.com\n)"))) << text;
    EXPECT_TRUE (std::regex_search (text, std::regex (R"(Author Homepage:\s+https://orvenhal\.com\n)"))) << text;

    // Two audio inputs and two audio outputs: the stereo bus each way.
    for (const auto* symbol : { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2" })
    {
        SCOPED_TRACE (symbol);
        const auto isInput = juce::String (symbol).startsWith ("audio_in");
        const std::regex port (std::string (R"(Port \d+:\n\s+Type:\s+[^\n]*#(AudioPort|InputPort|OutputPort)\n\s+[^\n]*#(AudioPort|InputPort|OutputPort)\n\s+Symbol:\s+)") + symbol + "\n");
        std::smatch match;
        ASSERT_TRUE (std::regex_search (text, match, port)) << text;

        // The two type lines may come in either order, and the pattern would also accept InputPort
        // with OutputPort, so both names are looked up in the joined text.
        const auto types = match[1].str() + " " + match[2].str();
        EXPECT_NE (types.find ("AudioPort"), std::string::npos);
        EXPECT_NE (types.find (isInput ? "InputPort" : "OutputPort"), std::string::npos);
    }

    // No third audio channel either way.
    EXPECT_EQ (info.output.indexOf ("audio_in_3"), -1);
    EXPECT_EQ (info.output.indexOf ("audio_out_3"), -1);
}

TEST (Lv2BundleTest, TurtleDescribesTheThreeParametersWithNamesRangesAndDefaults)
{
    ASSERT_TRUE (lv2Bundle.isDirectory()) << lv2Bundle.getFullPathName();
    const auto turtle = allTurtle();

    struct Expected
    {
        const char* id;
        const char* label;
        const char* minimum;
        const char* maximum;
        const char* defaultValue;
        juce::StringArray choices;
    };

    // The numbers are strings because numberOf returns text: "0" would not equal "0.0". The
    // accented label goes through CharPointer_UTF8 because juce::String expects plain ASCII from a
    // bare char pointer.
    const Expected expected[] = {
        { "calibrationMode", "Modo de Calibracion", "0", "2", "1", { "Plano", "Balanceado", "Extremo" } },
        { "reactionPosition", "Tiempo de Reaccion", "0", "2", "1", { juce::String (juce::CharPointer_UTF8 ("R\xc3\xa1pida")), "Normal", "Lenta" } },
        { "inputGain", "Ganancia de Entrada", "-10", "6", "0", {} },
    };

    for (const auto& parameter : expected)
    {
        SCOPED_TRACE (parameter.id);
        const auto block = turtleBlock (turtle, juce::String ("plug:") + parameter.id);
        ASSERT_FALSE (block.empty()) << "no statement about the parameter";

        EXPECT_NE (block.find ("a lv2:Parameter"), std::string::npos) << block;
        EXPECT_NE (block.find (std::string ("rdfs:label \"") + parameter.label + "\""), std::string::npos) << block;
        EXPECT_EQ (numberOf (block, "lv2:minimum"), parameter.minimum) << block;
        EXPECT_EQ (numberOf (block, "lv2:maximum"), parameter.maximum) << block;
        EXPECT_EQ (numberOf (block, "lv2:default"), parameter.defaultValue) << block;

        // Choices are listed as labelled scale points, in index order.
        for (int index = 0; index < parameter.choices.size(); ++index)
        {
            // For calibrationMode, index 1 must pair "Balanceado" with "rdf:value 1 ;". The
            // semicolon keeps 1 from matching 10.
            const auto point = "rdfs:label \"" + parameter.choices[index] + "\" ;\n\t\trdf:value " + juce::String (index) + " ;";
            EXPECT_NE (block.find (point.toStdString()), std::string::npos) << point << "\n"
                                                                            << block;
        }
    }

    // The plug-in lets the host write and read exactly these three, in the host's order.
    EXPECT_TRUE (turtle.contains ("patch:writable\n\t\tplug:calibrationMode ,\n\t\tplug:reactionPosition ,\n\t\tplug:inputGain ;"));
    EXPECT_TRUE (turtle.contains ("patch:readable\n\t\tplug:calibrationMode ,\n\t\tplug:reactionPosition ,\n\t\tplug:inputGain ;"));
}
