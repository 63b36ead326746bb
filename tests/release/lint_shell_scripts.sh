#!/usr/bin/env bash
# Shell scripts of the release pipelines, checked as far as Linux allows:
# - shellcheck on the scripts the workflows run (scripts/release/, and the set-up, build, test
#   and package scripts the Linux workflow calls), and on the tarball's install.sh and
#   uninstall.sh as the build writes them from their templates (packaging/tarball/*.in);
# - a syntax check (bash -n, or sh -n for POSIX scripts) of every shell script in the project.
#
#   lint_shell_scripts.sh REPOSITORY_ROOT
set -euo pipefail

root=${1:?usage: lint_shell_scripts.sh REPOSITORY_ROOT}
cd "$root"

generated=$(mktemp -d)
trap 'rm -rf "$generated"' EXIT
cmake -DOUTPUT_DIR="$generated" -P cmake/FormatTexts.cmake

called=(scripts/release/*.sh tests/release/*.sh scripts/setup.sh scripts/build.sh scripts/test.sh
        scripts/package.sh scripts/fetch-juce.sh .ci/run "$generated/install.sh" "$generated/uninstall.sh")
shellcheck --external-sources --source-path=. --format=gcc "${called[@]}"

checked=0
while IFS= read -r -d '' script; do
  case "$(head -n 1 "$script")" in
    '#!/bin/sh'*) sh -n "$script" ;;
    *) bash -n "$script" ;;
  esac
  checked=$((checked + 1))
done < <(find scripts tests packaging .ci "$generated" -type f \( -name '*.sh' -o -path .ci/run \) -print0)

[ "$checked" -gt 0 ] || { echo "lint_shell_scripts: no scripts found under $root" >&2; exit 1; }
echo "lint_shell_scripts: shellcheck clean: ${#called[@]} scripts; syntax clean: $checked scripts"
