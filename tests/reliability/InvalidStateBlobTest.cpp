#include "ReliabilityTestSupport.h"

#include <cstdint>
#include <vector>

using namespace reliability_test;

namespace
{
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t magic = 0x21324356;

void appendLittleEndian (Bytes& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back (static_cast<std::uint8_t> (value >> shift));
}

/** A blob laid out like the framework's binary-wrapped XML, with a length field of our
        choosing and an optional terminating zero. */
Bytes wrap (const std::string& text, std::uint32_t magicNumber, std::uint32_t length, bool terminate = true)
{
    Bytes bytes;
    appendLittleEndian (bytes, magicNumber);
    appendLittleEndian (bytes, length);
    bytes.insert (bytes.end(), text.begin(), text.end());

    if (terminate)
        bytes.push_back (0);

    return bytes;
}

Bytes wrap (const std::string& text)
{
    return wrap (text, magic, static_cast<std::uint32_t> (text.size()));
}

const std::string validXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>"
                             "<PARAM id=\"calibrationMode\" value=\"0\"/>"
                             "<PARAM id=\"reactionPosition\" value=\"0\"/>"
                             "<PARAM id=\"inputGain\" value=\"5\"/></PARAMETERS>";

/** A processor whose parameters all differ from their defaults and from validXml's values. */
struct ConfiguredProcessor
{
    ConfiguredProcessor()
    {
        setPlain (*processor.calibrationModeParam, 2.0f);
        setPlain (*processor.reactionPositionParam, 2.0f);
        setPlain (*processor.inputGainParam, -3.5f);
        processor.getStateInformation (before);
    }

    void restore (const Bytes& blob)
    {
        processor.setStateInformation (blob.empty() ? nullptr : blob.data(), static_cast<int> (blob.size()));
    }

    void expectUnchanged()
    {
        EXPECT_EQ (processor.calibrationModeParam->getIndex(), 2);
        EXPECT_EQ (processor.reactionPositionParam->getIndex(), 2);
        EXPECT_FLOAT_EQ (processor.inputGainParam->get(), -3.5f);

        juce::MemoryBlock after;
        processor.getStateInformation (after);
        EXPECT_TRUE (after == before);
    }

    ZarvAudioProcessor processor;
    juce::MemoryBlock before;
};
} // namespace

TEST (InvalidStateBlobTest, ValidBlobOfTheTableIsAccepted)
{
    // Guards the table below: its blobs differ from this one only in what makes them invalid.
    ConfiguredProcessor configured;
    configured.restore (wrap (validXml));

    EXPECT_EQ (configured.processor.calibrationModeParam->getIndex(), 0);
    EXPECT_EQ (configured.processor.reactionPositionParam->getIndex(), 0);
    EXPECT_FLOAT_EQ (configured.processor.inputGainParam->get(), 5.0f);
}

TEST (InvalidStateBlobTest, EveryInvalidBlobChangesNothing)
{
    const auto validLength = static_cast<std::uint32_t> (validXml.size());
    const auto halfXml = validXml.substr (0, validXml.size() / 2);

    Bytes randomBytes (300);
    std::mt19937 random (7);

    for (auto& byte : randomBytes)
        byte = static_cast<std::uint8_t> (random());

    const std::string garbage (randomBytes.begin(), randomBytes.end());

    struct Case
    {
        const char* name;
        Bytes blob;
    };

    const Case cases[] = {
        { "empty", {} },
        { "one byte", { 0x56 } },
        { "magic and length only", wrap ("", magic, validLength, false) },
        { "nine bytes", wrap ("<", magic, 1, false) },
        { "wrong magic", wrap (validXml, 0x21324357, validLength) },
        { "magic byte-swapped", wrap (validXml, 0x56433221, validLength) },
        { "zero length", wrap (validXml, magic, 0) },
        { "negative length", wrap (validXml, magic, static_cast<std::uint32_t> (-5)) },
        { "most negative length", wrap (validXml, magic, 0x80000000u) },
        { "huge length over a cut-off document", wrap (halfXml, magic, 0x7fffffffu, false) },
        { "length shorter than the document", wrap (validXml, magic, validLength / 2) },
        { "not XML", wrap ("this is not XML at all") },
        { "random bytes", wrap (garbage) },
        { "unclosed root", wrap ("<PARAMETERS><PARAM id=\"inputGain\" value=\"5\"/>") },
        { "mismatched tags", wrap ("<PARAMETERS><PARAM id=\"inputGain\" value=\"5\"></PARAMETERS>") },
        { "other root", wrap ("<SETTINGS><PARAM id=\"inputGain\" value=\"5\"/></SETTINGS>") },
        { "root with a similar name", wrap ("<PARAMETERSX><PARAM id=\"inputGain\" value=\"5\"/></PARAMETERSX>") },
        { "a raw XML document without the binary wrapper", Bytes (validXml.begin(), validXml.end()) },
        // The framework's reader loops for ever on these (found by the fuzzer): a processing
        // instruction followed by text inside an element.
        { "processing instruction before text in the root",
          wrap ("<?xml version=\"1.0\"?> <PARAMETERS><?pi x?>text<PARAM id=\"inputGain\" value=\"5\"/></PARAMETERS>") },
        { "processing instruction inside an attribute-less child",
          wrap ("<?xml version=\"1.0\"?> <parameters><PARi d=\"react:<?xml version=\"1.0\" encoding=\"UTF-8\"?>tGain\" value=-\"6\"/></param}eters>") },
        // The framework's strings and XML reader step past the end over a malformed UTF-8 lead
        // byte (found by the fuzzer).
        { "text that is not UTF-8", wrap ("<?xml \xff\xff\xff\xff\xff\xff\xff\xff\xff?> <PARAMETERS/>") },
        { "lead bytes without continuation bytes", wrap ("<?xml ver\xc3\xc3\xc3\xc3\xc3\xc3\xc3\xc3\xc3\xc3?> <PARAMETERS/>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ConfiguredProcessor configured;
        configured.restore (c.blob);
        configured.expectUnchanged();
    }
}

TEST (InvalidStateBlobTest, EveryTruncationOfARealBlobIsIgnored)
{
    // A blob that a host cut short while saving or loading its project: every prefix that lacks
    // part of the document must leave the parameters alone. (Dropping only the final zero byte
    // leaves a complete document, which is still a valid blob.)
    ZarvAudioProcessor source;
    setPlain (*source.inputGainParam, 4.0f);
    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    ASSERT_GT (blob.getSize(), 9u);

    const auto* bytes = static_cast<const std::uint8_t*> (blob.getData());

    for (size_t size = 0; size + 1 < blob.getSize(); ++size)
    {
        SCOPED_TRACE (testing::Message() << "first " << size << " of " << blob.getSize() << " bytes");
        ConfiguredProcessor configured;
        configured.restore (Bytes (bytes, bytes + size));
        configured.expectUnchanged();
    }
}

TEST (InvalidStateBlobTest, ABlobWrittenAfterAnyRestoreRestoresTheSameValues)
{
    // The framework's reader keeps an attribute written twice; a restored tree then read one
    // "id" and wrote back another, so that saving and reloading changed the settings (found by
    // the fuzzer). Foreign content in the document is not carried into the next save either.
    const std::string documents[] = {
        "<parameters><PARAM id=\"calibrationMode\" value=\"3\"/><PARAM id=\"reactionPosition\" id=\"inputGain\" value=\"6\"/></parameters>",
        "<PARAMETERS extra=\"1\"><PARAM id=\"inputGain\" value=\"-2.5\" value=\"4\"/><OTHER id=\"calibrationMode\" value=\"0\"/><junk/></PARAMETERS>",
        "<PARAMETERS><PARAM id=\"reactionPosition\"/><PARAM id=\"reactionPosition\" value=\"0\"/></PARAMETERS>",
    };

    for (const auto& document : documents)
    {
        SCOPED_TRACE (document);
        ConfiguredProcessor configured;
        configured.restore (wrap (document));

        juce::MemoryBlock saved;
        configured.processor.getStateInformation (saved);

        ZarvAudioProcessor reloaded;
        reloaded.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (reloaded.getParameters()[i]->getValue(), configured.processor.getParameters()[i]->getValue()) << i;

        juce::MemoryBlock savedAgain;
        reloaded.getStateInformation (savedAgain);
        EXPECT_TRUE (savedAgain == saved);
    }
}

TEST (InvalidStateBlobTest, HostileValuesInAWellFormedBlobLeaveEveryParameterInRange)
{
    // "1e3033720358469" overflows the framework's number reader (found by the fuzzer).
    const char* hostileValues[] = { "nan", "NaN", "inf", "-inf", "1e999", "-1e999", "1e30", "-1e30", "", "abc", "0x10", "2.5e", "--3",
                                    "1e3033720358469", "-1E-99999999999" };

    for (const auto* value : hostileValues)
    {
        SCOPED_TRACE (testing::Message() << "value \"" << value << "\"");

        std::string xml = "<PARAMETERS>";

        for (const auto* id : { "calibrationMode", "reactionPosition", "inputGain" })
            xml += std::string ("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>";

        xml += "</PARAMETERS>";

        ConfiguredProcessor configured;
        configured.restore (wrap (xml));

        auto& processor = configured.processor;

        for (auto* parameter : processor.getParameters())
        {
            const auto normalised = parameter->getValue();
            EXPECT_TRUE (std::isfinite (normalised)) << parameter->getName (100);
            EXPECT_GE (normalised, 0.0f) << parameter->getName (100);
            EXPECT_LE (normalised, 1.0f) << parameter->getName (100);
        }

        EXPECT_GE (processor.calibrationModeParam->getIndex(), 0);
        EXPECT_LE (processor.calibrationModeParam->getIndex(), 2);
        EXPECT_GE (processor.reactionPositionParam->getIndex(), 0);
        EXPECT_LE (processor.reactionPositionParam->getIndex(), 2);

        const auto gain = processor.inputGainParam->get();
        EXPECT_TRUE (std::isfinite (gain));
        EXPECT_GE (gain, -10.0f);
        EXPECT_LE (gain, 6.0f);

        // And the analysis keeps working with whatever was restored.
        processor.prepareToPlay (48000.0, 512);
        auto block = makeNastyNoise (2, 512, 3);
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
        expectPublishedValuesSane (processor);
    }
}
