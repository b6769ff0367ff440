#!/usr/bin/env bash
# Starts the desktop launcher as the desktop entry does, with a stand-in for the window, and
# checks that the data folder it makes is its user's alone (0700) and the table in it too (0600),
# whatever the umask, while a folder that is already there keeps its mode.
# Usage: data-folder-test.sh LAUNCHER QUORVANE-CLI
set -uo pipefail
launcher=$1
tool=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail()
{
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The launcher starts the programs beside it: the real tool, and a window that only ends.
mkdir "$work/bin"
cp "$launcher" "$work/bin/quorvane-desktop"
chmod +x "$work/bin/quorvane-desktop"
ln -s "$tool" "$work/bin/quorvane-cli"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/quorvane"
chmod +x "$work/bin/quorvane"

launch()
{
    (umask "$1" && XDG_DATA_HOME="$2" DISPLAY=:0 QT_QPA_PLATFORM=offscreen \
        "$work/bin/quorvane-desktop" >/dev/null) || fail "the launcher failed under umask $1"
}

for mask in 000 022 077; do
    data="$work/new-$mask"
    launch "$mask" "$data"
    mode=$(stat -c %a "$data/Quorvane" 2>/dev/null)
    [[ $mode == 700 ]] || fail "umask $mask: the new data folder has mode '$mode', not 700"
    mode=$(stat -c %a "$data/Quorvane/Pellora.db" 2>/dev/null)
    [[ $mode == 600 ]] || fail "umask $mask: the new table has mode '$mode', not 600"
done

mkdir -p "$work/kept/Quorvane"
chmod 755 "$work/kept/Quorvane"
launch 022 "$work/kept"
mode=$(stat -c %a "$work/kept/Quorvane")
[[ $mode == 755 ]] || fail "an existing data folder's mode changed to $mode"

if ((failures > 0)); then
    echo "$failures data folder cases failed"
    exit 1
fi
echo "data folders are their user's alone"
