#!/usr/bin/env bash
# The Standalone app on PipeWire, end to end, on a PipeWire server of the test's own: a private
# runtime folder (mode 700), home and D-Bus session bus, the dummy driver, no hardware. Under a
# private Xvfb display, with pipewire_meter_check.py's tone and screenshots:
#
#  1. PipeWire's JACK interface, reached by the app itself (no pw-jack), on a server with no
#     ports at all and no session manager: the app registers Grundvik:in_1/in_2/out_1/out_2,
#     its 50 Hz lamp is dark in silence and green with a tone played into its inputs, stays
#     green while PipeWire's period is forced to 2048 and then 256 samples, and its outputs
#     carry only zeros.
#  2. The server stops and starts again: the app stays up, its client and ports come back by
#     themselves and the tone is measured again.
#  3. ALSA's default device, which pipewire-alsa makes two PipeWire streams, with WirePlumber
#     linking them to a virtual source and sink: the tone played into that source is measured
#     and the outputs are silent; after another server restart the streams come back and the
#     tone is measured again.
#
# Always stops what it started; about 45 s.
#
#   standalone_pipewire_test.sh PATH/TO/Grundvik
#
# GRUNDVIK_VERSION names the build's version, for which the cached update answer is written.
set -u

app=${1:?usage: standalone_pipewire_test.sh PATH/TO/Grundvik}
here=$(cd "$(dirname "$0")" && pwd)
# Debian's Python, where python3-jack-client, numpy and PIL are installed.
python=/usr/bin/python3

fail() { echo "standalone_pipewire_test: $*" >&2; exit 1; }

[ -x "$app" ] || fail "no app at $app"
for tool in Xvfb xwininfo import dbus-daemon pipewire wireplumber pw-jack pw-cli pw-link pw-metadata "$python"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
"$python" -c "import jack, numpy, PIL" 2>/dev/null || fail "python3-jack-client, python3-numpy or python3-pil is missing"
[ -e /usr/share/alsa/alsa.conf.d/99-pipewire-default.conf ] || fail "pipewire-alsa is not installed"

work=$(mktemp -d)
app_pid=""
dbus_pid=""
pipewire_pid=""
wireplumber_pid=""
XVFB_PID=""

. "$here/../support/xvfb.sh"

stop_server() {
    stop_process "$wireplumber_pid"
    stop_process "$pipewire_pid"
    wireplumber_pid=""
    pipewire_pid=""
}

cleanup() {
    stop_process "$app_pid"
    stop_server
    stop_process "$dbus_pid"
    stop_process "$XVFB_PID"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Everything the server reads and writes stays in the test's folders: its socket in the private
# runtime folder, the system's default configuration (not the user's), a session bus of its own
# and no system bus, so nothing reaches the user's session or the machine's services.
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
make_private_home "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
unset PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR JACK_DEFAULT_SERVER
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/session-bus"
dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile >"$work/dbus.log" 2>&1 &
dbus_pid=$!
export PYTHONPATH="$here"

# A server with nothing on it; with a session manager and a virtual source and sink, "a desk".
start_server() {
    env -u DISPLAY pipewire >>"$work/pipewire.log" 2>&1 &
    pipewire_pid=$!
    for _ in $(seq 1 100); do
        pw-cli info 0 >/dev/null 2>&1 && break
        kill -0 "$pipewire_pid" 2>/dev/null || fail "pipewire exited: $(tail -5 "$work/pipewire.log")"
        sleep 0.1
    done
    pw-cli info 0 >/dev/null 2>&1 || fail "pipewire did not come up: $(tail -5 "$work/pipewire.log")"

    [ "${1:-}" = desk ] || return 0
    # The devices exist before the session manager starts, as on a desk: an app that reconnects
    # the moment the server is back must never be routed while they are still missing.
    for node in "prueba-fuente Audio/Source/Virtual" "prueba-salida Audio/Sink"; do
        set -- $node
        pw-cli create-node adapter "{ factory.name=support.null-audio-sink node.name=$1 node.description=$1 media.class=$2 audio.position=[FL FR] object.linger=true }" >/dev/null \
            || fail "no virtual device $1: $(tail -5 "$work/pipewire.log")"
    done
    env -u DISPLAY wireplumber >>"$work/wireplumber.log" 2>&1 &
    wireplumber_pid=$!
    for _ in $(seq 1 100); do
        [ "$(pw-link --output | grep -c '^prueba-')" -ge 4 ] && return 0
        sleep 0.1
    done
    fail "WirePlumber did not set the virtual devices up: $(tail -5 "$work/wireplumber.log")"
}

restart_server() {
    stop_server
    sleep 1
    kill -0 "$app_pid" 2>/dev/null || fail "the app died when the server went away: $(tail -20 "$work/app.log")"
    start_server "$@"
}

start_app() {
    DISPLAY=":$display" "$@" >>"$work/app.log" 2>&1 &
    app_pid=$!
    geometry=$(wait_for_window "$display" "$app_pid" "$work/app.log") || exit 1
}

check() {
    timeout 90 pw-jack "$python" "$here/pipewire_meter_check.py" --display "$display" --window "$geometry" "$@" \
        || fail "the check $* failed (app log: $(tail -5 "$work/app.log"))"
}

start_xvfb "$work/xvfb.log"
display=$XVFB_DISPLAY
start_server
[ -z "$(pw-link --output --input)" ] || fail "the fresh server is not empty: $(pw-link --output --input)"

# 1 and 2: PipeWire's JACK interface.
start_app "$app"
check --via jack --silence-first --quanta 2048,256
restart_server
check --via jack

# 3: ALSA's default device through PipeWire; naming a JACK server keeps the app off PipeWire's.
stop_process "$app_pid"
stop_server
start_server desk
start_app env JACK_DEFAULT_SERVER="grundvik-none-$$" "$app"
check --via alsa
# Depending on how PipeWire goes away, the framework's ALSA thread either stops or spins on
# failed reads it takes for xruns; either way the app must notice and open the streams again.
restart_server desk
check --via alsa

kill -0 "$app_pid" 2>/dev/null || fail "the app died: $(tail -20 "$work/app.log")"
echo "standalone_pipewire_test: PipeWire's JACK and ALSA interfaces, period changes and server restarts all work"
