#!/usr/bin/env bash
# The Standalone app on JACK, end to end: starts a JACK server of its own (dummy driver, no
# realtime, a server name no one else uses, a /dev/shm of its own), the app under a private
# Xvfb display with a private home, and jack_meter_check.py, which plays silence, an
# in-tolerance 50 Hz tone and a far too loud one into the app's input ports, checks the panel's
# screenshots and records the app's outputs (only zeros allowed). Then it stops the server and
# starts the app again: with no JACK server it must fall back to ALSA, show its panel and keep
# running, without starting a server of its own or printing anything. Always stops what it started; about 25 s.
#
#   standalone_jack_test.sh PATH/TO/Grundvik [SCREENSHOT_DIR]
#
# GRUNDVIK_VERSION names the build's version, for which the cached update answer is written.
set -u

app=${1:?usage: standalone_jack_test.sh PATH/TO/Grundvik [SCREENSHOT_DIR]}
screenshots=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
# Debian's Python, where python3-jack-client, numpy and PIL are installed.
python=/usr/bin/python3

fail() { echo "standalone_jack_test: $*" >&2; exit 1; }

[ -x "$app" ] || fail "no app at $app"
for tool in Xvfb xwininfo import jackd "$python"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
"$python" -c "import jack, numpy, PIL" 2>/dev/null || fail "python3-jack-client, python3-numpy or python3-pil is missing"

. "$here/../support/private_shm.sh"
enter_private_shm "$0" "$@"

work=$(mktemp -d)
app_pid=""
XVFB_PID=""

. "$here/../support/xvfb.sh"
. "$here/../support/jack_server.sh"

cleanup() {
    stop_process "$app_pid"
    stop_jack_server
    stop_process "$XVFB_PID"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

start_app() {
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" DISPLAY=":$display" \
        JACK_DEFAULT_SERVER=$server JACK_NO_START_SERVER=1 \
        "$app" >>"$work/app.log" 2>&1 &
    app_pid=$!
}

start_xvfb "$work/xvfb.log"
display=$XVFB_DISPLAY
make_private_home "$work/home"

start_jack_server grundvik-test "$work/jackd.log"
server=$JACK_SERVER

start_app
geometry=$(wait_for_window "$display" "$app_pid" "$work/app.log") || exit 1

timeout 60 "$python" "$here/jack_meter_check.py" --server "$server" --display "$display" \
    --window "$geometry" ${screenshots:+--screenshots "$screenshots"} \
    || fail "the check on JACK failed (app log: $(tail -5 "$work/app.log"))"

# The same app without a JACK server: ALSA, the panel, and no crash.
stop_process "$app_pid"
app_pid=""
stop_jack_server
jack_server_answers "$server" && fail "the JACK server is still running"

start_app
geometry=$(wait_for_window "$display" "$app_pid" "$work/app.log") || exit 1
sleep 3
kill -0 "$app_pid" 2>/dev/null || fail "without JACK the app died: $(tail -20 "$work/app.log")"
"$python" "$here/../support/standalone_checks.py" panel-shown --display "$display" --window "$geometry" \
    || fail "without JACK the panel is not on screen"
jack_server_answers "$server" && fail "the app started a JACK server of its own"

# Nothing on the terminal either, on a machine without sound devices: neither ALSA's library
# ("ALSA lib seq_hw.c:... open /dev/snd/seq failed") nor JACK's looking for a server.
if [ -s "$work/app.log" ]; then
    fail "the app printed: $(head -5 "$work/app.log")"
fi

echo "standalone_jack_test: JACK and the fallback without it both work"
