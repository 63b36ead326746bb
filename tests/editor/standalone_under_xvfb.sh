#!/usr/bin/env bash
# Starts the Standalone app on a private Xvfb display, waits for its window, takes a screenshot
# and checks that the panel is on screen: the plate's frame colour and a lit key's blue. Always
# stops what it started, whatever happens.
#
#   standalone_under_xvfb.sh PATH/TO/Grundvik [SCREENSHOT.png]
#
# GRUNDVIK_VERSION names the build's version, for which the cached update answer is written.
set -u

app=${1:?usage: standalone_under_xvfb.sh PATH/TO/Grundvik [SCREENSHOT.png]}
keep_screenshot=${2:-}

fail() { echo "standalone_under_xvfb: $*" >&2; exit 1; }

[ -x "$app" ] || fail "no app at $app"
for tool in Xvfb xwininfo import python3; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done

work=$(mktemp -d)
app_pid=""
XVFB_PID=""

. "$(dirname "$0")/../support/xvfb.sh"

cleanup() {
    stop_process "$app_pid"
    stop_process "$XVFB_PID"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

start_xvfb "$work/xvfb.log"
display=$XVFB_DISPLAY

# A JACK server name no one uses: the app must not join a server the user runs.
make_private_home "$work/home"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" DISPLAY=":$display" \
    JACK_DEFAULT_SERVER="grundvik-none-$$" JACK_NO_START_SERVER=1 \
    "$app" >"$work/app.log" 2>&1 &
app_pid=$!

geometry=$(wait_for_window "$display" "$app_pid" "$work/app.log") || exit 1

# Give the panel time to paint, then look at it; retry a few times while it settles.
ok=""
for attempt in 1 2 3 4 5; do
    sleep 1
    kill -0 "$app_pid" 2>/dev/null || fail "the app died after opening its window: $(tail -20 "$work/app.log")"
    import -display ":$display" -window root -depth 8 "$work/screen.ppm" 2>>"$work/import.log" || continue
    [ -n "$keep_screenshot" ] && import -display ":$display" -window root "$keep_screenshot" 2>/dev/null

    if python3 - "$work/screen.ppm" $geometry <<'PY'
import sys

path, w, h, x0, y0 = sys.argv[1], *map(int, sys.argv[2:6])
data = open(path, "rb").read()

# Binary PPM: magic, width, height, maxval, then RGB triples.
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace():
        pos += 1
    if data[pos:pos + 1] == b"#":
        pos = data.index(b"\n", pos)
        continue
    end = pos
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[pos:end])
    pos = end
pos += 1
assert fields[0] == b"P6" and int(fields[3]) == 255, fields
width, height = int(fields[1]), int(fields[2])

plate = blue = 0
for y in range(max(y0, 0), min(y0 + h, height)):
    row = pos + 3 * (y * width)
    for x in range(max(x0, 0), min(x0 + w, width)):
        r, g, b = data[row + 3 * x], data[row + 3 * x + 1], data[row + 3 * x + 2]
        if abs(r - 0x26) <= 2 and abs(g - 0x26) <= 2 and abs(b - 0x28) <= 2:
            plate += 1
        elif b > r + 60 and b > g + 20:
            blue += 1

print(f"window {w}x{h}+{x0}+{y0}: {plate} plate pixels, {blue} lit-key blue pixels")
sys.exit(0 if plate > 1500 and blue > 1500 else 1)
PY
    then
        ok=yes
        break
    fi
done

[ -n "$ok" ] || fail "the panel did not show on screen (plate frame or lit keys missing)"
echo "standalone_under_xvfb: the panel is on screen"
