// The Standalone's real-time path on JACK allocates nothing: a period from the server through
// the JACK device (sliced when it is longer than the callback was prepared for), the silent
// outputs, the processor's player and the processor. The global allocation functions of this
// test binary are replaced by counting ones (tests/support/AllocationCounter.cpp).

#include "FakeJackServer.h"
#include "JackDeviceType.h"
#include "StandaloneProcessorHost.h"
#include "engine/ZarvAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

TEST (JackPeriodAllocation, APeriodThroughTheWholeAudioPathAllocatesNothing)
{
    FakeJackServer server;
    server.bufferSize = 256;
    server.addProgram ("reproductor", 2, 0);

    juce::PropertySet settings;
    StandaloneProcessorHost host (
        settings, []
        { return std::make_unique<ZarvAudioProcessor>(); },
        [] (juce::OwnedArray<juce::AudioIODeviceType>& types)
        { types.add (new JackDeviceType ({ FakeJackServer::load }, 2, 2)); });
    ASSERT_NE (host.getDeviceManager().getCurrentAudioDevice(), nullptr);

    FakeJackServer::library().connect (nullptr, "reproductor:capture_1", "Grundvik:in_1");
    server.changeBufferSize (4096); // sixteen slices of the 256 prepared for
    TestMessageLoop::pump();

    const auto tone = [] (jack_nframes_t sample)
    { return 0.5f * (float) std::sin (0.0065 * sample); };

    for (int period = 0; period < 8; ++period)
    {
        server.prepareCycle (4096, tone);
        long allocations = 0, deallocations = 0;

        {
            const ScopedAllocationCounter counter;
            server.processCycle (4096);
            allocations = counter.getAllocations();
            deallocations = counter.getDeallocations();
        }

        EXPECT_EQ (allocations, 0) << "period " << period;
        EXPECT_EQ (deallocations, 0) << "period " << period;
    }

    EXPECT_GT (dynamic_cast<ZarvAudioProcessor&> (host.getProcessor()).inputLevelDb.load(), -20.0f) << "the periods were analysed";
}
