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
((failures == 0)) && echo "manual pages clean"
((failures == 0))
