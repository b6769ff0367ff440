#!/usr/bin/env bash
# Drives the bash completion of quorvane-cli as bash does: COMP_WORDS and COMP_CWORD set for a
# command line, the completion function called, COMPREPLY compared with what is expected.
# Usage: completion-test.sh COMPLETION-FILE QUORVANE-CLI
set -uo pipefail
completion=$1
tool=$(realpath "$2")

# shellcheck source=/dev/null
source "$completion" || exit 1
failures=0

fail()
{
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# complete_line LINE: the words bash hands over for LINE with the cursor at its end; a line
# ending in a blank completes an empty word. "=" is a word of its own, as COMP_WORDBREAKS has it.
complete_line()
{
    local line=$1
    local spaced=${line//=/ = }
    read -ra COMP_WORDS <<<"$spaced"
    [[ $line == *" " || $line == *"=" ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _quorvane_cli quorvane-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

expect()
{
    local got
    got=$(complete_line "$1")
    [[ $got == "$2" ]] || fail "'$1' completed to '$got', expected '$2'"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir tables
touch a.csv b.CSV notes.txt old.html

# line                                        expected, sorted
expect 'quorvane-cli '                          'check copy export find history import init list remind repair report'
expect 'quorvane-cli i'                         'import init'
expect 'quorvane-cli h'                         'history'
expect 'quorvane-cli -'                         '--database --dir --help --version'
expect 'quorvane-cli --dir '                    'tables'
expect 'quorvane-cli --dir tables '             'check copy export find history import init list remind repair report'
expect 'quorvane-cli --dir=tables c'           'check copy'
expect 'quorvane-cli init -'                    '--database --dir --help'
expect 'quorvane-cli init '                     ''
expect 'quorvane-cli list --'                   '--database --dir --format --help'
expect 'quorvane-cli check --'                  '--database --dir --format --header --help --host-pause --jobs --my-page --name --no-crunch --no-history --notify --per-host --proxy --read-only --render --require-followed --site --user-agent'
expect 'quorvane-cli check --user-agent '       'browser classic own'
expect 'quorvane-cli find --'                   '--all --database --dir --header --help --host-pause --pages --proxy --update --user-agent'
expect 'quorvane-cli find --pages '             ''
expect 'quorvane-cli check --proxy e'           'environment'
expect 'quorvane-cli check --header X-A:1 --p'  '--per-host --proxy'
expect 'quorvane-cli check --host-pause '       ''
expect 'quorvane-cli check --r'                 '--read-only --render --require-followed'
expect 'quorvane-cli check --render a'          'always auto'
expect 'quorvane-cli check --site '             ''
expect 'quorvane-cli check --site a.example c'  ''
expect 'quorvane-cli check --site a.example --n' '--name --no-crunch --no-history --notify'
expect 'quorvane-cli check --n'                 '--name --no-crunch --no-history --notify'
expect 'quorvane-cli history --'                '--database --dir --format --help --keep-days --name --prune --since'
expect 'quorvane-cli history --since '          ''
expect 'quorvane-cli history --since 2026-12-01 --f' '--format'
expect 'quorvane-cli history --format '         'csv json text'
expect 'quorvane-cli report '                   'old.html tables'
expect 'quorvane-cli report old.html '          ''
expect 'quorvane-cli list --format '            'csv json text'
expect 'quorvane-cli list --format c'           'csv'
expect 'quorvane-cli check --format '           'json text'
expect 'quorvane-cli check --format c'          ''
expect 'quorvane-cli check --format='           'json text'
expect 'quorvane-cli list --format=j'           'json'
expect 'quorvane-cli --format json check --j'   '--jobs'
expect 'quorvane-cli check --name '             ''
expect 'quorvane-cli check --jobs '             ''
expect 'quorvane-cli import '                   'a.csv b.CSV tables'
expect 'quorvane-cli import a'                  'a.csv'
expect 'quorvane-cli --dir tables import n'     ''
expect 'quorvane-cli export '                   'a.csv b.CSV notes.txt old.html tables'
expect 'quorvane-cli import a.csv '             ''
expect 'quorvane-cli import --'                 '--cut-long --database --dir --dry-run --help --prune --strict --update'
expect 'quorvane-cli import --update a'         'a.csv'
expect 'quorvane-cli export out.csv --'         '--database --dir --help'
# An option given is not offered again, but for the repeatable --site and --header; nothing is
# offered after --version, which ends the line.
expect 'quorvane-cli check --name x --n'        '--no-crunch --no-history --notify'
expect 'quorvane-cli check --name=x --n'        '--no-crunch --no-history --notify'
expect 'quorvane-cli check --site a --site b --s' '--site'
expect 'quorvane-cli check --header X-A:1 --h'  '--header --help --host-pause'
expect 'quorvane-cli list --format=csv --'      '--database --dir --help'
expect 'quorvane-cli --dir tables -'            '--database --help --version'
expect 'quorvane-cli --dir=tables check --d'    '--database'
expect 'quorvane-cli history --since 2026-12-01 --s' ''
expect 'quorvane-cli --version '                ''
expect 'quorvane-cli --version c'               ''
expect 'quorvane-cli --version -'               ''
expect 'quorvane-cli --dir tables --version '   ''

# --name, find and remind complete the partners' names of the table the command line names, as
# the tool lists them (the tool is found on PATH, as bash finds it).
PATH=$(dirname "$tool"):$PATH
"$tool" --dir tables init >/dev/null || fail "init in tables failed"
printf 'Name,URL,ShortCheck\r\nAcme Ltd,acme.localhost/links,Acme\r\nAlpha,alpha.localhost/,Alpha\r\nBolt,bolt.localhost/,Bolt\r\n' >partners.csv
"$tool" --dir tables import partners.csv >/dev/null || fail "import into tables failed"
expect 'quorvane-cli --dir tables check --name A'  'Acme\ Ltd Alpha'
expect 'quorvane-cli --dir=tables history --name ' 'Acme\ Ltd Alpha Bolt'
expect 'quorvane-cli --dir tables find '           'Acme\ Ltd Alpha Bolt'
expect 'quorvane-cli --dir tables remind B'        'Bolt'
expect 'quorvane-cli --dir tables find Bolt '      ''
expect 'quorvane-cli find '                        ''

# The function is registered for the tool.
[[ $(complete -p quorvane-cli) == "complete -F _quorvane_cli quorvane-cli" ]] ||
    fail "complete -p quorvane-cli gives '$(complete -p quorvane-cli)'"

# Every command offers exactly the options its --help lists.
for command in init list import export check find remind history report repair copy; do
    listed=$("$tool" "$command" --help | grep -oE '^  (-h, )?--[a-z-]+' | grep -oE -- '--[a-z-]+' |
        sort | tr '\n' ' ' | sed 's/ $//')
    [[ -n $listed ]] || fail "$command --help lists no options"
    expect "quorvane-cli $command --" "$listed"
done

if ((failures > 0)); then
    echo "$failures completion cases failed"
    exit 1
fi
echo "all completion cases passed"
