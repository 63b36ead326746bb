// Counts the heap allocations made on this thread while the panel's refresh tick runs. The
// global allocation functions of this test binary are replaced by counting ones
// (support/AllocationCounter.cpp).

#include "editor/ZarvCanvas.h"
#include "engine/ZarvAudioProcessor.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

using AllocationCounter::countAllocations;

namespace
{
void setChoice (juce::AudioParameterChoice* parameter, int index)
{
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
}
} // namespace

TEST (RefreshTick, CounterSeesAllocations)
{
    // Guards the test below against a counter that counts nothing.
    const auto count = countAllocations ([]
                                         {
                                             int* volatile value = new int (7);
                                             delete value; });
    EXPECT_EQ (count, 1);
}

TEST (RefreshTick, AllocatesNothingWhileEveryWidgetChanges)
{
    ZarvAudioProcessor processor;
    juce::Component window; // a parent, as in the editor, so repaints travel upwards
    ZarvCanvas canvas (processor);
    window.setSize (1320, 660);
    window.addAndMakeVisible (canvas);
    window.setVisible (true);

    for (int tick = 0; tick < 20; ++tick)
    {
        const auto step = (float) tick;
        for (size_t band = 0; band < 4; ++band)
            processor.bandDeviationDb[band].store (-10.0f + step + (float) band);
        processor.inputLevelDb.store (-30.0f + step);
        setChoice (processor.reactionPositionParam, tick % 3);
        setChoice (processor.calibrationModeParam, (tick + 1) % 3);

        const auto count = countAllocations ([&canvas]
                                             { canvas.timerCallback(); });

        ASSERT_EQ (count, 0) << "tick " << tick;
        ASSERT_FLOAT_EQ (canvas.getLed (3).getDeviationDb(), -7.0f + step);
        ASSERT_TRUE (canvas.getReactionButton (tick % 3).getToggleState());
    }
}

TEST (RefreshTick, FirstTickAfterOpeningAllocatesNothingWithSteadyValues)
{
    ZarvAudioProcessor processor;
    ZarvCanvas canvas (processor);

    EXPECT_EQ (countAllocations ([&canvas]
                                 { canvas.timerCallback(); }),
               0);
    EXPECT_EQ (countAllocations ([&canvas]
                                 { canvas.timerCallback(); }),
               0);
}
