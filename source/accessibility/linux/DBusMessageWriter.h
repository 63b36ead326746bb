#pragma once

#include "DBusLibrary.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/** Appends arguments to a D-Bus message, nested containers included.

    A container is written by a function that receives the writer of its contents, so that it
    is always closed again:

        writer.structure ([&] (DBusMessageWriter& s) { s.string (busName); s.objectPath (path); });

    Strings that are not valid UTF-8 are written empty: libdbus would refuse the message.
*/
class DBusMessageWriter final
{
public:
    /** Appends to the end of the message's arguments. */
    DBusMessageWriter (const DBusLibrary& library, DBusMessage* message);

    /** A 32-bit signed integer ("i"). */
    void int32 (std::int32_t value);
    /** A 32-bit unsigned integer ("u"). */
    void uint32 (std::uint32_t value);
    /** A 16-bit signed integer ("n"). */
    void int16 (std::int16_t value);
    /** A truth value ("b"). */
    void boolean (bool value);
    /** A double ("d"). */
    void real (double value);
    /** A UTF-8 string ("s"). */
    void string (const char* value);
    /** A UTF-8 string ("s"). */
    void string (const juce::String& value) { string (value.toRawUTF8()); }
    /** An object path ("o"); must be a valid path. */
    void objectPath (const char* value);

    /** A structure, written by the function. */
    template <typename Contents>
    void structure (Contents&& contents)
    {
        container (DBUS_TYPE_STRUCT, nullptr, std::forward<Contents> (contents));
    }

    /** An array of elements of the given signature, written by the function. */
    template <typename Contents>
    void array (const char* elementSignature, Contents&& contents)
    {
        container (DBUS_TYPE_ARRAY, elementSignature, std::forward<Contents> (contents));
    }

    /** A variant holding one value of the given signature, written by the function. */
    template <typename Contents>
    void variant (const char* signature, Contents&& contents)
    {
        container (DBUS_TYPE_VARIANT, signature, std::forward<Contents> (contents));
    }

    /** A dictionary entry, written by the function (key, then value). */
    template <typename Contents>
    void dictEntry (Contents&& contents)
    {
        container (DBUS_TYPE_DICT_ENTRY, nullptr, std::forward<Contents> (contents));
    }

    /** False once anything failed to append (out of memory): the message must not be sent. */
    bool isValid() const noexcept { return valid; }

private:
    DBusMessageWriter (const DBusLibrary& library, DBusMessageIter& parent, int type, const char* signature);

    template <typename Contents>
    void container (int type, const char* signature, Contents&& contents)
    {
        DBusMessageWriter child (dbus, iter, type, signature);
        contents (child);
        valid = child.finish (iter) && valid;
    }

    bool finish (DBusMessageIter& parent);
    void basic (int type, const void* value);

    const DBusLibrary& dbus;
    DBusMessageIter iter {};
    bool valid = true;
};
