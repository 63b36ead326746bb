/*
 * Walks a message's arguments with a libdbus iterator, checking the wire type before each value is
 * taken out. The public reads go through one typed helper that advances only on a match, so a
 * caller can try another type at the same position after an empty result. Containers yield a
 * second reader with its own iterator. Readers hold no reference to the message, so it has to
 * outlive them.
 */
#include "DBusMessageReader.h"

DBusMessageReader::DBusMessageReader (const DBusLibrary& library, DBusMessage* message)
    : dbus (&library)
{
    // libdbus returns false here for a message without arguments; the flag then makes every read
    // return nothing.
    hasArguments = dbus->message_iter_init (message, &iter) != 0;
}

DBusMessageReader::DBusMessageReader (const DBusLibrary& library, const DBusMessageIter& position)
    : dbus (&library)
    , iter (position)
    , hasArguments (true)
{
}

bool DBusMessageReader::atEnd() const
{
    return ! hasArguments || dbus->message_iter_get_arg_type (const_cast<DBusMessageIter*> (&iter)) == DBUS_TYPE_INVALID;
}

// Value must be the C type libdbus stores for the given type code, since the value is written
// straight into its memory.
template <typename Value>
std::optional<Value> DBusMessageReader::basic (int type)
{
    if (atEnd() || dbus->message_iter_get_arg_type (&iter) != type)
        return std::nullopt;

    Value value {};
    dbus->message_iter_get_basic (&iter, &value);
    dbus->message_iter_next (&iter);
    return value;
}

std::optional<std::int32_t> DBusMessageReader::int32()
{
    return basic<dbus_int32_t> (DBUS_TYPE_INT32);
}

std::optional<std::uint32_t> DBusMessageReader::uint32()
{
    return basic<dbus_uint32_t> (DBUS_TYPE_UINT32);
}

std::optional<bool> DBusMessageReader::boolean()
{
    if (const auto value = basic<dbus_bool_t> (DBUS_TYPE_BOOLEAN))
        return *value != 0;

    return std::nullopt;
}

std::optional<double> DBusMessageReader::number()
{
    if (atEnd())
        return std::nullopt;

    // The type is peeked first, so the matching read below cannot come back empty and is
    // dereferenced directly. 64-bit integers beyond 2^53 may be rounded by the conversion to
    // double.
    switch (dbus->message_iter_get_arg_type (&iter))
    {
        case DBUS_TYPE_DOUBLE:
            return basic<double> (DBUS_TYPE_DOUBLE);
        case DBUS_TYPE_INT32:
            return (double) *basic<dbus_int32_t> (DBUS_TYPE_INT32);
        case DBUS_TYPE_UINT32:
            return (double) *basic<dbus_uint32_t> (DBUS_TYPE_UINT32);
        case DBUS_TYPE_INT16:
            return (double) *basic<dbus_int16_t> (DBUS_TYPE_INT16);
        case DBUS_TYPE_UINT16:
            return (double) *basic<dbus_uint16_t> (DBUS_TYPE_UINT16);
        case DBUS_TYPE_INT64:
            return (double) *basic<dbus_int64_t> (DBUS_TYPE_INT64);
        case DBUS_TYPE_UINT64:
            return (double) *basic<dbus_uint64_t> (DBUS_TYPE_UINT64);
        case DBUS_TYPE_BYTE:
            return (double) *basic<unsigned char> (DBUS_TYPE_BYTE);
        default:
            return std::nullopt;
    }
}

std::optional<juce::String> DBusMessageReader::string()
{
    if (atEnd())
        return std::nullopt;

    const auto type = dbus->message_iter_get_arg_type (&iter);

    if (type != DBUS_TYPE_STRING && type != DBUS_TYPE_OBJECT_PATH)
        return std::nullopt;

    // libdbus has checked that the text is valid UTF-8.
    if (const auto text = basic<const char*> (type))
        return juce::String::fromUTF8 (*text);

    return std::nullopt;
}

std::optional<DBusMessageReader> DBusMessageReader::enter()
{
    if (atEnd())
        return std::nullopt;

    const auto type = dbus->message_iter_get_arg_type (&iter);

    if (type != DBUS_TYPE_VARIANT && type != DBUS_TYPE_STRUCT && type != DBUS_TYPE_ARRAY)
        return std::nullopt;

    DBusMessageIter contents {};
    // The child gets its own position before this reader steps past the whole container, so the
    // two can then be read independently. An empty array gives a child that is at its end at once.
    dbus->message_iter_recurse (&iter, &contents);
    dbus->message_iter_next (&iter);
    return DBusMessageReader (*dbus, contents);
}
