#!/usr/bin/env bash
# Runs the end-to-end checks again and again while both cores are kept busy, to show they pass
# on a loaded machine by their own merit and never by timing luck: the Standalone on JACK and
# on PipeWire (whose outputs must carry nothing but zeros, period after period), the
# screen-reader test and the catalogue page in Chromium. Outside CI: with 50 rounds it takes
# about two hours.
#
#   scripts/stress-end-to-end.sh [ROUNDS] [TEST_REGEX]     default 50 rounds of all four
#
# Needs a built tree (scripts/build.sh). Prints one line per run and, at the end, how many
# runs of each test failed; a failing run's output is kept in build/stress/. GRUNDVIK_STRESS_LOAD
# sets the number of busy loops (default: one per core).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-50}
tests=${2:-'^(standalone_on_jack|standalone_on_pipewire|accessibility_screen_reader|analyser_html_browser)$'}
loops=${GRUNDVIK_STRESS_LOAD:-$(nproc)}
logs=$root/build/stress
mkdir -p "$logs"

load_pids=()
for _ in $(seq 1 "$loops"); do
    sh -c 'while :; do :; done' &
    load_pids+=($!)
done
trap 'kill "${load_pids[@]}" 2>/dev/null' EXIT

names=$(ctest --test-dir "$root/build" -N -R "$tests" | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$names" ] || { echo "stress: no test matches $tests" >&2; exit 1; }
declare -A failures=()
start=$(date +%s)

for round in $(seq 1 "$rounds"); do
    for name in $names; do
        log="$logs/$name-$round.log"
        began=$(date +%s)
        if ctest --test-dir "$root/build" --output-on-failure -R "^$name\$" >"$log" 2>&1; then
            echo "stress: round $round: $name passed ($(($(date +%s) - began)) s)"
            rm -f "$log"
        else
            failures[$name]=$((${failures[$name]:-0} + 1))
            echo "stress: round $round: $name FAILED ($(($(date +%s) - began)) s): $log"
        fi
    done
done

total_failures=0
for name in $names; do
    echo "stress: $name: ${failures[$name]:-0} of $rounds runs failed"
    total_failures=$((total_failures + ${failures[$name]:-0}))
done
echo "stress: $((($(date +%s) - start) / 60)) min with $loops busy loops beside"
exit $((total_failures != 0))
