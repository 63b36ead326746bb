/*
 * Cuts a text into characters, words or one whole line. unitAt() does the cutting; unitBefore()
 * and unitAfter() find the current unit with it and then call it again just outside that unit's
 * edge.
 */
#include "AtspiTextUnits.h"

#include "AtspiProtocol.h"

namespace
{
bool isSpaceAt (const juce::String& text, int index)
{
    return juce::CharacterFunctions::isWhitespace (text[index]);
}
} // namespace

AtspiTextUnits::Unit AtspiTextUnits::fromGranularity (std::uint32_t granularity)
{
    if (granularity == AtspiProtocol::granularityChar)
        return Unit::character;

    return granularity == AtspiProtocol::granularityWord ? Unit::word : Unit::line;
}

AtspiTextUnits::Unit AtspiTextUnits::fromBoundary (std::uint32_t boundary)
{
    if (boundary == AtspiProtocol::boundaryChar)
        return Unit::character;

    return boundary == AtspiProtocol::boundaryWordStart || boundary == AtspiProtocol::boundaryWordEnd ? Unit::word : Unit::line;
}

juce::Range<int> AtspiTextUnits::unitAt (const juce::String& text, int offset, Unit unit)
{
    const auto length = text.length();

    // These two checks keep the offset inside the text for all that follows. An empty text always
    // ends here with an empty range at 0.
    if (offset < 0)
        return { 0, 0 };

    if (offset >= length)
        return { length, length };

    switch (unit)
    {
        case Unit::character:
            return { offset, offset + 1 };

        case Unit::word:
        {
            // Grows both ways while the characters are of the same kind as the one at the offset.
            // In "mid gain", offset 5 gives 4 to 8, and offset 3 gives the space alone, 3 to 4.
            const auto space = isSpaceAt (text, offset);
            auto start = offset;
            auto end = offset + 1;

            while (start > 0 && isSpaceAt (text, start - 1) == space)
                --start;

            while (end < length && isSpaceAt (text, end) == space)
                ++end;

            return { start, end };
        }

        case Unit::line:
            break;
    }

    return { 0, length };
}

juce::Range<int> AtspiTextUnits::unitBefore (const juce::String& text, int offset, Unit unit)
{
    const auto current = unitAt (text, offset, unit);
    // An offset past the end counts as an empty unit there, so the unit before it is the last one:
    // offset 8 in "mid gain" gives 4 to 8.
    return current.getStart() > 0 ? unitAt (text, current.getStart() - 1, unit) : juce::Range<int> { 0, 0 };
}

juce::Range<int> AtspiTextUnits::unitAfter (const juce::String& text, int offset, Unit unit)
{
    const auto current = unitAt (text, offset, unit);
    const auto length = text.length();
    return current.getEnd() < length ? unitAt (text, current.getEnd(), unit) : juce::Range<int> { length, length };
}
