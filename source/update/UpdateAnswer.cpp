#include "update/UpdateAnswer.h"

#include "text/StrictUtf8.h"

#include <cmath>
#include <limits>
#include <optional>

namespace
{
bool isDigit (juce::juce_wchar c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isExponentMark (juce::juce_wchar c) noexcept
{
    return c == 'e' || c == 'E';
}

/** Walks the text the way the framework's parser will, outside its strings, and refuses what
    would hurt that parser: it recurses once per nesting level (a few kilobytes of brackets
    overflow the stack), adds up a number's digits in a 64-bit integer and its exponent's in a
    32-bit one without checking for overflow, and after a '-' that no digit follows reads on
    past the end of the text. */
bool isWithinParserLimits (const juce::String& text)
{
    int depth = 0;
    int digitRun = 0;
    int digitLimit = UpdateAnswer::maxNumberDigits;
    juce::juce_wchar openQuote = 0, previous = 0, beforePrevious = 0;
    bool escaped = false;
    bool afterMinus = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (openQuote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == openQuote)
                openQuote = 0;

            continue;
        }

        if (isDigit (c))
        {
            if (digitRun == 0)
            {
                const auto isExponent = isExponentMark (previous) || ((previous == '+' || previous == '-') && isExponentMark (beforePrevious));
                digitLimit = isExponent ? UpdateAnswer::maxExponentDigits : UpdateAnswer::maxNumberDigits;
            }

            if (++digitRun > digitLimit)
                return false;

            afterMinus = false;
        }
        else
        {
            digitRun = 0;

            // The parser skips white space between a minus sign and its digits.
            if (afterMinus && ! juce::CharacterFunctions::isWhitespace (c))
                return false;

            if (c == '-')
                afterMinus = true;
            else if (c == '"' || c == '\'')
                openQuote = c;
            else if (c == '[' || c == '{')
            {
                if (++depth > UpdateAnswer::maxNestingDepth)
                    return false;
            }
            else if (c == ']' || c == '}')
                depth = juce::jmax (0, depth - 1);
        }

        beforePrevious = previous;
        previous = c;
    }

    return ! afterMinus;
}

/** The character a Windows-1252 byte stands for. */
juce::juce_wchar windows1252 (unsigned char byte) noexcept
{
    // 0x80 to 0x9f differ from Latin-1; the five unassigned bytes keep their values.
    static constexpr juce::juce_wchar high[32] = {
        0x20ac, 0x81, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8d, 0x017d, 0x8f,
        0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x9d, 0x017e, 0x0178
    };

    return byte >= 0x80 && byte < 0xa0 ? high[byte - 0x80] : static_cast<juce::juce_wchar> (byte);
}

/** A whole number of milliseconds, or nothing for anything else (text, booleans, fractions,
    and numbers beyond the 64-bit range, which the framework's conversion leaves undefined). */
std::optional<juce::int64> readMilliseconds (const juce::var& value)
{
    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64> (value);

    if (! value.isDouble())
        return std::nullopt;

    const auto asDouble = static_cast<double> (value);
    constexpr auto limit = 9.0e18;

    // Whole numbers only: a fractional part is the distance above the floor.
    if (! (std::abs (asDouble) < limit) || asDouble - std::floor (asDouble) > 0.0)
        return std::nullopt;

    return static_cast<juce::int64> (asDouble);
}
} // namespace

juce::String UpdateAnswer::textFromBytes (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > static_cast<size_t> (std::numeric_limits<int>::max() - 1))
        return {};

    const auto* bytes = static_cast<const unsigned char*> (data);

    // UTF-16 with its byte-order mark: the framework decodes it unit by unit, from a copy that
    // ends in zeros so that nothing past the data is ever read.
    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
    {
        juce::MemoryBlock terminated (size + 2, true);
        terminated.copyFrom (data, 0, size);
        return juce::String::createStringFromData (terminated.getData(), static_cast<int> (size));
    }

    auto* text = reinterpret_cast<const char*> (bytes);

    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        text += 3;
        size -= 3;
    }

    if (isStrictlyValidUtf8 (text, size))
        return juce::String::fromUTF8 (text, static_cast<int> (size));

    // Anything else is taken for Windows-1252, as the framework does.
    juce::String decoded;
    decoded.preallocateBytes (size * 3);

    for (size_t i = 0; i < size && text[i] != 0; ++i)
        decoded << juce::String::charToString (windows1252 (static_cast<unsigned char> (text[i])));

    return decoded;
}

juce::var UpdateAnswer::parse (const juce::String& text)
{
    if (! isWithinParserLimits (text))
        return {};

    return juce::JSON::parse (text);
}

UpdateAnswer UpdateAnswer::fromJson (const juce::var& json)
{
    UpdateAnswer answer;
    answer.updateAvailable = static_cast<bool> (json.getProperty (updateAvailableKey, false));

    if (! answer.updateAvailable)
        return answer;

    answer.isMajor = static_cast<bool> (json.getProperty (majorUpdateKey, false));
    answer.availableVersion = json.getProperty (availableVersionKey, {}).toString();
    answer.changelog = json.getProperty (changelogKey, {}).toString();
    answer.downloadUrl = json.getProperty (downloadUrlKey, {}).toString();
    return answer;
}

bool UpdateAnswer::isFreshCache (const juce::var& cached, const juce::String& currentVersion, juce::int64 nowMs, juce::int64 lifetimeMs)
{
    // Only a real object counts; a top-level array is a damaged cache.
    if (cached.getDynamicObject() == nullptr)
        return false;

    const auto checkedAtMs = cached.hasProperty (checkedAtKey) ? readMilliseconds (cached[checkedAtKey]) : juce::int64 { 0 };

    // Compared without subtracting, so that an absurd stored time cannot overflow.
    if (! checkedAtMs.has_value() || *checkedAtMs > nowMs || *checkedAtMs < nowMs - lifetimeMs)
        return false;

    return cached.getProperty (checkedVersionKey, {}).toString() == currentVersion;
}

juce::String UpdateAnswer::cacheText (const UpdateAnswer& answer, const juce::String& currentVersion, juce::int64 checkedAtMs)
{
    auto cached = std::make_unique<juce::DynamicObject>();
    cached->setProperty (checkedAtKey, checkedAtMs);
    cached->setProperty (checkedVersionKey, currentVersion);
    cached->setProperty (updateAvailableKey, answer.updateAvailable);
    cached->setProperty (majorUpdateKey, answer.isMajor);
    cached->setProperty (availableVersionKey, answer.availableVersion);
    cached->setProperty (changelogKey, answer.changelog);
    cached->setProperty (downloadUrlKey, answer.downloadUrl);

    return juce::JSON::toString (juce::var (cached.release())).replace ("\r\n", "\n").replace ("\n", "\r\n");
}
