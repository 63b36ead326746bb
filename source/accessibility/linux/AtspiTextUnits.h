#pragma once

#include <juce_core/juce_core.h>

/** The pieces of a text a screen reader walks through: characters, words, and the whole text,
    which is the one line, sentence and paragraph of a control's reading. Offsets count
    characters (Unicode code points), as AT-SPI does. */
namespace AtspiTextUnits
{
/** The unit a text offset asks for. */
enum class Unit
{
    character,
    word,
    line
};

/** The unit of a granularity of GetStringAtOffset (char, word, sentence, line, paragraph). */
Unit fromGranularity (std::uint32_t granularity);

/** The unit of a boundary type of GetTextAtOffset and its neighbours (char, word start or
    end, sentence start or end, line start or end). */
Unit fromBoundary (std::uint32_t boundary);

/** The range of the unit that holds the offset: a character, a word (a run of characters
    other than white space, or a run of white space between them), or the whole text. An
    offset outside the text gives an empty range at the nearest end. */
juce::Range<int> unitAt (const juce::String& text, int offset, Unit unit);

/** The unit before the one holding the offset, or an empty range at 0. */
juce::Range<int> unitBefore (const juce::String& text, int offset, Unit unit);

/** The unit after the one holding the offset, or an empty range at the end. */
juce::Range<int> unitAfter (const juce::String& text, int offset, Unit unit);
} // namespace AtspiTextUnits
