#!/bin/sh
# Installs Grundvik from this folder: the VST3 and LV2 plug-ins, the standalone application
# (grundvik), the analyser (grundvik-analyse), the desktop entry, icons and manual pages.
#
#   ./install.sh            for the current user: ~/.vst3, ~/.lv2, ~/.local/bin, ~/.local/share
#   ./install.sh --system   for every user (as root): /usr/local/lib/vst3, /usr/local/lib/lv2,
#                           /usr/local/bin, /usr/local/share
#
# Every file and folder it creates is listed in share/grundvik/installed-files, which
# uninstall.sh (installed beside it) reads to remove exactly those again. Installing over an
# earlier installation removes that one first.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
system=""

for argument in "$@"; do
    case $argument in
        --system) system=--system ;;
        -h|--help) sed -n '2,11s/^# \{0,1\}//p' "$0"; exit 0 ;;
        *) echo "install.sh: unknown option $argument (see --help)" >&2; exit 1 ;;
    esac
done

if [ -n "$system" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "install.sh: --system needs root (sudo ./install.sh --system)" >&2
        exit 1
    fi
    vst3_dir=/usr/local/lib/vst3
    lv2_dir=/usr/local/lib/lv2
    bin_dir=/usr/local/bin
    share_dir=/usr/local/share
else
    : "${HOME:?install.sh: HOME is not set}"
    vst3_dir=$HOME/.vst3
    lv2_dir=$HOME/.lv2
    bin_dir=$HOME/.local/bin
    share_dir=${XDG_DATA_HOME:-$HOME/.local/share}
fi

own_dir=$share_dir/grundvik

if [ -x "$own_dir/uninstall.sh" ] && [ -f "$own_dir/installed-files" ]; then
    "$own_dir/uninstall.sh" $system >/dev/null
fi

# What this run creates, in order: "d" a folder, "f" a file, "t" a bundle folder copied whole.
list=$(mktemp)
trap 'rm -f "$list"' EXIT

make_dir() {
    # Creates a folder and any missing parents, parents first, noting each one created.
    [ -d "$1" ] && return 0
    make_dir "$(dirname "$1")"
    mkdir "$1"
    echo "d $1" >>"$list"
}

copy_tree() {
    make_dir "$(dirname "$2")"
    rm -rf "$2"
    cp -R "$1" "$2"
    echo "t $2" >>"$list"
}

copy_file() {
    make_dir "$(dirname "$2")"
    cp "$1" "$2"
    chmod "$3" "$2"
    echo "f $2" >>"$list"
}

copy_tree "$here/vst3/Grundvik.vst3" "$vst3_dir/Grundvik.vst3"
copy_tree "$here/lv2/Grundvik.lv2" "$lv2_dir/Grundvik.lv2"
copy_file "$here/bin/grundvik" "$bin_dir/grundvik" 755
copy_file "$here/bin/grundvik-analyse" "$bin_dir/grundvik-analyse" 755
copy_file "$here/share/applications/com.orvenhal.Grundvik.desktop" \
          "$share_dir/applications/com.orvenhal.Grundvik.desktop" 644

for icon in "$here"/share/icons/hicolor/*/apps/grundvik.png; do
    size=$(basename "$(dirname "$(dirname "$icon")")")
    copy_file "$icon" "$share_dir/icons/hicolor/$size/apps/grundvik.png" 644
done

for page in "$here"/share/man/man1/*.1.gz; do
    copy_file "$page" "$share_dir/man/man1/$(basename "$page")" 644
done

copy_file "$here/uninstall.sh" "$own_dir/uninstall.sh" 755
cp "$list" "$own_dir/installed-files"

echo "Grundvik installed:"
echo "  VST3          $vst3_dir/Grundvik.vst3"
echo "  LV2           $lv2_dir/Grundvik.lv2"
echo "  application   $bin_dir/grundvik"
echo "  analyser      $bin_dir/grundvik-analyse"
echo "Remove it with  $own_dir/uninstall.sh $system"

case ":${PATH:-}:" in
    *":$bin_dir:"*) ;;
    *) echo "Note: $bin_dir is not on your PATH." ;;
esac

if command -v ldd >/dev/null 2>&1 && ldd "$bin_dir/grundvik-analyse" 2>/dev/null | grep -q "not found"; then
    echo "Note: grundvik-analyse needs audio libraries this system lacks:"
    ldd "$bin_dir/grundvik-analyse" | grep "not found" | sed 's/^/  /'
fi
