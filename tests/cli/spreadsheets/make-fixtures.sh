#!/usr/bin/env bash
# Writes the saved spreadsheet files of this folder again from partners.csv (the tool's export of
# the sample partners), with the programs people save such files with: LibreOffice Calc
# (libreoffice-calc-nogui) and Gnumeric's ssconvert (gnumeric). Neither is needed to run the
# tests, which read the saved copies; the tests that run the programs themselves skip without
# them.
# Usage: make-fixtures.sh [FOLDER]  (default: the folder of this script)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work # a profile of its own, so that no user setting changes what Calc does

# calc FILE.csv OUTPUT.csv IMPORT-OPTIONS EXPORT-OPTIONS: FILE opened and saved again by Calc.
# The options are Calc's CSV filter tokens: separator, text delimiter, character set (76 UTF-8,
# 1 Windows-1252), first line, column formats, language, and for the import "quoted field as
# text", for the export "quote all text cells".
calc()
{
    mkdir -p "$work/calc"
    cp "$1" "$work/calc/in.csv"
    soffice --headless --infilter="CSV:$3" \
        --convert-to "csv:Text - txt - csv (StarCalc):$4" --outdir "$work/calc/out" \
        "$work/calc/in.csv" >/dev/null 2>&1
    mv "$work/calc/out/in.csv" "$2"
}

# As opened with the defaults (UTF-8, comma): numbers, dates and formulas are read as such.
calc "$here/partners.csv" "$out/calc-defaults.csv" "44,34,76,1" "44,34,76,1"
# The same file as other programs write it, without the apostrophe that keeps a cell beginning
# with = from being computed.
sed "s/^\"'=/\"=/" "$here/partners.csv" >"$work/unprotected.csv"
calc "$work/unprotected.csv" "$out/calc-defaults-unprotected.csv" "44,34,76,1" "44,34,76,1"
# With "Format quoted field as text" on opening and every text cell quoted on saving.
calc "$here/partners.csv" "$out/calc-quoted-as-text.csv" "44,34,76,1,,0,true" "44,34,76,1,,0,true"
# Opened as Windows-1252 and saved with semicolons, as under a European locale.
calc "$here/partners.csv" "$out/calc-windows-1252-semicolons.csv" "44,34,1,1" "59,34,76,1"
# Saved with tabs.
calc "$here/partners.csv" "$out/calc-tabs.csv" "44,34,76,1,,0,true" "9,34,76,1,,0,true"

ssconvert "$here/partners.csv" "$out/gnumeric-defaults.csv" >/dev/null 2>&1
ssconvert --export-type=Gnumeric_stf:stf_assistant \
    -O 'separator=; quoting-mode=always format=preserve' \
    "$here/partners.csv" "$out/gnumeric-semicolons.csv" >/dev/null 2>&1
