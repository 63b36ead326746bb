/*
 * Answers the text interface for objects that have a readable text. hasText() decides whether an
 * object offers the interface; callText() and writeTextProperty() rely on that answer and read the
 * text without checking again. Each call fetches the text afresh, so offsets are judged against
 * its current length. Texts are presented as read-only, without attributes or selections, and
 * pieces of them are cut by AtspiTextUnits.
 */
#include "AtspiInterfaces.h"
#include "AtspiObjectInfo.h"
#include "AtspiTextUnits.h"

using namespace AtspiProtocol;

namespace
{
std::optional<juce::String> textOf (AtspiRequest& request)
{
    // The root has no handler and so no text. An empty string is still a text: the optional holds
    // a value and the interface is offered with a length of 0.
    return request.handler() != nullptr ? AtspiObjectInfo::textOf (*request.handler()) : std::nullopt;
}

bool hasText (AtspiRequest& request)
{
    return textOf (request).has_value();
}

// Must be called only after hasText() has said yes, because the handler is used without a null
// check. A handler without a text interface reports its caret at 0.
int caretOffsetOf (AtspiRequest& request)
{
    if (auto* text = request.handler()->getTextInterface())
        return text->getTextInsertionOffset();

    return 0;
}

void writeEmptyAttributes (DBusMessageWriter& writer)
{
    // The array is empty but still needs its element signature, or the reader could not tell a
    // dictionary of strings from another array.
    writer.array ("{ss}", [] (DBusMessageWriter&) {});
}

// Sends the piece followed by its start and end, which a screen reader can use to ask for the next
// one. The function captures by reference, which works because reply() runs it before returning.
void replyPiece (AtspiRequest& request, const juce::String& text, juce::Range<int> range)
{
    request.reply ([&] (DBusMessageWriter& writer)
                   {
                       writer.string (text.substring (range.getStart(), range.getEnd()));
                       writer.int32 (range.getStart());
                       writer.int32 (range.getEnd()); });
}

void replyRectangle (AtspiRequest& request, juce::Rectangle<int> area)
{
    request.reply ([area] (DBusMessageWriter& writer)
                   { writer.structure ([area] (DBusMessageWriter& rectangle)
                                       {
                                           rectangle.int32 (area.getX());
                                           rectangle.int32 (area.getY());
                                           rectangle.int32 (area.getWidth());
                                           rectangle.int32 (area.getHeight()); }); });
}

bool callText (AtspiRequest& request)
{
    // Returns true once a member is recognised, even if the answer was an error, and false when
    // nothing has been sent. The optional is dereferenced unchecked, so hasText() must hold for
    // the object.
    const auto& member = request.member();
    const auto text = *textOf (request);
    const auto length = text.length();
    auto& arguments = request.arguments();

    if (member == "GetText")
    {
        const auto start = arguments.int32();
        const auto end = arguments.int32();

        // The comma sends the error first and then returns true, so that the caller does not
        // answer the same call again.
        if (! start.has_value() || ! end.has_value())
            return request.failInvalidArguments(), true;

        // An end of -1 means the end of the text.
        const auto from = juce::jlimit (0, length, *start);
        // The end is clamped to no less than the start, so a reversed range gives an empty string.
        // With a length of 5, start 2 and end -1 give 2 to 5, start 4 and end 1 give 4 to 4, and
        // start 9 gives 5 to 5.
        const auto to = *end < 0 ? length : juce::jlimit (from, length, *end);
        request.reply ([&] (DBusMessageWriter& writer)
                       { writer.string (text.substring (from, to)); });
    }
    else if (member == "GetStringAtOffset")
    {
        const auto offset = arguments.int32();
        const auto granularity = arguments.uint32();

        if (! offset.has_value() || ! granularity.has_value())
            return request.failInvalidArguments(), true;

        replyPiece (request, text, AtspiTextUnits::unitAt (text, *offset, AtspiTextUnits::fromGranularity (*granularity)));
    }
    else if (member == "GetTextAtOffset" || member == "GetTextBeforeOffset" || member == "GetTextAfterOffset")
    {
        const auto offset = arguments.int32();
        const auto boundary = arguments.uint32();

        if (! offset.has_value() || ! boundary.has_value())
            return request.failInvalidArguments(), true;

        const auto unit = AtspiTextUnits::fromBoundary (*boundary);
        // The last choice needs no test, since the branch admits only these three names. A new
        // name added to the condition above would fall into unitAfter().
        const auto range = member == "GetTextAtOffset"       ? AtspiTextUnits::unitAt (text, *offset, unit)
                           : member == "GetTextBeforeOffset" ? AtspiTextUnits::unitBefore (text, *offset, unit)
                                                             : AtspiTextUnits::unitAfter (text, *offset, unit);
        replyPiece (request, text, range);
    }
    else if (member == "GetCharacterAtOffset")
    {
        const auto offset = arguments.int32();

        if (! offset.has_value())
            return request.failInvalidArguments(), true;

        // The answer is the code point as a number, so A gives 65. An offset outside the text,
        // including one equal to its length, gives 0 instead of an error.
        const auto character = *offset >= 0 && *offset < length ? (std::int32_t) text[*offset] : 0;
        request.reply ([character] (DBusMessageWriter& writer)
                       { writer.int32 (character); });
    }
    else if (member == "GetAttributes" || member == "GetAttributeRun")
    {
        // One run without attributes spans the whole text, from 0 to its length, so a reader
        // stepping from run to run is done after the first.
        request.reply ([length] (DBusMessageWriter& writer)
                       {
                           writeEmptyAttributes (writer);
                           writer.int32 (0);
                           writer.int32 (length); });
    }
    else if (member == "GetDefaultAttributes" || member == "GetDefaultAttributeSet")
    {
        request.reply ([] (DBusMessageWriter& writer)
                       { writeEmptyAttributes (writer); });
    }
    else if (member == "GetAttributeValue")
    {
        request.reply ([] (DBusMessageWriter& writer)
                       { writer.string (""); });
    }
    else if (member == "GetCharacterExtents" || member == "GetRangeExtents")
    {
        // The whole object stands for any piece of its text: the panel draws its texts itself.
        arguments.int32();

        // GetRangeExtents carries a start and an end where GetCharacterExtents carries one offset.
        // The extra read brings the reader to the coordinate type, the only argument used here.
        if (member == "GetRangeExtents")
            arguments.int32();

        const auto type = arguments.uint32();

        if (! type.has_value())
            return request.failInvalidArguments(), true;

        // The component cannot be null here: having a text requires a handler, and the request has
        // a handler only when it has a component.
        replyRectangle (request, AtspiObjectInfo::boundsOf (*request.component(), *type));
    }
    else if (member == "GetOffsetAtPoint")
    {
        // No point is matched to a character, so the answer is -1, which is no valid offset.
        request.reply ([] (DBusMessageWriter& writer)
                       { writer.int32 (-1); });
    }
    else if (member == "GetNSelections")
    {
        request.reply ([] (DBusMessageWriter& writer)
                       { writer.int32 (0); });
    }
    else if (member == "GetSelection")
    {
        request.reply ([] (DBusMessageWriter& writer)
                       {
                           // Agrees with GetNSelections, which reports none: whatever index is
                           // asked for, the range is empty.
                           writer.int32 (0);
                           writer.int32 (0); });
    }
    else if (member == "GetBoundedRanges")
    {
        request.reply ([] (DBusMessageWriter& writer)
                       { writer.array ("(iisv)", [] (DBusMessageWriter&) {}); });
    }
    else if (member == "SetCaretOffset" || member == "AddSelection" || member == "RemoveSelection" || member == "SetSelection"
             || member == "ScrollSubstringTo" || member == "ScrollSubstringToPoint")
    {
        // The texts are read-only.
        request.reply ([] (DBusMessageWriter& writer)
                       { writer.boolean (false); });
    }
    else
    {
        // Nothing has been sent at this point, so answering the unknown member is left to the
        // caller.
        return false;
    }

    return true;
}

// The null marks the end of the list. A name added here also needs a branch in
// writeTextProperty().
const char* const textProperties[] { "CharacterCount", "CaretOffset", nullptr };

bool writeTextProperty (AtspiRequest& request, const juce::String& property, DBusMessageWriter& writer)
{
    std::int32_t number = 0;

    if (property == "CharacterCount")
        number = textOf (request)->length();
    else if (property == "CaretOffset")
        number = caretOffsetOf (request);
    else
        return false;

    // The variant is written only once the name has matched, so a false return leaves the writer
    // untouched.
    writer.variant ("i", [number] (DBusMessageWriter& value)
                    { value.int32 (number); });
    return true;
}

bool noSetting (AtspiRequest&, const juce::String&, DBusMessageReader&)
{
    return false;
}
} // namespace

// The entries are matched by position, so their order must follow the declaration of
// AtspiInterface.
const AtspiInterface atspiText { textInterface, hasText, callText, textProperties, writeTextProperty, noSetting };
