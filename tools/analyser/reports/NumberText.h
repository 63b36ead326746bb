#pragma once

#include <string>

/** Numbers as people read them in the reports: a fixed number of decimals, and a value that
    rounds to zero written as zero, never as "-0.0" (printf keeps the sign of -0.03 when it
    rounds it away). */
namespace NumberText
{
/** The value with the given decimals; with showPlus a "+" before positive values. A value
    that rounds to zero has no sign at all. Not-finite values are written as printf does. */
std::string fixed (double value, int decimals, bool showPlus = false);

/** A signed level difference in dB with one decimal: "+2.3 dB", "-1.0 dB", "0.0 dB". */
std::string signedDb (double value);
} // namespace NumberText
