#!/usr/bin/env bash
# The example partner list that the package ships imports into a new table whole, and lists
# every partner it holds.
# Usage: example-test.sh EXAMPLE.csv QUORVANE-CLI
set -euo pipefail
example=$1
cli=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cli" --dir "$work" init >/dev/null
"$cli" --dir "$work" import "$example" >"$work/import.out" 2>&1 || {
    cat "$work/import.out"
    echo "FAIL: the example did not import"
    exit 1
}
rows=$(($(wc -l <"$example") - 1))
listed=$("$cli" --dir "$work" list --format csv | tail -n +2 | wc -l)
if [[ $listed -ne $rows ]]; then
    echo "FAIL: the example has $rows partners, the table lists $listed"
    exit 1
fi
"$cli" --dir "$work" list --format csv | grep -q '^"Garden Corner",' || {
    echo "FAIL: Garden Corner is not listed"
    exit 1
}
echo "example: $rows partners imported and listed"
