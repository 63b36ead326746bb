#pragma once

#include "DBusLibrary.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

/** Reads the arguments of a D-Bus message one after the other.

    Each read returns nothing, and moves on nowhere, when the next argument is not of the type
    asked for, so a malformed call is answered with an error instead of being misread.
*/
class DBusMessageReader final
{
public:
    /** Reads the message's arguments from the first. */
    DBusMessageReader (const DBusLibrary& library, DBusMessage* message);

    /** A 32-bit signed integer ("i"). */
    std::optional<std::int32_t> int32();
    /** A 32-bit unsigned integer ("u"). */
    std::optional<std::uint32_t> uint32();
    /** A truth value ("b"). */
    std::optional<bool> boolean();
    /** A number: a double, or any integer type (clients write a value as whatever they hold). */
    std::optional<double> number();
    /** A string or an object path. */
    std::optional<juce::String> string();
    /** The contents of a variant, structure or array, read from their first element. */
    std::optional<DBusMessageReader> enter();

    /** True when every argument has been read. */
    bool atEnd() const;

private:
    DBusMessageReader (const DBusLibrary& library, const DBusMessageIter& position);

    template <typename Value>
    std::optional<Value> basic (int type);

    const DBusLibrary* dbus;
    DBusMessageIter iter {};
    bool hasArguments = false;
};
