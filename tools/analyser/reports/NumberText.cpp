#include "reports/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace NumberText
{
std::string fixed (double value, int decimals, bool showPlus)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", decimals, value);

    if (! std::isfinite (value))
        return text;

    // The rounded text decides, not the value: -0.04 and -1e-11 both come out as "-0.0".
    if (std::strtod (text, nullptr) == 0.0)
    {
        std::snprintf (text, sizeof (text), "%.*f", decimals, 0.0);
        return text;
    }

    return (showPlus && value > 0.0 ? "+" : "") + std::string (text);
}

std::string signedDb (double value)
{
    return fixed (value, 1, true) + " dB";
}
} // namespace NumberText
