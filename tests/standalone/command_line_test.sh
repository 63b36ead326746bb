#!/usr/bin/env bash
# The Standalone's command line as a user or a script meets it: --version and --help (and -h)
# answer on standard output and exit 0 at once, without a display, without opening an audio
# device and without writing anything to the home folder (the settings file would mean the
# app had started).
#
#   command_line_test.sh PATH/TO/Grundvik VERSION
set -u

app=${1:?usage: command_line_test.sh PATH/TO/Grundvik VERSION}
version=${2:?usage: command_line_test.sh PATH/TO/Grundvik VERSION}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "command_line_test: FAIL: $*" >&2; failures=$((failures + 1)); }

# arguments | expected first line of standard output
while IFS='|' read -r arguments first_line; do
    home=$work/home-${arguments//[^a-z]/}
    mkdir -p "$home"
    # shellcheck disable=SC2086 # the arguments are single words
    HOME=$home timeout 30 env -u DISPLAY -u WAYLAND_DISPLAY "$app" $arguments >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "$arguments: exit status $status"
    [ "$(head -1 "$work/out")" = "$first_line" ] || fail "$arguments: printed \"$(head -1 "$work/out")\", expected \"$first_line\""
    [ ! -s "$work/err" ] || fail "$arguments: wrote to standard error: $(head -3 "$work/err")"
    [ -z "$(ls -A "$home")" ] || fail "$arguments: the app started and wrote $(cd "$home" && find . -type f | tr '\n' ' ')"
done <<LIST
--version|grundvik $version
--help|Uso: grundvik [--help] [--version]
-h|Uso: grundvik [--help] [--version]
--version --ignored-option|grundvik $version
LIST

[ "$(wc -l <"$work/out")" -eq 1 ] || fail "--version printed more than one line"
[ "$failures" -eq 0 ] && echo "command_line_test: --version, --help and -h answer at once"
exit $((failures > 0))
