#include "BundlesUnderTest.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace
{
/** One plug-in format the way a JUCE-based host meets it: the format, the built bundle and
        the channel layouts the format lets a host negotiate. */
struct HostedFormat
{
    const char* name;
    std::function<juce::AudioPluginFormat*()> createFormat;
    const char* bundlePath;
    bool canNegotiateMono;
    bool keepsParameterOrder;
};

std::ostream& operator<< (std::ostream& out, const HostedFormat& format)
{
    return out << format.name;
}

const juce::AudioChannelSet mono = juce::AudioChannelSet::mono();
const juce::AudioChannelSet stereo = juce::AudioChannelSet::stereo();

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}

struct ExpectedParameter
{
    const char* name;
    float defaultValue; // normalised
    float changedValue; // normalised, not a default
};

// Index 1 of three choices sits half-way, 0 dB of -10..+6 dB at 10/16. The changed values are
// "Extremo", "Rápida" and -3.5 dB.
const ExpectedParameter expectedParameters[] = { { "Modo de Calibracion", 0.5f, 1.0f },
                                                 { "Tiempo de Reaccion", 0.5f, 0.0f },
                                                 { "Ganancia de Entrada", 0.625f, 6.5f / 16.0f } };

/** A state blob of the processor that version 1.0.0 wrote (the engine tests' fixtures). */
juce::MemoryBlock firstReleaseState (const char* name)
{
    juce::MemoryBlock blob;
    const auto file = juce::File (GRUNDVIK_STATE_FIXTURES).getChildFile (name);
    EXPECT_TRUE (file.loadFileAsData (blob)) << file.getFullPathName();
    return blob;
}

/** The bytes with `from` replaced by `to`; empty unless `from` occurs exactly once. */
juce::MemoryBlock replacedOnce (const juce::MemoryBlock& bytes, const juce::MemoryBlock& from, const juce::MemoryBlock& to)
{
    const auto* begin = static_cast<const char*> (bytes.getData());
    const auto* end = begin + bytes.getSize();
    const auto* fromBegin = static_cast<const char*> (from.getData());
    const auto* found = std::search (begin, end, fromBegin, fromBegin + from.getSize());

    if (found == end || std::search (found + 1, end, fromBegin, fromBegin + from.getSize()) != end)
        return {};

    juce::MemoryBlock replaced (begin, static_cast<size_t> (found - begin));
    replaced.append (to.getData(), to.getSize());
    replaced.append (found + from.getSize(), static_cast<size_t> (end - found) - from.getSize());
    return replaced;
}

/** A host's state with the processor's own blob inside it replaced: VST3 keeps that blob, and
    the wrapper's own data after it, as the component state, in base64 in the host's XML; LV2
    keeps the blob as a base64 string in the state's Turtle. Empty unless the state holds
    `from` exactly once. */
juce::MemoryBlock withProcessorStateReplaced (const juce::MemoryBlock& hostState, const juce::MemoryBlock& from, const juce::MemoryBlock& to)
{
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
    {
        auto* component = xml->getChildByName ("IComponent");
        juce::MemoryBlock componentState;

        if (component == nullptr || ! componentState.fromBase64Encoding (component->getAllSubText()))
            return {};

        const auto replaced = replacedOnce (componentState, from, to);

        if (replaced.isEmpty())
            return {};

        component->deleteAllTextElements();
        component->addTextElement (replaced.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }

    const auto fromText = from.toBase64Encoding();
    const auto toText = to.toBase64Encoding();
    return replacedOnce (hostState, { fromText.toRawUTF8(), fromText.getNumBytesAsUTF8() }, { toText.toRawUTF8(), toText.getNumBytesAsUTF8() });
}

/** A host's state as text, for messages: the XML of a VST3 state, the Turtle of an LV2 one. */
std::string readable (const juce::MemoryBlock& hostState)
{
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
        return xml->toString().toStdString();

    return hostState.toString().toStdString();
}

class HostedPluginTest : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (juce::File (GetParam().bundlePath).exists()) << GetParam().bundlePath;

        // The manager owns the format, as in a host.
        formats.addFormat (GetParam().createFormat());
        ASSERT_EQ (formats.getNumFormats(), 1);
        formats.getFormat (0)->findAllTypesForFile (descriptions, GetParam().bundlePath);
        ASSERT_EQ (descriptions.size(), 1) << "the bundle should hold exactly one plug-in";
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        auto instance = formats.createPluginInstance (*descriptions[0], 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    /** The plug-in's own parameters, without the bypass switch that a format may add. */
    static juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance)
    {
        juce::Array<juce::AudioProcessorParameter*> result;

        for (auto* parameter : instance.getParameters())
            if (parameter != instance.getBypassParameter())
                result.add (parameter);

        return result;
    }

    /** The parameter the host shows under this name, or null. */
    static juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        for (auto* parameter : ownParameters (instance))
            if (parameter->getName (100) == name)
                return parameter;

        return nullptr;
    }

    /** Runs a few blocks, as a host does: formats deliver parameter changes in both directions
        with the audio (LV2 reports the plug-in's values back through its output port). */
    static void processSilence (juce::AudioPluginInstance& instance, int numBlocks)
    {
        juce::AudioBuffer<float> buffer (instance.getTotalNumOutputChannels(), 512);
        juce::MidiBuffer midi;

        for (int i = 0; i < numBlocks; ++i)
        {
            buffer.clear();
            instance.processBlock (buffer, midi);
        }
    }

    /** Gives every parameter its changed value, as a user would with the panel. */
    static void setChangedValues (juce::AudioPluginInstance& instance)
    {
        for (const auto& expected : expectedParameters)
        {
            auto* parameter = parameterNamed (instance, expected.name);
            ASSERT_NE (parameter, nullptr) << expected.name;
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (expected.changedValue);
            parameter->endChangeGesture();
        }
    }

    static juce::MemoryBlock stateOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock state;
        instance.getStateInformation (state);
        return state;
    }

    juce::AudioPluginFormatManager formats;
    juce::OwnedArray<juce::PluginDescription> descriptions;
};

TEST_P (HostedPluginTest, ReportsItsNameAndItsThreeParametersWithDefaults)
{
    EXPECT_EQ (descriptions[0]->name, "Grundvik");
    EXPECT_FALSE (descriptions[0]->isInstrument);

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Grundvik");

    const auto parameters = ownParameters (*instance);
    ASSERT_EQ (parameters.size(), 3);

    for (int i = 0; i < 3; ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.name);

        auto* parameter = parameterNamed (*instance, expected.name);
        ASSERT_NE (parameter, nullptr);
        EXPECT_NEAR (parameter->getDefaultValue(), expected.defaultValue, 1.0e-6f);
        EXPECT_NEAR (parameter->getValue(), expected.defaultValue, 1.0e-6f);

        // LV2 hosts list parameters in an order of their own (the framework's sorts them by
        // URI); the bundle's data keeps ours, which the LV2 bundle test checks.
        if (GetParam().keepsParameterOrder)
            EXPECT_EQ (parameters[i], parameter);
    }
}

TEST_P (HostedPluginTest, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (stereo, stereo)));
    EXPECT_TRUE (instance->setBusesLayout (layoutOf (stereo, stereo)));

    // An LV2 plug-in has a fixed set of ports, so its host can only offer the layout the
    // ports describe (stereo); VST3 hosts negotiate mono as well.
    EXPECT_EQ (instance->checkBusesLayoutSupported (layoutOf (mono, mono)), GetParam().canNegotiateMono);

    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (mono, stereo)));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (stereo, mono)));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::create5point1(),
                                                                 juce::AudioChannelSet::create5point1())));
}

TEST_P (HostedPluginTest, PassesAudioThroughBitIdentical)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // A layout the host negotiated; mono too where the format can offer it.
    std::vector<juce::AudioChannelSet> layouts { stereo };

    if (GetParam().canNegotiateMono)
        layouts.push_back (mono);

    std::mt19937 random (20240611);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);

    for (const auto& set : layouts)
    {
        SCOPED_TRACE (set.getDescription());
        ASSERT_TRUE (instance->setBusesLayout (layoutOf (set, set)));
        instance->prepareToPlay (48000.0, 512);

        for (const auto numSamples : { 512, 512, 100, 1, 512, 333, 512, 512 })
        {
            juce::AudioBuffer<float> buffer (set.size(), numSamples);

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < numSamples; ++i)
                    buffer.setSample (channel, i, sample (random));

            const juce::AudioBuffer<float> input (buffer);
            juce::MidiBuffer midi;
            instance->processBlock (buffer, midi);

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                EXPECT_EQ (std::memcmp (buffer.getReadPointer (channel),
                                        input.getReadPointer (channel),
                                        sizeof (float) * static_cast<size_t> (numSamples)),
                           0)
                    << "channel " << channel << " of a block of " << numSamples;
        }

        instance->releaseResources();
    }
}

TEST_P (HostedPluginTest, StateSavedByOneInstanceRestoresIntoAFreshOne)
{
    auto source = createInstance();
    ASSERT_NE (source, nullptr);
    source->prepareToPlay (48000.0, 512);
    setChangedValues (*source);
    processSilence (*source, 2);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    // Restored into a fresh instance, and from there saved and restored once more.
    for (int generation = 1; generation <= 2; ++generation)
    {
        SCOPED_TRACE (testing::Message() << "generation " << generation);

        auto restored = createInstance();
        ASSERT_NE (restored, nullptr);
        restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        restored->prepareToPlay (48000.0, 512);
        processSilence (*restored, 2);

        for (const auto& expected : expectedParameters)
        {
            auto* parameter = parameterNamed (*restored, expected.name);
            ASSERT_NE (parameter, nullptr) << expected.name;
            EXPECT_NEAR (parameter->getValue(), expected.changedValue, 1.0e-5f) << expected.name;
        }

        state.reset();
        restored->getStateInformation (state);
        ASSERT_GT (state.getSize(), 0u);
    }
}

TEST_P (HostedPluginTest, StateRestoredIntoAFreshInstanceSavesBackAsTheSameBytes)
{
    // A host that reloads a project and saves it again must see the same bytes: for a fresh
    // instance's state, for one with changed values, and for what a host holds from version
    // 1.0.0 after such a reload, whose processor blob lists the same values in another order.
    const struct
    {
        const char* name;
        bool changed;
        const char* writtenByFirstRelease;
        const char* reloadedByFirstRelease;
    } cases[] {
        { "fresh instance", false, "state-1.0.0-fresh.bin", "state-1.0.0-fresh-reloaded.bin" },
        { "changed values", true, "state-1.0.0-changed.bin", "state-1.0.0-changed-reloaded.bin" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto source = createInstance();
        ASSERT_NE (source, nullptr);
        source->prepareToPlay (48000.0, 512);

        if (c.changed)
            setChangedValues (*source);

        processSilence (*source, 2);
        const auto state = stateOf (*source);
        const auto reloadedByFirstRelease = withProcessorStateReplaced (state,
                                                                        firstReleaseState (c.writtenByFirstRelease),
                                                                        firstReleaseState (c.reloadedByFirstRelease));
        ASSERT_FALSE (reloadedByFirstRelease.isEmpty()) << "the host's state should hold the blob 1.0.0 wrote for these values:\n"
                                                        << readable (state);

        const std::pair<const char*, juce::MemoryBlock> restoredStates[] { { "its own state", state },
                                                                           { "the state 1.0.0 left after a reload", reloadedByFirstRelease } };

        for (const auto& [what, restoredState] : restoredStates)
        {
            SCOPED_TRACE (what);
            auto restored = createInstance();
            ASSERT_NE (restored, nullptr);
            restored->setStateInformation (restoredState.getData(), static_cast<int> (restoredState.getSize()));
            restored->prepareToPlay (48000.0, 512);
            processSilence (*restored, 2);

            const auto savedBack = stateOf (*restored);
            EXPECT_EQ (savedBack, state) << readable (state) << "\nsaved back as\n"
                                         << readable (savedBack);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    BuiltBundles,
    HostedPluginTest,
    testing::Values (HostedFormat { "VST3", []() -> juce::AudioPluginFormat*
                                    { return new juce::VST3PluginFormat(); },
                                    BundlesUnderTest::vst3.c_str(),
                                    true,
                                    true },
                     HostedFormat { "LV2", []() -> juce::AudioPluginFormat*
                                    { return new juce::LV2PluginFormat(); },
                                    BundlesUnderTest::lv2.c_str(),
                                    false,
                                    false }),
    [] (const testing::TestParamInfo<HostedFormat>& info)
    { return std::string (info.param.name); });
} // namespace
