#!/usr/bin/env bash
# Orca, the screen reader of GNOME and most Linux desktops, reading the Standalone: in a
# private D-Bus session with at-spi2-core's accessibility bus, under a private Xvfb display,
# Orca must list the app among the running applications (its own walk of the desktop), then,
# running with its debug output, speak what the app shows as the keyboard moves: the window
# when it takes the focus, the knob (name, role, value in the panel's words,
# description) on Tab, its new value when the Left key turns it, and the first key on the next
# Tab. What Orca said is read from its debug output, so no sound is needed (braille is
# switched off: there is no display for it). About 25 s.
#
#   orca_check.sh PATH/TO/Grundvik
#
# Not part of the test suite: Orca (Debian's `orca`, with its GTK and speech dependencies) is
# installed for it by hand. GRUNDVIK_VERSION names the build's version (default 1.0.0).
set -u

app=${1:?usage: orca_check.sh PATH/TO/Grundvik}
here=$(cd "$(dirname "$0")" && pwd)
export GRUNDVIK_VERSION=${GRUNDVIK_VERSION:-1.0.0}

fail() { echo "orca_check: $*" >&2; exit 1; }

[ -x "$app" ] || fail "no app at $app"
for tool in orca Xvfb xwininfo xdotool dbus-send; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (apt-get install orca)"
done

. "$here/../support/xvfb.sh"
. "$here/accessibility_session.sh"
enter_private_session "$0" "$@"

app_pid=""
orca_pid=""
launcher_pid=""
XVFB_PID=""

cleanup() {
    stop_process "$orca_pid"
    stop_process "$app_pid"
    stop_process "$launcher_pid"
    stop_process "$XVFB_PID"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

start_accessibility_bus
start_xvfb "$work/xvfb.log"
display=$XVFB_DISPLAY
make_private_home "$HOME"

XDG_CONFIG_HOME="$HOME/.config" DISPLAY=":$display" JACK_NO_START_SERVER=1 "$app" >"$work/app.log" 2>&1 &
app_pid=$!
wait_for_window "$display" "$app_pid" "$work/app.log" >/dev/null || exit 1

listed=""
for _ in $(seq 1 20); do
    listed=$(DISPLAY=":$display" timeout 20 orca --list-apps 2>/dev/null)
    echo "$listed" | grep -q "Grundvik" && break
    sleep 0.5
done
echo "$listed" | grep -q "Grundvik" || fail "orca --list-apps does not list Grundvik: $listed"
echo "orca_check: orca --list-apps: $(echo "$listed" | grep Grundvik | tr -s ' ')"

mkdir -p "$work/orca-settings"
DISPLAY=":$display" orca --disable braille --user-prefs "$work/orca-settings" --debug-file "$work/orca.out" >"$work/orca.log" 2>&1 &
orca_pid=$!

speech() { grep -a "SPEECH OUTPUT" "$work/orca.out" 2>/dev/null | sed "s/.*SPEECH OUTPUT: //; s/{.*//"; }

# Orca writes its debug output in blocks, complete only once it has shut down: the keys are
# pressed at a pace Orca keeps up with, and what it said is read afterwards.
press() {
    sleep 2
    kill -0 "$orca_pid" 2>/dev/null || fail "Orca exited: $(tail -5 "$work/orca.log")"
    DISPLAY=":$display" xdotool "$@"
}

for _ in $(seq 1 100); do
    grep -q "ORCA: Initialized" "$work/orca.out" 2>/dev/null && break
    sleep 0.1
done
sleep 2
window=$(DISPLAY=":$display" xdotool search --name "^Grundvik$" | tail -1)
press windowfocus --sync "$window"
press key Tab
press key Left
press key Tab
sleep 2

kill "$orca_pid" 2>/dev/null
for _ in $(seq 1 100); do
    kill -0 "$orca_pid" 2>/dev/null || break
    sleep 0.1
done
orca_pid=""

echo "orca_check: Orca said:"
speech | sed 's/^/  /'

for expected in "^'Grundvik frame" "Compensación ganancia slider 0,0 dB" "Ganancia del análisis, de -10 a +6 dB" "^'-0,1 dB" "Respuesta: Rápida toggle button"; do
    speech | grep -q -- "$expected" || { cp "$work/orca.out" "${TMPDIR:-/tmp}/orca_check-debug.out"; fail "Orca never said \"$expected\" (its debug output: ${TMPDIR:-/tmp}/orca_check-debug.out)"; }
done
echo "orca_check: Orca lists the app and reads its window, knob and keys as the focus moves"
