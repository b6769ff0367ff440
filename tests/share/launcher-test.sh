#!/usr/bin/env bash
# The desktop launcher and the window program answer --help and --version, and without a display
# say so and end with status 2 before they make anything (no data folder, no table).
# Usage: launcher-test.sh LAUNCHER QUORVANE QUORVANE-CLI VERSION
set -uo pipefail
launcher=$1
program=$(realpath "$2")
tool=$(realpath "$3")
version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail()
{
    echo "FAIL: $*"
    failures=$((failures + 1))
}

mkdir "$work/bin" "$work/runtime"
chmod 700 "$work/runtime"
cp "$launcher" "$work/bin/quorvane-desktop"
chmod +x "$work/bin/quorvane-desktop"
ln -s "$program" "$work/bin/quorvane"
ln -s "$tool" "$work/bin/quorvane-cli"

# run NAME EXPECTED-STATUS STDOUT-START STDERR-PART ENV-ASSIGNMENTS... -- COMMAND...
# Runs the command in an empty folder with no display but what the assignments set, and checks
# its status, the start of its output, a part of its errors and that it made nothing.
run()
{
    local name=$1 status=$2 out_start=$3 err_part=$4
    shift 4
    local assignments=()
    while [[ $1 != -- ]]; do
        assignments+=("$1")
        shift
    done
    shift
    local folder="$work/$name"
    mkdir "$folder"
    local out err code
    out=$(cd "$folder" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        HOME="$folder/home" XDG_DATA_HOME="$folder/data" XDG_RUNTIME_DIR="$work/runtime" \
        "${assignments[@]}" "$@" 2>"$work/err")
    code=$?
    err=$(<"$work/err")
    [[ $code == "$status" ]] || fail "$name: status $code, expected $status (stderr: $err)"
    [[ $out == "$out_start"* ]] || fail "$name: output '$out' does not start with '$out_start'"
    if [[ -n $err_part ]]; then
        [[ $err == *"$err_part"* ]] || fail "$name: stderr '$err' does not say '$err_part'"
    else
        [[ -z $err ]] || fail "$name: stderr '$err'"
    fi
    local made
    made=$(ls -A "$folder")
    [[ -z $made ]] || fail "$name: made $made"
}

desktop="$work/bin/quorvane-desktop"
# name                 status output                                     error
run desktop-help       0 'Usage: quorvane-desktop [--help | --version]' '' -- "$desktop" --help
run desktop-h          0 'Usage: quorvane-desktop [--help | --version]' '' -- "$desktop" -h
run desktop-version    0 "quorvane-desktop (Quorvane) $version"       '' -- "$desktop" --version
run desktop-unknown    2 '' "unknown argument '--frobnicate'"            -- "$desktop" --frobnicate
run desktop-no-display 2 '' 'no display'                                 -- "$desktop"
# A display of one kind does not stand for the other.
run desktop-wayland   2 '' 'no display' QT_QPA_PLATFORM=wayland         -- "$desktop"
run window-no-display  2 '' 'no display'                                 -- "$program"
run window-xcb-named   2 '' 'no display'                                 -- "$program" -platform xcb
run window-wayland     2 '' 'no display' QT_QPA_PLATFORM=wayland         -- "$program"

if ((failures > 0)); then
    echo "$failures launcher cases failed"
    exit 1
fi
echo "launcher and window answer without a display"
