/*
 * Appends typed values through a libdbus iterator and remembers the first failure: once an append
 * fails, later ones are skipped. A nested container has its own writer, whose failure passes to
 * the parent when it is closed.
 */
#include "DBusMessageWriter.h"

DBusMessageWriter::DBusMessageWriter (const DBusLibrary& library, DBusMessage* message)
    : dbus (library)
{
    dbus.message_iter_init_append (message, &iter);
}

DBusMessageWriter::DBusMessageWriter (const DBusLibrary& library, DBusMessageIter& parent, int type, const char* signature)
    : dbus (library)
{
    // While the container is open, values go through this writer's iterator; the parent's is used
    // again only after finish().
    valid = dbus.message_iter_open_container (&parent, type, signature, &iter) != 0;
}

bool DBusMessageWriter::finish (DBusMessageIter& parent)
{
    // A container that could not be opened has nothing to close; the message is invalid then.
    return valid && dbus.message_iter_close_container (&parent, &iter) != 0;
}

void DBusMessageWriter::basic (int type, const void* value)
{
    if (valid)
        valid = dbus.message_iter_append_basic (&iter, type, value) != 0;
}

void DBusMessageWriter::int32 (std::int32_t value)
{
    const dbus_int32_t v = value;
    basic (DBUS_TYPE_INT32, &v);
}

void DBusMessageWriter::uint32 (std::uint32_t value)
{
    const dbus_uint32_t v = value;
    basic (DBUS_TYPE_UINT32, &v);
}

void DBusMessageWriter::int16 (std::int16_t value)
{
    const dbus_int16_t v = value;
    basic (DBUS_TYPE_INT16, &v);
}

void DBusMessageWriter::boolean (bool value)
{
    // D-Bus booleans are 32 bits wide and must be exactly 0 or 1, so a C++ bool cannot be passed
    // by address.
    const dbus_bool_t v = value ? 1 : 0;
    basic (DBUS_TYPE_BOOLEAN, &v);
}

void DBusMessageWriter::real (double value)
{
    basic (DBUS_TYPE_DOUBLE, &value);
}

void DBusMessageWriter::string (const char* value)
{
    const char* text = value != nullptr ? value : "";

    if (! dbus.validate_utf8 (text, nullptr))
        text = "";

    // For string types libdbus expects the address of the char pointer, not the pointer itself.
    basic (DBUS_TYPE_STRING, &text);
}

void DBusMessageWriter::objectPath (const char* value)
{
    basic (DBUS_TYPE_OBJECT_PATH, &value);
}
