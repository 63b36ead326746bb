#pragma once

#include <juce_events/juce_events.h>

namespace TestMessageLoop
{
/** Runs the message loop (the test's own thread) until the condition holds or the time (five
    seconds unless given) has passed; true if the condition holds. */
template <typename Condition>
bool pumpUntil (Condition done, int timeoutMs = 5000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (! done() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

    return done();
}

/** Runs the message loop for this many milliseconds. */
inline void pumpFor (int milliseconds)
{
    pumpUntil ([] { return false; }, milliseconds);
}

/** Runs the message loop for a moment, for what has no condition to wait on. */
inline void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }
} // namespace TestMessageLoop
