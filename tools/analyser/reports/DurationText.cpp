#include "reports/DurationText.h"

#include "reports/ReportFormatter.h"

#include <algorithm>
#include <cmath>

namespace
{
using ReportFormatter::format;

std::string minutesAndSeconds (long long wholeSeconds)
{
    return format ("%lld:%02lld", wholeSeconds / 60, wholeSeconds % 60);
}
} // namespace

std::string DurationText::hoursMinutesSeconds (double seconds)
{
    const auto whole = std::llround (seconds);
    return format ("%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
}

std::string DurationText::clock (double seconds)
{
    const auto whole = std::llround (seconds);
    return whole >= 3600 ? hoursMinutesSeconds (seconds) : minutesAndSeconds (whole);
}

std::string DurationText::minutesSeconds (double seconds)
{
    return minutesAndSeconds (std::llround (seconds));
}

std::string DurationText::minutesTenths (double seconds)
{
    // The seconds are printed as printf rounds them (which the recorded reports rely on); only
    // a rest that rounds up to 60.0 is carried into the minutes.
    auto minutes = (long long) (seconds / 60.0);
    auto rest = format ("%04.1f", seconds - (double) minutes * 60.0);

    if (rest == "60.0")
    {
        ++minutes;
        rest = "00.0";
    }

    return std::to_string (minutes) + ":" + rest;
}

std::string DurationText::minutesSecondsLeft (double seconds)
{
    return minutesAndSeconds ((long long) std::ceil (std::max (0.0, seconds)));
}
