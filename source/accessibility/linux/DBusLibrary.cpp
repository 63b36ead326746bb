#include "DBusLibrary.h"

#include <dlfcn.h>
#include <optional>

namespace
{
/** Opens libdbus and looks every function up; false if anything is missing. */
bool load (DBusLibrary& library)
{
    // Never closed: a library that registers atexit handlers and thread-local data must stay
    // mapped for the life of the process.
    auto* handle = dlopen ("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
        return false;

    bool complete = true;

#define GRUNDVIK_DBUS_RESOLVE(name)                                                           \
    library.name = reinterpret_cast<decltype (library.name)> (dlsym (handle, "dbus_" #name)); \
    complete = complete && library.name != nullptr;

    GRUNDVIK_DBUS_FUNCTIONS (GRUNDVIK_DBUS_RESOLVE)
#undef GRUNDVIK_DBUS_RESOLVE

    return complete;
}
} // namespace

const DBusLibrary* DBusLibrary::get()
{
    static const auto library = []
    {
        DBusLibrary loaded;
        return load (loaded) ? std::make_optional (loaded) : std::nullopt;
    }();

    return library.has_value() ? &*library : nullptr;
}
