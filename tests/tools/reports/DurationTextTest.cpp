#include "reports/DurationText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Case
{
    double seconds;
    const char* hoursMinutesSeconds;
    const char* clock;
    const char* minutesSeconds;
    const char* minutesTenths;
    const char* minutesSecondsLeft;
};

// Around each carry (a second into a minute, a minute into an hour) and the rounding that
// decides it: the texts are read side by side in a report, so one clock must never say
// "1:60" while another says "2:00".
constexpr Case cases[] = {
    { 0.0, "0:00:00", "0:00", "0:00", "0:00.0", "0:00" },
    { 0.04, "0:00:00", "0:00", "0:00", "0:00.0", "0:01" },
    { 2.5, "0:00:03", "0:03", "0:03", "0:02.5", "0:03" },
    { 59.4, "0:00:59", "0:59", "0:59", "0:59.4", "1:00" },
    { 59.96, "0:01:00", "1:00", "1:00", "1:00.0", "1:00" },
    { 119.6, "0:02:00", "2:00", "2:00", "1:59.6", "2:00" },
    { 3599.5, "1:00:00", "1:00:00", "60:00", "59:59.5", "60:00" },
    { 3661.0, "1:01:01", "1:01:01", "61:01", "61:01.0", "61:01" },
    { 36000.0, "10:00:00", "10:00:00", "600:00", "600:00.0", "600:00" },
};

TEST (DurationText, EveryStyleRoundsAndCarriesAlike)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        EXPECT_EQ (DurationText::hoursMinutesSeconds (c.seconds), c.hoursMinutesSeconds);
        EXPECT_EQ (DurationText::clock (c.seconds), c.clock);
        EXPECT_EQ (DurationText::minutesSeconds (c.seconds), c.minutesSeconds);
        EXPECT_EQ (DurationText::minutesTenths (c.seconds), c.minutesTenths);
        EXPECT_EQ (DurationText::minutesSecondsLeft (c.seconds), c.minutesSecondsLeft);
    }
}

TEST (DurationText, TimeLeftNeverGoesBelowZero)
{
    EXPECT_EQ (DurationText::minutesSecondsLeft (-3.0), "0:00");
}
} // namespace
