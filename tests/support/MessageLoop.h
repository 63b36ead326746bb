#pragma once

#include <juce_events/juce_events.h>

namespace TestMessageLoop
{
/** Runs the message loop (the test's own thread) until the condition holds or five seconds
    have passed; true if the condition holds. */
template <typename Condition>
bool pumpUntil (Condition done)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;

    while (! done() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return done();
}

/** Runs the message loop for a moment, for what has no condition to wait on. */
inline void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }
} // namespace TestMessageLoop
