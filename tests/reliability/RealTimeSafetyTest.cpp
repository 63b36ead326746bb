#include "ReliabilityTestSupport.h"
#include "support/AllocationCounter.h"

#include <memory>
#include <thread>
#include <vector>

using namespace reliability_test;

namespace
{
/** Runs one block with the allocation counter on, and checks that nothing was allocated or
        freed and that the audio came out bit for bit as it went in. */
void processCountedBlock (ZarvAudioProcessor& processor, juce::AudioBuffer<float>& block)
{
    const juce::AudioBuffer<float> input (block);
    juce::MidiBuffer midi;
    long allocations = 0;
    long deallocations = 0;

    {
        const ScopedAllocationCounter counter;
        processor.processBlock (block, midi);
        allocations = counter.getAllocations();
        deallocations = counter.getDeallocations();
    }

    EXPECT_EQ (allocations, 0) << "block of " << block.getNumSamples() << " samples";
    EXPECT_EQ (deallocations, 0) << "block of " << block.getNumSamples() << " samples";
    EXPECT_TRUE (bitIdentical (block, input)) << "block of " << block.getNumSamples() << " samples";
    EXPECT_TRUE (midi.isEmpty());
}
} // namespace

TEST (AllocationCounterTest, SeesAllocationsOfThisThreadOnly)
{
    const ScopedAllocationCounter counter;

    {
        auto owned = std::make_unique<int> (3);
        std::vector<double> many (1000);
        juce::String text ("a string long enough to live on the heap, not in a small buffer");
    }

    EXPECT_GE (counter.getAllocations(), 3);
    EXPECT_EQ (counter.getAllocations(), counter.getDeallocations());

    const auto before = counter.getAllocations();
    std::thread other ([]
                       { std::vector<double> elsewhere (1000); });
    other.join();

    // Starting the thread allocates its state here, but the vector inside it is not counted.
    EXPECT_LE (counter.getAllocations() - before, 2);
}

TEST (RealTimeSafetyTest, ProcessBlockNeitherAllocatesNorTouchesTheAudio)
{
    // Blocks after prepareToPlay(48000, 512): the first one, ordinary ones, shorter ones, one
    // larger than announced, one larger than the scratch buffer (worked through in chunks).
    const int blockSizes[] = { 512, 512, 64, 1, 512, 4096, 20000, 512 };

    for (const auto channels : { 1, 2 })
    {
        SCOPED_TRACE (testing::Message() << channels << " channel(s)");
        ZarvAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);

        unsigned seed = 1;

        for (const auto numSamples : blockSizes)
        {
            auto block = makeNastyNoise (channels, numSamples, seed++);
            processCountedBlock (processor, block);
        }

        // Preparing again (a new rate, a smaller block size) leaves the audio thread just as
        // allocation-free.
        processor.releaseResources();
        processor.prepareToPlay (96000.0, 64);

        for (const auto numSamples : blockSizes)
        {
            auto block = makeNastyNoise (channels, numSamples, seed++);
            processCountedBlock (processor, block);
        }
    }
}

TEST (RealTimeSafetyTest, TheMeterOnItsOwnNeitherAllocatesNorFrees)
{
    // What the analyser and other callers drive without a processor: every channel count the
    // meter has a loop for, blocks longer than its scratch buffer, and every setting.
    const int blockSizes[] = { 512, 1, 4096, 70000, 333 };
    LowEndMeter meter;
    ASSERT_TRUE (meter.prepare (44100.0, 512));
    unsigned seed = 200;

    for (const auto channels : { 1, 2, 5 })
        for (const auto numSamples : blockSizes)
        {
            SCOPED_TRACE (testing::Message() << channels << " channel(s), " << numSamples << " samples");
            const auto block = makeNastyNoise (channels, numSamples, seed++);
            const LowEndMeter::Settings settings { (int) seed % 3, (int) (seed / 3) % 3, (float) (seed % 17) - 10.0f };
            long allocations = 0;
            long deallocations = 0;

            {
                const ScopedAllocationCounter counter;
                EXPECT_TRUE (meter.process (block.getArrayOfReadPointers(), channels, numSamples, settings));
                allocations = counter.getAllocations();
                deallocations = counter.getDeallocations();
            }

            EXPECT_EQ (allocations, 0);
            EXPECT_EQ (deallocations, 0);
        }
}

TEST (RealTimeSafetyTest, EveryParameterSettingStaysAllocationFreeAndTransparent)
{
    ZarvAudioProcessor processor;
    ASSERT_NE (processor.calibrationModeParam, nullptr);
    ASSERT_NE (processor.reactionPositionParam, nullptr);
    ASSERT_NE (processor.inputGainParam, nullptr);
    processor.prepareToPlay (44100.0, 256);

    unsigned seed = 100;

    for (const auto mode : { 0, 1, 2 })
        for (const auto reaction : { 0, 1, 2 })
            for (const auto gainDb : { -10.0f, 0.0f, 6.0f })
            {
                SCOPED_TRACE (testing::Message() << "mode " << mode << ", reaction " << reaction << ", gain " << gainDb);

                // Parameter changes arrive from the message thread; only the block is counted.
                setPlain (*processor.calibrationModeParam, static_cast<float> (mode));
                setPlain (*processor.reactionPositionParam, static_cast<float> (reaction));
                setPlain (*processor.inputGainParam, gainDb);

                auto block = makeNastyNoise (2, 256, seed++);
                processCountedBlock (processor, block);
                expectPublishedValuesSane (processor);
            }
}
