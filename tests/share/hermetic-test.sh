#!/usr/bin/env bash
# scripts/hermetic fails a command that looks a name up and names the name; a command that only
# talks to loopback passes with its own status.
# Usage: hermetic-test.sh SCRIPTS/HERMETIC
set -uo pipefail
hermetic=$1
failures=0
fail()
{
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! unshare --net --mount true 2>/dev/null && ! unshare --map-root-user --net --mount true 2>/dev/null; then
    echo "skipped: no network namespaces can be made here"
    exit 0
fi
out=$("$hermetic" getent hosts lookup-test.example 2>&1)
status=$?
[[ $status -ne 0 ]] || fail "a name looked up passed: $out"
[[ $out == *lookup-test.example* ]] || fail "the name looked up is not named: $out"

out=$("$hermetic" sh -c 'exit 3' 2>&1)
[[ $? -eq 3 ]] || fail "the command's own status is not kept: $out"

out=$("$hermetic" getent hosts 127.0.0.1 2>&1)
[[ $? -eq 0 ]] || fail "a loopback address counted as a name: $out"

if ((failures > 0)); then
    echo "$failures hermetic checks failed"
    exit 1
fi
echo "hermetic: a lookup fails the run and is named"
