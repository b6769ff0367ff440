#!/usr/bin/env bash
# Formats each manual page as man does and fails on any warning of groff (all warnings on);
# then checks that the tool's page describes every option its --help lists.
# Usage: man-lint.sh QUORVANE-CLI PAGE...
set -uo pipefail
tool=$1
shift
failures=0
for page in "$@"; do
    warnings=$(groff -ww -man -z "$page" 2>&1)
    status=$?
    if [[ $status -ne 0 || -n $warnings ]]; then
        echo "FAIL: $page:"
        echo "$warnings"
        failures=$((failures + 1))
    fi
    # The NAME line as apropos reads it: "name \- description".
    if ! grep -A1 '^\.SH NAME' "$page" | grep -qE '^[a-z-]+ \\- [a-z]'; then
        echo "FAIL: $page has no 'name \\- description' line under NAME"
        failures=$((failures + 1))
    fi
done

cli_page=""
for page in "$@"; do
    [[ $(basename "$page") == quorvane-cli.1 ]] && cli_page=$page
done
if [[ -z $cli_page ]]; then
    echo "FAIL: no quorvane-cli.1 among $*"
    exit 1
fi
checked=0
for command in "" init list import export check; do
    # shellcheck disable=SC2086
    for option in $("$tool" $command --help | grep -oE '^  (-h, )?--[a-z-]+' |
        grep -oE -- '--[a-z-]+'); do
        checked=$((checked + 1))
        escaped=${option//-/\\\\-}
        if ! grep -q -- "^\.B[IR]* $escaped" "$cli_page"; then
            echo "FAIL: $cli_page does not describe $option (from '$command --help')"
            failures=$((failures + 1))
        fi
    done
done
if ((checked == 0)); then
    echo "FAIL: '$tool --help' listed no options"
    failures=$((failures + 1))
fi
# Every command has its paragraph.
for command in init list import export check; do
    grep -qE "^\.BI? $command\b" "$cli_page" || {
        echo "FAIL: $cli_page does not describe the command $command"
        failures=$((failures + 1))
    }
done
# The STATUS section says what the tool's --help says, which comes from the status table the
# program itself uses: every code, in order, with its meaning as the first line of its entry.
statuses=$("$tool" --help | sed -n '/^Status/,/^$/p' | grep -E '^  [0-9]  ')
if [[ $(grep -c . <<<"$statuses") -ne 8 ]]; then
    echo "FAIL: '$tool --help' lists no eight status codes: $statuses"
    failures=$((failures + 1))
fi
section=$(sed -n '/^\.SH STATUS/,/^\.SH /p' "$cli_page")
while read -r code meaning; do
    [[ -n $code ]] || continue
    if ! grep -A1 -x "\.B $code" <<<"$section" | tail -n 1 | grep -qxF -- "$meaning"; then
        echo "FAIL: $cli_page STATUS does not give $code as '$meaning'"
        failures=$((failures + 1))
    fi
done <<<"$statuses"
# FILES names every file the tool reads beside the table; SEE ALSO every page of the package.
files=$(sed -n '/^\.SH FILES/,/^\.SH /p' "$cli_page")
for file in Pellora.db short.txt long.txt quorvane.ini; do
    grep -qF "$file" <<<"$files" || {
        echo "FAIL: $cli_page FILES leaves out $file"
        failures=$((failures + 1))
    }
done
see_also=$(sed -n '/^\.SH SEE ALSO/,$p' "$cli_page")
for other in '.BR quorvane (1)' '.BR quorvane\-desktop (1)'; do
    grep -qF -- "$other" <<<"$see_also" || {
        echo "FAIL: $cli_page SEE ALSO leaves out $other"
        failures=$((failures + 1))
    }
done
((failures == 0)) && echo "manual pages clean"
((failures == 0))
