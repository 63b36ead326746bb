#!/bin/sh
# Removes what install.sh installed, as listed in the installed-files manifest beside this
# script: its files and bundles, then the folders it created, if nothing else has been put in
# them since.
#
#   uninstall.sh            the current user's installation
#   uninstall.sh --system   the installation for every user (as root)
set -eu

system=""
for argument in "$@"; do
    case $argument in
        --system) system=--system ;;
        -h|--help) sed -n '2,8s/^# \{0,1\}//p' "$0"; exit 0 ;;
        *) echo "uninstall.sh: unknown option $argument (see --help)" >&2; exit 1 ;;
    esac
done

if [ -n "$system" ]; then
    root=/usr/local
    share_dir=/usr/local/share
else
    : "${HOME:?uninstall.sh: HOME is not set}"
    root=$HOME
    share_dir=${XDG_DATA_HOME:-$HOME/.local/share}
fi

manifest=$share_dir/grundvik/installed-files

if [ ! -f "$manifest" ]; then
    echo "uninstall.sh: Grundvik is not installed here ($manifest is missing)" >&2
    exit 1
fi

# Only paths inside the installation's root are ever removed, and whole folders only if they
# are the plug-in bundles, so that a damaged manifest cannot send rm anywhere else.
allowed() {
    case $1 in
        *..*) return 1 ;;
        "$root"/?*|"$share_dir"/?*) return 0 ;;
        *) return 1 ;;
    esac
}

entries=$(cat "$manifest")
rm -f "$manifest"

# Newest first: files and bundles before the folders that hold them.
printf '%s\n' "$entries" | sed '1!G;h;$!d' | while IFS= read -r entry; do
    kind=${entry%% *}
    path=${entry#* }
    if [ -z "$path" ] || ! allowed "$path"; then continue; fi
    case $kind in
        f) rm -f "$path" ;;
        t) case $path in */Grundvik.vst3|*/Grundvik.lv2) rm -rf "$path" ;; esac ;;
        d) rmdir "$path" 2>/dev/null || true ;;
    esac
done

echo "Grundvik removed."
