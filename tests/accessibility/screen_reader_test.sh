#!/usr/bin/env bash
# The Standalone read by a screen reader on Linux, end to end: a private D-Bus session
# (dbus-run-session) with at-spi2-core's accessibility bus and registry, a private Xvfb display,
# a JACK server of the test's own (dummy driver) and the app with a private home.
# atspi_check.py then reads the panel through pyatspi, presses a key, turns the knob, tabs
# through the controls and plays a tone (see there). Then the registry is stopped and the app
# must be on the desktop of the next one, and the accessibility bus itself is stopped and
# started again: the app must find the new bus by itself. Always stops what it started.
#
#   screen_reader_test.sh PATH/TO/Grundvik [SCREENSHOT_DIR]
#
# GRUNDVIK_VERSION names the build's version, for which the cached update answer is written.
set -u

app=${1:?usage: screen_reader_test.sh PATH/TO/Grundvik [SCREENSHOT_DIR]}
screenshots=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
# Debian's Python, where python3-pyatspi, python3-jack-client, numpy and PIL are installed.
python=/usr/bin/python3

fail() { echo "screen_reader_test: $*" >&2; exit 1; }

[ -x "$app" ] || fail "no app at $app"
for tool in Xvfb xwininfo import jackd xdotool dbus-send "$python"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
"$python" -c "import pyatspi, jack, numpy, PIL" 2>/dev/null || fail "python3-pyatspi, python3-jack-client, python3-numpy or python3-pil is missing"

. "$here/../support/xvfb.sh"
. "$here/../support/jack_server.sh"
. "$here/accessibility_session.sh"

. "$here/../support/private_shm.sh"

# Everything runs with a /dev/shm of its own for JACK and inside a session bus of its own,
# which dbus-run-session ends afterwards.
enter_private_shm "$0" "$@"
enter_private_session "$0" "$@"

app_pid=""
launcher_pid=""
XVFB_PID=""

cleanup() {
    stop_process "$app_pid"
    stop_jack_server
    stop_process "$launcher_pid"
    stop_process "$XVFB_PID"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

start_accessibility_bus
start_xvfb "$work/xvfb.log"
display=$XVFB_DISPLAY
make_private_home "$HOME"

start_jack_server grundvik-a11y "$work/jackd.log"
server=$JACK_SERVER

XDG_CONFIG_HOME="$HOME/.config" DISPLAY=":$display" JACK_DEFAULT_SERVER=$server JACK_NO_START_SERVER=1 \
    "$app" >"$work/app.log" 2>&1 &
app_pid=$!
geometry=$(wait_for_window "$display" "$app_pid" "$work/app.log") || exit 1

timeout 90 "$python" "$here/atspi_check.py" panel --server "$server" --display "$display" --window "$geometry" \
    ${screenshots:+--screenshots "$screenshots"} \
    || fail "the screen-reader check failed (app log: $(tail -5 "$work/app.log"))"

# The registry goes away; the next one (started by the bus when asked) must list the app again.
registry_pid=$(dbus-send --bus="$(accessibility_bus_address)" \
    --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetConnectionUnixProcessID string:org.a11y.atspi.Registry \
    | sed -n 's/.*uint32 //p')
[ -n "$registry_pid" ] || fail "no registry on the accessibility bus"
stop_process "$registry_pid"
timeout 60 "$python" "$here/atspi_check.py" find --timeout 15 || fail "after the registry restarted, the app is not on its desktop"

# The accessibility bus goes away and a new one starts: the app must find it on its own.
stop_process "$launcher_pid"
launcher_pid=""
sleep 1
start_accessibility_bus
timeout 60 "$python" "$here/atspi_check.py" find --timeout 30 || fail "the app did not come back on the new accessibility bus"

kill -0 "$app_pid" 2>/dev/null || fail "the app died: $(tail -20 "$work/app.log")"
echo "screen_reader_test: the app reads, acts and announces on AT-SPI, and survives its bus and registry restarting"
