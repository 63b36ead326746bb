#!/usr/bin/env bash
# The Standalone app on PipeWire, end to end, on a PipeWire server of the test's own: a private
# runtime folder (mode 700) and home, the dummy driver, no hardware, no session manager, no
# D-Bus. Under a private Xvfb display, with pipewire_meter_check.py's tone and screenshots:
#
#  1. Through PipeWire's JACK interface (pw-jack), on a server with no ports at all: the app
#     registers Grundvik:in_1/in_2/out_1/out_2, a tone into its inputs turns the 50 Hz lamp
#     green, the lamp stays green while PipeWire's period is forced to 2048 and then 256
#     samples, and the outputs carry only zeros.
#  2. The server stops and starts again: the app stays up, its client and ports come back by
#     themselves and the tone is measured again.
#  3. Through ALSA's default device, which pipewire-alsa makes a PipeWire stream: the app's
#     capture and playback streams appear, a tone linked to them (pw-link) is measured, the
#     outputs are silent; after another server restart the streams come back and the tone is
#     measured again.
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
for tool in Xvfb xwininfo import pipewire pw-jack pw-link pw-metadata "$python"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
"$python" -c "import jack, numpy, PIL" 2>/dev/null || fail "python3-jack-client, python3-numpy or python3-pil is missing"
[ -e /usr/share/alsa/alsa.conf.d/50-pipewire.conf ] || fail "pipewire-alsa is not installed"

work=$(mktemp -d)
app_pid=""
pipewire_pid=""
XVFB_PID=""

. "$here/../support/xvfb.sh"

cleanup() {
    stop_process "$app_pid"
    stop_process "$pipewire_pid"
    stop_process "$XVFB_PID"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Everything PipeWire reads and writes stays in the test's folders: its socket in the private
# runtime folder, its configuration from the system's defaults (not the user's), and no D-Bus
# (nothing to reach the user's session or the system's services).
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
make_private_home "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
unset DBUS_SESSION_BUS_ADDRESS PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR JACK_DEFAULT_SERVER
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"

start_pipewire() {
    env -u DISPLAY pipewire >>"$work/pipewire.log" 2>&1 &
    pipewire_pid=$!
    for _ in $(seq 1 100); do
        [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && pw-cli info 0 >/dev/null 2>&1 && return 0
        kill -0 "$pipewire_pid" 2>/dev/null || fail "pipewire exited: $(tail -5 "$work/pipewire.log")"
        sleep 0.1
    done
    fail "pipewire did not come up: $(tail -5 "$work/pipewire.log")"
}

restart_pipewire() {
    stop_process "$pipewire_pid"
    pipewire_pid=""
    rm -f "$XDG_RUNTIME_DIR/pipewire-0" "$XDG_RUNTIME_DIR/pipewire-0.lock"
    sleep 1
    kill -0 "$app_pid" 2>/dev/null || fail "the app died when the server went away: $(tail -20 "$work/app.log")"
    start_pipewire
}

start_app() {
    DISPLAY=":$display" "$@" >>"$work/app.log" 2>&1 &
    app_pid=$!
}

check() {
    timeout 90 "$python" "$here/pipewire_meter_check.py" --display "$display" --window "$geometry" "$@" \
        || fail "the check $* failed (app log: $(tail -5 "$work/app.log"))"
}

start_xvfb "$work/xvfb.log"
display=$XVFB_DISPLAY
start_pipewire
[ -z "$(pw-jack "$python" -c 'import jack; print(jack.Client("sonda", no_start_server=True).get_ports())' 2>/dev/null | tr -d '[]')" ] \
    || fail "the fresh server is not empty"

# 1 and 2: PipeWire's JACK interface.
start_app pw-jack "$app"
geometry=$(wait_for_window "$display" "$app_pid" "$work/app.log") || exit 1
export PYTHONPATH="$here"
check --via jack --quanta 2048,256
restart_pipewire
check --via jack

# 3: ALSA's default device through PipeWire (the app's libjack finds no JACK server).
stop_process "$app_pid"
start_app env JACK_DEFAULT_SERVER="grundvik-none-$$" JACK_NO_START_SERVER=1 "$app"
geometry=$(wait_for_window "$display" "$app_pid" "$work/app.log") || exit 1
check --via alsa
restart_pipewire
check --via alsa

kill -0 "$app_pid" 2>/dev/null || fail "the app died: $(tail -20 "$work/app.log")"
echo "standalone_pipewire_test: PipeWire's JACK and ALSA interfaces, period changes and server restarts all work"
