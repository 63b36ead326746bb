#pragma once

#include <string>

/** How the analyser's outputs spell a length of time. The summary, the catalogue page, the
    report picture and the progress line all take their clock texts from here, so that they
    round the same way and a carried minute never shows as ":60". */
namespace DurationText
{
/** "h:mm:ss", rounded to the nearest second: a catalogue's total audio. */
std::string hoursMinutesSeconds (double seconds);

/** "m:ss" below an hour, "h:mm:ss" from an hour on, rounded to the nearest second: a file's
    length in the catalogue table. */
std::string clock (double seconds);

/** "m:ss", rounded to the nearest second, the minutes running on past 59: a time axis. */
std::string minutesSeconds (double seconds);

/** "m:ss.s", rounded to tenths, the minutes running on past 59: a short file's length. */
std::string minutesTenths (double seconds);

/** "m:ss", rounded up and never below 0:00: time left, which reads 0:00 only when nothing is. */
std::string minutesSecondsLeft (double seconds);
} // namespace DurationText
