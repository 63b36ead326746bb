#!/usr/bin/env bash
# Shared by the screen-reader tests: a private D-Bus session with at-spi2-core's accessibility
# bus, as a desktop session has one. Source it after tests/support/xvfb.sh; failures go through
# `fail`, which the sourcing script defines.
#
#   enter_private_session "$0" "$@"   runs the script again inside dbus-run-session, with a
#                                      private HOME and XDG_RUNTIME_DIR under a folder that is
#                                      removed afterwards; inside, it returns and sets $work
#   start_accessibility_bus           starts at-spi-bus-launcher, switches accessibility on
#                                      (org.a11y.Status.IsEnabled) and sets launcher_pid

launcher=/usr/libexec/at-spi-bus-launcher

enter_private_session() {
    local script=$1
    shift
    if [ -n "${GRUNDVIK_PRIVATE_SESSION:-}" ]; then
        work=$GRUNDVIK_PRIVATE_SESSION
        return 0
    fi
    command -v dbus-run-session >/dev/null || fail "dbus-run-session is not installed"
    local folder status
    folder=$(mktemp -d)
    chmod 700 "$folder"
    mkdir -m 700 "$folder/run" "$folder/home"
    GRUNDVIK_PRIVATE_SESSION=$folder HOME="$folder/home" XDG_RUNTIME_DIR="$folder/run" \
        dbus-run-session -- "$script" "$@"
    status=$?
    rm -rf "$folder"
    exit $status
}

session_call() { dbus-send --session --print-reply "$@" 2>/dev/null; }

start_accessibility_bus() {
    [ -x "$launcher" ] || fail "at-spi2-core is not installed ($launcher)"
    "$launcher" --launch-immediately >>"$work/launcher.log" 2>&1 &
    launcher_pid=$!
    # Asked before the launcher owns its name, the session bus would start a second one.
    for _ in $(seq 1 100); do
        session_call --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
            string:org.a11y.Bus | grep -q "boolean true" && break
        sleep 0.1
    done
    session_call --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
        string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null \
        || fail "the accessibility bus did not start: $(tail -5 "$work/launcher.log")"
}

# The address of the accessibility bus now.
accessibility_bus_address() {
    session_call --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress | sed -n 's/.*string "\(.*\)"/\1/p'
}
