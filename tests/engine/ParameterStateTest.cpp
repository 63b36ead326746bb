/*
 * Checks the plug-in's three parameters and the binary state a host saves and restores through
 * them. Small helpers build a blob from XML text, set and read the three values as one unit, and
 * save or restore a processor. The tests pin down the byte layout first, then that restoring and
 * saving again gives identical bytes, then how stored files, unusual XML and damaged blobs are
 * read. Restoring tests start from values that differ from the expected result, so a restore that
 * did nothing cannot pass. Byte comparisons lean on a processor that was set directly and never
 * restored, whose output counts as the canonical form.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using engine_test::setPlain;

namespace
{
    // Builds a state blob by hand: a four-byte marker, the text's length in UTF-8 bytes, the text
    // and a closing zero, both integers little-endian. The length leaves out the zero, so "hello"
    // gives a length of 5 and a blob of 8 + 5 + 1 = 14 bytes. The text is not checked, which lets
    // the tests wrap malformed XML too.
    juce::MemoryBlock blobFromXml (const juce::String& xmlText)
    {
        juce::MemoryBlock blob;
        juce::MemoryOutputStream out (blob, false);
        out.writeInt (0x21324356);
        out.writeInt (static_cast<int> (xmlText.getNumBytesAsUTF8()));
        out << xmlText;
        out.writeByte (0);
        return blob;
    }

    struct Values
    {
        int calibration;
        int reaction;
        float gainDb;

        // The gain is compared exactly. The gains expected in these tests are multiples of 0.5,
        // which a float holds without rounding.
        bool operator== (const Values& other) const
        {
            return calibration == other.calibration && reaction == other.reaction && gainDb == other.gainDb;
        }
    };

    Values valuesOf (const ZarvAudioProcessor& p)
    {
        return { p.calibrationModeParam->getIndex(), p.reactionPositionParam->getIndex(), p.inputGainParam->get() };
    }

    // Sets all three parameters, so nothing of their earlier values remains. Each goes through the
    // host's route, where the parameter's own range applies.
    void setValues (ZarvAudioProcessor& p, Values v)
    {
        setPlain (*p.calibrationModeParam, static_cast<float> (v.calibration));
        setPlain (*p.reactionPositionParam, static_cast<float> (v.reaction));
        setPlain (*p.inputGainParam, v.gainDb);
    }

    juce::MemoryBlock stateOf (ZarvAudioProcessor& p)
    {
        juce::MemoryBlock blob;
        p.getStateInformation (blob);
        return blob;
    }

    void restore (ZarvAudioProcessor& p, const juce::MemoryBlock& blob)
    {
        p.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    }

    /** What a fresh processor set to these values writes: the canonical bytes for them. */
    juce::MemoryBlock canonicalStateFor (Values v)
    {
        // The processor is new and never restored, so no blob can have influenced the order in
        // which it writes its parameters.
        ZarvAudioProcessor p;
        setValues (p, v);
        return stateOf (p);
    }

    /** A blob's XML, to show what differs. */
    std::string xmlOf (const juce::MemoryBlock& blob)
    {
        // Drops the 8 header bytes and the closing zero. A blob of 9 bytes or fewer has no text;
        // without the check the unsigned subtraction would wrap around.
        return blob.getSize() > 9 ? std::string (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9) : std::string();
    }

    juce::MemoryBlock fixture (const char* name)
    {
        juce::MemoryBlock blob;
        const auto file = juce::File (GRUNDVIK_ENGINE_FIXTURES).getChildFile (name);
        // A file that cannot be read is reported here with its path, and the test goes on with
        // whatever was loaded.
        EXPECT_TRUE (file.loadFileAsData (blob)) << file.getFullPathName();
        return blob;
    }
} // namespace

TEST (Parameters, AreTheThreeDocumentedOnesInHostOrder)
{
    ZarvAudioProcessor processor;
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 3);

    // Comparing pointers proves that the host's list holds these very objects, in this order.
    EXPECT_EQ (params[0], processor.calibrationModeParam);
    EXPECT_EQ (params[1], processor.reactionPositionParam);
    EXPECT_EQ (params[2], processor.inputGainParam);

    // The IDs are also the keys of the saved state. With another ID, an existing blob's entry
    // would count as unknown and the parameter would fall back to its default.
    EXPECT_EQ (processor.calibrationModeParam->paramID, "calibrationMode");
    EXPECT_EQ (processor.reactionPositionParam->paramID, "reactionPosition");
    EXPECT_EQ (processor.inputGainParam->paramID, "inputGain");

    EXPECT_EQ (processor.calibrationModeParam->getName (100), "Modo de Calibracion");
    EXPECT_EQ (processor.reactionPositionParam->getName (100), "Tiempo de Reaccion");
    EXPECT_EQ (processor.inputGainParam->getName (100), "Ganancia de Entrada");

    EXPECT_EQ (processor.calibrationModeParam->choices, juce::StringArray ({ "Plano", "Balanceado", "Extremo" }));
    // The name is spelled as UTF-8 bytes and wrapped in CharPointer_UTF8, because a plain char
    // literal given to juce::String is expected to be ASCII.
    EXPECT_EQ (processor.reactionPositionParam->choices[0], juce::String (juce::CharPointer_UTF8 ("R\xc3\xa1pida")));
    EXPECT_EQ (processor.reactionPositionParam->choices[1], "Normal");
    EXPECT_EQ (processor.reactionPositionParam->choices[2], "Lenta");

    EXPECT_EQ (valuesOf (processor), (Values { 1, 1, 0.0f }));
    // The cast reaches getDefaultValue through the base class, where it is public. The default is
    // normalised: 0 dB in a range from -10 to 6 is 10 / 16 = 0.625.
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (processor.inputGainParam)->getDefaultValue(), processor.inputGainParam->convertTo0to1 (0.0f));

    const auto& range = processor.inputGainParam->range;
    EXPECT_EQ (range.start, -10.0f);
    EXPECT_EQ (range.end, 6.0f);
    EXPECT_EQ (range.interval, 0.1f);
    EXPECT_EQ (range.skew, 1.0f);
    // This moves the gain off its default, so the checks of the defaults have to come before it.
    setPlain (*processor.inputGainParam, -3.5f);
    EXPECT_EQ (processor.inputGainParam->getCurrentValueAsText(), "-3.5") << "one decimal place from the 0.1 step";
    EXPECT_EQ (processor.reactionPositionParam->getCurrentValueAsText(), "Normal");

    for (auto* param : params)
    {
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (param)->getVersionHint(), 1);
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_EQ (param->getLabel(), "");
    }
}

TEST (StateBlob, FreshProcessorWritesTheFrameworkLayout)
{
    ZarvAudioProcessor processor;
    juce::MemoryBlock blob;
    // Leftover bytes in the host's block must be replaced, not appended to; otherwise the marker
    // would be found at offset 5 instead of 0.
    blob.append ("stale", 5);
    processor.getStateInformation (blob);

    // The reads below need the 8 header bytes and the closing zero, and the size minus 9 must not
    // wrap around.
    ASSERT_GT (blob.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (length, blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), static_cast<int> (length));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS"));
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getNumChildElements(), 3);
    // The state holds plain values, not normalised ones: the middle of three choices is saved as
    // 1.0 rather than 0.5, and 0 dB as 0.0 rather than 0.625.
    EXPECT_EQ (xml->getChildByAttribute ("id", "calibrationMode")->getDoubleAttribute ("value"), 1.0);
    EXPECT_EQ (xml->getChildByAttribute ("id", "reactionPosition")->getDoubleAttribute ("value"), 1.0);
    EXPECT_EQ (xml->getChildByAttribute ("id", "inputGain")->getDoubleAttribute ("value"), 0.0);
}

TEST (StateBlob, RoundTripsEveryParameterIntoAFreshInstance)
{
    ZarvAudioProcessor source;
    // Each value differs from its default of 1, 1 and 0 dB, so a parameter that is not carried
    // over shows up.
    setValues (source, { 2, 0, -3.5f });
    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    ZarvAudioProcessor restored;
    restored.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_EQ (valuesOf (restored), (Values { 2, 0, -3.5f }));
}

TEST (StateBlob, ARestoredStateSavesBackAsTheSameBytes)
{
    // The first save of a fresh instance already has the order of every later save, whether
    // the state is restored into a fresh instance or into the one that wrote it.
    const std::optional<Values> cases[] = { std::nullopt, Values { 2, 0, -3.5f }, Values { 0, 2, 6.0f } };

    // The case without values leaves the parameters untouched, so the state must be complete and
    // in order even when nothing was ever set.
    for (const auto& values : cases)
    {
        ZarvAudioProcessor source;

        if (values.has_value())
            setValues (source, *values);

        const auto first = stateOf (source);
        ZarvAudioProcessor restored;
        restore (restored, first);
        const auto second = stateOf (restored);
        // The comparison covers bytes, not meaning: the same three values written in another order
        // would fail.
        EXPECT_EQ (second, first) << xmlOf (first) << "\nsaved back as\n"
                                  << xmlOf (second);

        restore (source, first);
        EXPECT_EQ (stateOf (source), first) << "restored into the instance that wrote it";
    }
}

TEST (StateBlob, BlobsOfTheFirstReleaseLoadAndSaveBackInTheCanonicalOrder)
{
    // Written by version 1.0.0 (tests/engine/fixtures): a fresh instance's state and one with
    // "Extremo", "Rápida" and -3.5 dB, each also as restored and saved again ("reloaded"),
    // which 1.0.0 wrote with the parameters in another order.
    const struct
    {
        const char* file;
        Values values;
        const char* savedBackAs;
    } cases[] {
        { "state-1.0.0-fresh.bin", { 1, 1, 0.0f }, "state-1.0.0-fresh.bin" },
        { "state-1.0.0-fresh-reloaded.bin", { 1, 1, 0.0f }, "state-1.0.0-fresh.bin" },
        { "state-1.0.0-changed.bin", { 2, 0, -3.5f }, "state-1.0.0-changed.bin" },
        { "state-1.0.0-changed-reloaded.bin", { 2, 0, -3.5f }, "state-1.0.0-changed.bin" },
    };

    // If a pair were equal, the cases below would no longer show that a different order is
    // accepted and put right. Two files that failed to load would also stop the test here, as both
    // would be empty.
    ASSERT_NE (fixture ("state-1.0.0-fresh-reloaded.bin"), fixture ("state-1.0.0-fresh.bin")) << "the fixtures show the other order";
    ASSERT_NE (fixture ("state-1.0.0-changed-reloaded.bin"), fixture ("state-1.0.0-changed.bin")) << "the fixtures show the other order";

    for (const auto& c : cases)
    {
        ZarvAudioProcessor processor;
        // These values differ from both expected sets in every parameter, so each one has to come
        // from the blob.
        setValues (processor, { 0, 2, 5.0f });
        restore (processor, fixture (c.file));
        EXPECT_EQ (valuesOf (processor), c.values) << c.file;

        const auto saved = stateOf (processor);
        // The first check ties the output to the stored files, the second to what the current code
        // writes for the same values.
        EXPECT_EQ (saved, fixture (c.savedBackAs)) << c.file << " saved back as\n"
                                               << xmlOf (saved);
        EXPECT_EQ (saved, canonicalStateFor (c.values)) << c.file;
    }
}

TEST (StateBlob, ReadsValidVariantsAsTheFrameworkWouldWriteThem)
{
    struct Case
    {
        const char* name;
        const char* xml;
        Values expected;
    };

    // In the limited case 1.6 rounds to choice 2, 9 stops at the last choice, 2, and 20 dB at 6.
    // The unknown outputGain comes before inputGain with a different value, so reading children by
    // position instead of by ID would give a wrong gain.
    const Case cases[] = {
        { "lower-case root", R"(<parameters><PARAM id="calibrationMode" value="0"/><PARAM id="reactionPosition" value="2"/><PARAM id="inputGain" value="-1.5"/></parameters>)", { 0, 2, -1.5f } },
        { "out-of-range values are limited and rounded", R"(<PARAMETERS><PARAM id="calibrationMode" value="1.6"/><PARAM id="reactionPosition" value="9"/><PARAM id="inputGain" value="20"/></PARAMETERS>)", { 2, 2, 6.0f } },
        { "a missing child takes its default", R"(<PARAMETERS><PARAM id="calibrationMode" value="0"/><PARAM id="inputGain" value="-4"/></PARAMETERS>)", { 0, 1, -4.0f } },
        { "a child without a value takes its default", R"(<PARAMETERS><PARAM id="calibrationMode" value="2"/><PARAM id="reactionPosition"/><PARAM id="inputGain"/></PARAMETERS>)", { 2, 1, 0.0f } },
        { "any order", R"(<PARAMETERS><PARAM id="reactionPosition" value="0"/><PARAM id="inputGain" value="-2.5"/><PARAM id="calibrationMode" value="0"/></PARAMETERS>)", { 0, 0, -2.5f } },
        { "unknown parameters are ignored", R"(<PARAMETERS><PARAM id="outputGain" value="3"/><PARAM id="inputGain" value="1"/><PARAM id="calibrationMode" value="2"/><PARAM id="reactionPosition" value="2"/><EXTRA/></PARAMETERS>)", { 2, 2, 1.0f } },
    };

    for (const auto& c : cases)
    {
        ZarvAudioProcessor processor;
        // Reaction 2 and 5 dB are not the defaults, so a missing entry that merely kept the old
        // value would fail: the expected results are 1 and 0 dB.
        setValues (processor, { 2, 2, 5.0f });
        const auto blob = blobFromXml (c.xml);
        processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        EXPECT_EQ (valuesOf (processor), c.expected) << c.name;

        // Saved back in the one canonical order, without what the blob had beyond it.
        const auto saved = stateOf (processor);
        EXPECT_EQ (saved, canonicalStateFor (c.expected)) << c.name << ": saved back as\n"
                                                           << xmlOf (saved);
    }
}

TEST (StateBlob, InvalidBlobsChangeNothing)
{
    // The values are valid but differ from the 2, 2 and 3 dB set before each attempt, so even a
    // partly applied blob would be noticed.
    const juce::String goodXml = R"(<PARAMETERS><PARAM id="calibrationMode" value="0"/><PARAM id="reactionPosition" value="0"/><PARAM id="inputGain" value="-9"/></PARAMETERS>)";

    auto withLength = [&] (int length)
    {
        auto blob = blobFromXml (goodXml);
        auto* bytes = static_cast<juce::uint8*> (blob.getData());
        // Converting to unsigned first gives the two's complement bit pattern to cut into bytes,
        // lowest first: -20 is 0xffffffec and is stored as ec ff ff ff.
        const auto bits = static_cast<juce::uint32> (length);
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = static_cast<juce::uint8> (bits >> (8 * i));
        return blob;
    };

    auto wrongMagic = blobFromXml (goodXml);
    // Inverts just the marker's first byte, 0x56 to 0xa9, and leaves the length and the XML
    // intact, so the marker alone must cause the refusal.
    static_cast<juce::uint8*> (wrongMagic.getData())[0] ^= 0xff;

    auto truncated = blobFromXml (goodXml);
    // Keeps the 8 header bytes and 32 characters of XML, which end inside the first id. The length
    // field still states the full length.
    truncated.setSize (40);

    // The blob with another root holds a well-formed inputGain of -9, so it shows that the root's
    // name is checked before any child is applied.
    const std::pair<const char*, juce::MemoryBlock> blobs[] = {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (blobFromXml (goodXml).getData(), 8) },
        { "wrong magic", wrongMagic },
        { "zero length", withLength (0) },
        { "negative length", withLength (-20) },
        { "truncated XML", truncated },
        { "garbage", blobFromXml ("<<<not xml &&&") },
        { "other root", blobFromXml (R"(<SOMETHING><PARAM id="inputGain" value="-9"/></SOMETHING>)") },
        { "plain text", blobFromXml ("hello") },
    };

    for (const auto& [name, blob] : blobs)
    {
        ZarvAudioProcessor processor;
        setValues (processor, { 2, 2, 3.0f });
        processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        EXPECT_EQ (valuesOf (processor), (Values { 2, 2, 3.0f })) << name;
    }

    // A length field larger than the data is read only as far as the data goes.
    ZarvAudioProcessor processor;
    // Unlike the truncated blob, this one still contains its whole XML; only the stated length is
    // too large, so the values are restored.
    const auto huge = withLength (0x7fffffff);
    processor.setStateInformation (huge.getData(), static_cast<int> (huge.getSize()));
    EXPECT_EQ (valuesOf (processor), (Values { 0, 0, -9.0f }));
}
