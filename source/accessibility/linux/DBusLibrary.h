#pragma once

#include <dbus/dbus.h>

/** The functions of libdbus the accessibility bridge uses, opened with dlopen.

    The header provides only the types; every call goes through these pointers, so the app
    starts (without a bridge) on a system where libdbus-1.so.3 is missing, and the binary gains
    no NEEDED entry.
*/
struct DBusLibrary final
{
    /** The library, opened on first use; nullptr if it or one of its functions is missing. */
    static const DBusLibrary* get();

#define GRUNDVIK_DBUS_FUNCTION(name) decltype (&::dbus_##name) name = nullptr;
#define GRUNDVIK_DBUS_FUNCTIONS(X)              \
    X (error_init)                              \
    X (error_free)                              \
    X (error_is_set)                            \
    X (connection_open_private)                 \
    X (connection_close)                        \
    X (connection_unref)                        \
    X (connection_set_exit_on_disconnect)       \
    X (connection_set_watch_functions)          \
    X (connection_set_timeout_functions)        \
    X (connection_set_dispatch_status_function) \
    X (connection_get_dispatch_status)          \
    X (connection_dispatch)                     \
    X (connection_add_filter)                   \
    X (connection_remove_filter)                \
    X (connection_send)                         \
    X (connection_send_with_reply)              \
    X (bus_set_unique_name)                     \
    X (bus_get_unique_name)                     \
    X (watch_get_unix_fd)                       \
    X (watch_get_flags)                         \
    X (watch_get_enabled)                       \
    X (watch_handle)                            \
    X (timeout_get_interval)                    \
    X (timeout_get_enabled)                     \
    X (timeout_handle)                          \
    X (pending_call_set_notify)                 \
    X (pending_call_steal_reply)                \
    X (pending_call_cancel)                     \
    X (pending_call_unref)                      \
    X (message_new_method_call)                 \
    X (message_new_method_return)               \
    X (message_new_error)                       \
    X (message_new_signal)                      \
    X (message_unref)                           \
    X (message_get_type)                        \
    X (message_get_path)                        \
    X (message_get_interface)                   \
    X (message_get_member)                      \
    X (message_get_sender)                      \
    X (message_get_signature)                   \
    X (message_get_no_reply)                    \
    X (message_is_signal)                       \
    X (message_iter_init)                       \
    X (message_iter_init_append)                \
    X (message_iter_append_basic)               \
    X (message_iter_open_container)             \
    X (message_iter_close_container)            \
    X (message_iter_get_arg_type)               \
    X (message_iter_get_basic)                  \
    X (message_iter_next)                       \
    X (message_iter_recurse)                    \
    X (validate_utf8)

    GRUNDVIK_DBUS_FUNCTIONS (GRUNDVIK_DBUS_FUNCTION)
#undef GRUNDVIK_DBUS_FUNCTION
};
