#!/usr/bin/env bash
# Shared by the tests that run the Standalone app under a virtual display: starting Xvfb on a
# free display, a private home for the app, finding its window and stopping processes. Source
# it; every function reports failures through `fail`, which the sourcing script defines.

# Stops a process started by the test: politely first, then for good.
stop_process() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 1 20); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null # reaps it without the shell's "Killed" notice
    return 0
}

# Starts Xvfb on a display number that no other server holds and sets XVFB_DISPLAY and
# XVFB_PID. Another server may take the same number at the same moment, so a server that does
# not come up moves on to the next number.
start_xvfb() {
    local log=$1
    XVFB_DISPLAY=""
    XVFB_PID=""
    for n in $(seq 91 160); do
        if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then
            continue
        fi

        Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >"$log" 2>&1 &
        XVFB_PID=$!

        for _ in $(seq 1 100); do
            kill -0 "$XVFB_PID" 2>/dev/null || break
            if xwininfo -display ":$n" -root >/dev/null 2>&1; then
                XVFB_DISPLAY=$n
                return 0
            fi
            sleep 0.1
        done

        stop_process "$XVFB_PID"
        XVFB_PID=""
    done
    fail "no Xvfb display could be started: $(cat "$log")"
}

# A private home, so the app's settings file neither reads nor touches the user's, holding a
# fresh "no update" answer for the build's version (GRUNDVIK_VERSION) so that the app's update
# check stays off the network.
make_private_home() {
    local home=$1
    mkdir -p "$home/.config/Orvenhal"
    printf '{\r\n  "checkedAtMs": %s,\r\n  "checkedAgainstVersion": "%s",\r\n  "hay_actualizacion": false,\r\n  "es_mayor": false,\r\n  "version_disponible": "",\r\n  "changelog": "",\r\n  "url_descarga": ""\r\n}' \
        "$(($(date +%s) * 1000))" "${GRUNDVIK_VERSION:?GRUNDVIK_VERSION must name the version built}" \
        >"$home/.config/Orvenhal/ZARV_version_cache.json"
}

# Waits up to 30 s for the app's top-level window, named after the product, and prints its
# geometry as "width height x y".
wait_for_window() {
    local display=$1 app_pid=$2 app_log=$3 geometry=""
    for _ in $(seq 1 300); do
        kill -0 "$app_pid" 2>/dev/null || fail "the app exited early: $(tail -20 "$app_log")"
        geometry=$(xwininfo -display ":$display" -root -tree 2>/dev/null \
            | python3 -c '
import re, sys
best = None
for line in sys.stdin:
    if "\"Grundvik\"" not in line:
        continue
    m = re.search(r"(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)", line)
    if m:
        w, h, x, y = map(int, m.groups())
        if w > 300 and h > 150 and (best is None or w * h > best[0] * best[1]):
            best = (w, h, x, y)
if best:
    print(*best)
')
        if [ -n "$geometry" ]; then
            echo "$geometry"
            return 0
        fi
        sleep 0.1
    done
    fail "no Grundvik window appeared within 30 s"
}
