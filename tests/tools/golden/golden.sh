#!/usr/bin/env bash
# The analyser's outputs, byte for byte, against those recorded in expected/: every output form
# (text, JSON, JSON Lines, per-block and summary CSV, report pictures by checksum, the catalogue
# page),
# catalogues with failures, shards merged with --summary-from, --check, --reference, the
# messages for hostile files and for bad command lines, and the exit codes (cases.txt).
#
#   golden.sh ANALYSER            compare with expected/ (exit 1 on any difference)
#   golden.sh ANALYSER --record   write expected/ anew from this analyser
#
# Paths of the work folder in the outputs are written as WORK, so the records do not depend on
# where the test runs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
analyser=$(realpath "${1:?usage: golden.sh ANALYSER [--record]}")
record=${2:-}
expected=$here/expected
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$here/make_inputs.sh" "$root" "$work"
mkdir -p "$work/out" "$work/actual"

while IFS='|' read -r name arguments; do
    case "$name" in '' | '#'*) continue ;; esac
    mkdir -p "$work/out/$name"
    status=0
    # shellcheck disable=SC2086
    (cd "$work" && "$analyser" --quiet $arguments >"out/$name/stdout" 2>"out/$name/stderr") || status=$?
    echo "$status" >"$work/out/$name/status"
done <"$here/cases.txt"

# What each run printed and wrote, with the work folder's path made neutral; the inputs'
# folder-level temporary files (the page's spool) never land in out/.
(cd "$work/out" && find . -type f | sort) | while read -r file; do
    mkdir -p "$(dirname "$work/actual/$file")"
    case "$file" in
        # Pictures by their checksum: byte for byte all the same, without megabytes of
        # pictures in the repository.
        *.png) sha256sum <"$work/out/$file" | cut -d' ' -f1 >"$work/actual/$file.sha256" ;;
        *) sed "s#$work#WORK#g" "$work/out/$file" >"$work/actual/$file" ;;
    esac
done

if [ "$record" = --record ]; then
    rm -rf "$expected"
    cp -r "$work/actual" "$expected"
    echo "golden: recorded $(find "$expected" -type f | wc -l) files in $expected"
    exit 0
fi

if diff -r -q "$expected" "$work/actual" >"$work/differences"; then
    echo "golden: all $(find "$expected" -type f | wc -l) recorded outputs are the same, byte for byte"
    exit 0
fi

echo "golden: outputs differ from the recorded ones:" >&2
cat "$work/differences" >&2
grep '^Files ' "$work/differences" | grep -v '\.png\.sha256 ' | head -5 | while read -r _ expected_file _ actual_file _; do
    diff "$expected_file" "$actual_file" | head -10 >&2 || true
done
exit 1
