// The AT-SPI bridge hears the panel's live readings on the refresh tick: noting them must not
// allocate, or the tick would. The global allocation functions of this test binary are
// replaced by counting ones (support/AllocationCounter.cpp).

#include "accessibility/linux/AtspiEventEmitter.h"
#include "editor/ZarvCanvas.h"
#include "engine/ZarvAudioProcessor.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

TEST (AnnouncementsOnTheRefreshTick, ReachTheBridgeWithoutAllocating)
{
    ZarvAudioProcessor processor;
    juce::Component window;
    ZarvCanvas canvas (processor);
    window.setSize (1320, 660);
    window.addAndMakeVisible (canvas);
    window.setVisible (true);

    AtspiObjectTree tree;
    AtspiEventEmitter emitter (tree);

    for (int tick = 0; tick < 20; ++tick)
    {
        // Every lamp and the meter move by a whole dB or more: each one announces, every tick.
        for (size_t band = 0; band < 4; ++band)
            processor.bandDeviationDb[band].store (-10.0f + 1.5f * (float) tick + (float) band);
        processor.inputLevelDb.store (-30.0f + 1.5f * (float) tick);

        const auto allocations = AllocationCounter::countAllocations ([&canvas]
                                                                      { canvas.timerCallback(); });

        ASSERT_EQ (allocations, 0) << "tick " << tick;
        ASSERT_EQ (emitter.getNumWaitingAnnouncements(), 5u) << "four lamps and the meter, each noted once";
    }
}
