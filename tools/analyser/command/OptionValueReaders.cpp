/*
 * Turns the text of command line options into typed settings: strict parsers or a lookup in a list
 * of names give a value, which is checked and then stored. Each reader writes to the options after
 * its checks have passed, so a refused value leaves the earlier setting in place.
 */
#include "command/OptionValueReaders.h"

#include "text/TextUtf8.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
// Accepts text that is a number from end to end: "3.5" gives 3.5, while "3.5dB" stops the parse at
// the d and gives nothing.
std::optional<double> parseNumber (const juce::String& text)
{
    const auto s = text.trim().toStdString();

    if (s.empty())
        return std::nullopt;

    char* end = nullptr;
    // strtod leaves errno alone on success, so an old error would otherwise be taken for one of
    // this call.
    errno = 0;
    const auto value = std::strtod (s.c_str(), &end);

    // errno reports values out of double's range; the isfinite test refuses "inf" and "nan", which
    // strtod accepts.
    if (errno != 0 || end != s.c_str() + s.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

// Like parseNumber but for whole decimal numbers: "010" is 10, while "4.0" and "0x10" leave
// characters unread and are refused.
std::optional<long long> parseInteger (const juce::String& text)
{
    const auto s = text.trim().toStdString();

    if (s.empty())
        return std::nullopt;

    char* end = nullptr;
    errno = 0;
    const auto value = std::strtoll (s.c_str(), &end, 10);

    if (errno != 0 || end != s.c_str() + s.size())
        return std::nullopt;

    return value;
}

/** Lower case, with the accented a of "Rápida" spelt plainly. */
juce::String normaliseChoice (const juce::String& text)
{
    // Both accented capitals and small letters are replaced before lowering, so "RÁPIDA" and
    // "rapida" compare equal.
    return text.trim().replace (utf8 ("á"), "a").replace (utf8 ("Á"), "a").toLowerCase();
}

// Gives the position of the matching name, which the callers store as the setting itself.
std::optional<int> findChoice (const juce::String& text, const juce::StringArray& names)
{
    const auto wanted = normaliseChoice (text);

    for (int i = 0; i < names.size(); ++i)
        if (normaliseChoice (names[i]) == wanted)
            return i;

    return std::nullopt;
}

juce::String quoted (const juce::String& text)
{
    return utf8 ("«") + text + utf8 ("»");
}

// The order matters: "balanceado" is stored as 1, so moving a name changes what the option sets.
const juce::StringArray modeNames { "plano", "balanceado", "extremo" };
const juce::StringArray reactionNames { "rapida", "normal", "lenta" };
} // namespace

juce::String OptionValueReaders::mode (AnalyserOptions& options, const juce::String& value)
{
    const auto index = findChoice (value, modeNames);

    if (! index)
        return utf8 ("--mode: valor no válido ") + quoted (value) + " (plano, balanceado o extremo)";

    options.settings.calibrationMode = *index;
    return {};
}

juce::String OptionValueReaders::reaction (AnalyserOptions& options, const juce::String& value)
{
    const auto index = findChoice (value, reactionNames);

    if (! index)
        return utf8 ("--reaction: valor no válido ") + quoted (value) + utf8 (" (rápida, normal o lenta)");

    options.settings.reactionPosition = *index;
    return {};
}

juce::String OptionValueReaders::gain (AnalyserOptions& options, const juce::String& value)
{
    const auto gain = parseNumber (value);

    if (! gain)
        return "--gain: " + quoted (value) + utf8 (" no es un número");

    // Both limits are allowed values. The message spells the range out as text, so a change to the
    // constants has to be carried into it.
    if (*gain < AnalysisSettings::minInputGainDb || *gain > AnalysisSettings::maxInputGainDb)
        return "--gain: " + value.trim() + utf8 (" dB está fuera del rango de -10 a 6 dB");

    options.settings.inputGainDb = (float) *gain;
    return {};
}

juce::String OptionValueReaders::block (AnalyserOptions& options, const juce::String& value)
{
    const auto size = parseInteger (value);

    // Compared as long long before the cast to int, so a huge number is refused rather than
    // wrapped. As with the gain, the message repeats the limits as text.
    if (! size || *size < AnalysisSettings::minBlockSize || *size > AnalysisSettings::maxBlockSize)
        return "--block: " + quoted (value) + " debe ser un entero entre 1 y 1048576";

    options.settings.blockSize = (int) *size;
    return {};
}

juce::String OptionValueReaders::settle (AnalyserOptions& options, const juce::String& value)
{
    const auto seconds = parseNumber (value);

    // Testing for a missing value first keeps the comparisons from reading an empty optional;
    // 86400 is 24 × 60 × 60.
    if (! seconds || *seconds < 0.0 || *seconds > 86400.0)
        return "--settle: " + quoted (value) + utf8 (" debe ser un número de segundos entre 0 y 86400");

    options.settleSeconds = *seconds;
    return {};
}

juce::String OptionValueReaders::checkShare (AnalyserOptions& options, const juce::String& value)
{
    // "50 %" becomes "50 " here, and parseNumber trims the space that is left.
    const auto percent = parseNumber (value.trimCharactersAtEnd ("%"));

    if (! percent || *percent < 0.0 || *percent > 100.0)
        return "--check-share: " + quoted (value) + " debe ser un porcentaje entre 0 y 100";

    options.checkSharePercent = *percent;
    return {};
}

juce::String OptionValueReaders::jobs (AnalyserOptions& options, const juce::String& value)
{
    const auto count = parseInteger (value);

    if (! count || *count < 1 || *count > AnalyserOptions::maxJobs)
        return "--jobs: " + quoted (value) + " debe ser un entero entre 1 y " + juce::String (AnalyserOptions::maxJobs);

    options.jobs = (int) *count;
    return {};
}

juce::String OptionValueReaders::html (AnalyserOptions& options, const juce::String& value)
{
    // Any other text is kept as given; whether it can be written is not tested here.
    if (value == "-")
        return utf8 ("--html: indica un archivo; la página no va a la salida estándar");

    options.htmlPath = value;
    return {};
}
