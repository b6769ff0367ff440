#!/usr/bin/env bash
# Makes the Debian package of the build tree with CPack and checks what it holds: every file
# where the desktop, man, bash and the user manager look for it, the metadata (name, version,
# the dependencies dpkg-shlibdeps finds plus the Qt plugins named by hand), the check service's
# command run as systemd would run it, and lintian's verdict.
# Usage: package-test.sh CPACK BUILD-DIR VERSION
set -uo pipefail
cpack=$1
build=$2
version=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail()
{
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The package goes into the scratch folder, so the build tree keeps no trace of the run.
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack did not make the package"
    exit 1
fi
debs=("$work"/out/*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
    echo "FAIL: cpack made no single .deb: ${debs[*]}"
    exit 1
fi
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[[ $(basename "$deb") == "quorvane_${version}_${arch}.deb" ]] ||
    fail "package file is $(basename "$deb"), expected quorvane_${version}_${arch}.deb"

# Contents: path, then the mode it must have.
dpkg-deb -c "$deb" >"$work/contents" || fail "dpkg-deb -c failed"
while read -r path mode; do
    line=$(awk -v p="./$path" '$6 == p' "$work/contents")
    if [[ -z $line ]]; then
        fail "package lacks /$path"
        continue
    fi
    read -r got_mode owner _ <<<"$line"
    [[ $got_mode == "$mode" ]] || fail "/$path has mode $got_mode, expected $mode"
    [[ $owner == root/root ]] || fail "/$path is owned by $owner, expected root/root"
done <<'TABLE'
usr/bin/quorvane                                    -rwxr-xr-x
usr/bin/quorvane-cli                                -rwxr-xr-x
usr/bin/quorvane-desktop                            -rwxr-xr-x
usr/share/quorvane/QV.html                          -rw-r--r--
usr/share/quorvane/Pellora.sql                      -rw-r--r--
usr/share/man/man1/quorvane.1.gz                    -rw-r--r--
usr/share/man/man1/quorvane-cli.1.gz                -rw-r--r--
usr/share/man/man1/quorvane-desktop.1.gz            -rw-r--r--
usr/share/bash-completion/completions/quorvane-cli  -rw-r--r--
usr/share/applications/quorvane.desktop             -rw-r--r--
usr/share/pixmaps/quorvane.xpm                      -rw-r--r--
usr/share/icons/hicolor/16x16/apps/quorvane.png     -rw-r--r--
usr/share/icons/hicolor/22x22/apps/quorvane.png     -rw-r--r--
usr/share/icons/hicolor/24x24/apps/quorvane.png     -rw-r--r--
usr/share/icons/hicolor/32x32/apps/quorvane.png     -rw-r--r--
usr/share/icons/hicolor/48x48/apps/quorvane.png     -rw-r--r--
usr/share/icons/hicolor/64x64/apps/quorvane.png     -rw-r--r--
usr/share/icons/hicolor/128x128/apps/quorvane.png   -rw-r--r--
usr/share/icons/hicolor/256x256/apps/quorvane.png   -rw-r--r--
usr/share/icons/hicolor/scalable/apps/quorvane.svg  -rw-r--r--
usr/lib/systemd/user/quorvane-check.service         -rw-r--r--
usr/lib/systemd/user/quorvane-check.timer           -rw-r--r--
usr/lib/systemd/system/quorvane-team-check.service  -rw-r--r--
usr/lib/systemd/system/quorvane-team-check.timer    -rw-r--r--
usr/share/doc/quorvane/copyright                    -rw-r--r--
usr/share/doc/quorvane/changelog.gz                 -rw-r--r--
usr/share/doc/quorvane/NEWS.md.gz                   -rw-r--r--
usr/share/doc/quorvane/examples/partners.csv        -rw-r--r--
usr/share/lintian/overrides/quorvane                -rw-r--r--
TABLE
# Nothing outside /usr, and no uncompressed manual page.
grep -vE ' \./(usr/.*)?$' "$work/contents" | sed 's/^/FAIL: outside \/usr: /' | grep . && failures=$((failures + 1))
grep -E '\./usr/share/man/.*\.1$' "$work/contents" | sed 's/^/FAIL: uncompressed: /' | grep . &&
    failures=$((failures + 1))

# Metadata.
field()
{
    dpkg-deb -f "$deb" "$1"
}
[[ $(field Package) == quorvane ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version), expected $version"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
[[ $(field Section) == web ]] || fail "Section: $(field Section)"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
summary=$(field Description | sed -n 1p)
long=$(field Description | sed -n 2p)
[[ -n $summary && -n $long && $long != " $summary" ]] ||
    fail "Description wants a summary and a long text after it: $(field Description)"
# Depends as bare package names, one a line (version constraints and alternatives dropped).
field Depends | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | grep . >"$work/depends"
for wanted in 'libc6' 'libstdc\+\+6' 'libqt6core6(t64)?' 'libqt6gui6(t64)?' 'libqt6widgets6(t64)?' \
    'libqt6sql6(t64)?' 'libqt6sql6-sqlite' 'qt6-qpa-plugins' 'libcurl4(t64)?|libcurl3-gnutls' \
    'libgumbo[0-9]+' 'fonts-liberation'; do
    grep -qxE "$wanted" "$work/depends" || fail "Depends names no package matching $wanted: $(field Depends)"
done
[[ $(field Suggests) == *bash-completion* ]] || fail "Suggests: $(field Suggests), expected bash-completion"
for wanted in dbus-user-session xdg-utils; do
    [[ $(field Recommends) == *"$wanted"* ]] || fail "Recommends: $(field Recommends), expected $wanted"
done

# The check service, run as the user manager runs it: systemd turns $$ into $ and hands the
# quoted text to sh. The tool is replaced by a stand-in that writes down its arguments.
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x failed"
service=$work/root/usr/lib/systemd/user/quorvane-check.service
timer=$work/root/usr/lib/systemd/user/quorvane-check.timer
for line in Type=oneshot SuccessExitStatus=1 TimeoutStartSec=2h; do
    grep -qx "$line" "$service" || fail "service lacks $line"
done
for line in OnCalendar=daily Persistent=true WantedBy=timers.target; do
    grep -qx "$line" "$timer" || fail "timer lacks $line"
done
exec_start=$(sed -n "s/^ExecStart=\/bin\/sh -c '\(.*\)'$/\1/p" "$service")
if [[ -z $exec_start ]]; then
    fail "service has no ExecStart=/bin/sh -c '...': $(grep ExecStart "$service")"
else
    [[ $exec_start == *'exec "/usr/bin/quorvane-cli" '* ]] || fail "service does not run /usr/bin/quorvane-cli"
    # A lone $ or % would be systemd's to expand (variables of the manager, specifiers), not
    # the shell's.
    plain=${exec_start//\$\$/}
    plain=${plain//%%/}
    [[ $plain != *[\$%]* ]] || fail "service command has a \$ or % that systemd expands: $exec_start"
    script=${exec_start//\$\$/\$}
    script=${script//\/usr\/bin\/quorvane-cli/$work\/stand-in}
    printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s/called"\nexit "${STAND_IN_STATUS:-0}"\n' "$work" \
        >"$work/stand-in"
    chmod +x "$work/stand-in"
    mkdir -p "$work/home/.local/share/Quorvane" "$work/xdg/Quorvane" "$work/empty"
    touch "$work/home/.local/share/Quorvane/Pellora.db" "$work/xdg/Quorvane/Pellora.db"
    # HOME  XDG_DATA_HOME (- unset)  tool status  expected status  expected folder (- not run)
    while read -r home xdg status expected folder; do
        rm -f "$work/called"
        env_args=(-u XDG_DATA_HOME HOME="$work/$home" STAND_IN_STATUS="$status")
        [[ $xdg == - ]] || env_args+=(XDG_DATA_HOME="$work/$xdg")
        env "${env_args[@]}" /bin/sh -c "$script" 2>"$work/said"
        got=$?
        case_name="HOME=$home XDG_DATA_HOME=$xdg tool status $status"
        [[ $got == "$expected" ]] || fail "$case_name: service exited $got, expected $expected"
        if [[ $folder == - ]]; then
            [[ ! -e $work/called ]] || fail "$case_name: the tool ran without a partner table"
            # The journal names the table looked for and how to make it.
            grep -qF "$work/" "$work/said" && grep -qF "init" "$work/said" ||
                fail "$case_name: the journal does not say which table is missing and how to make it: $(cat "$work/said")"
        else
            want=$(printf '%s\n' --dir "$work/$folder" check --notify)
            [[ -e $work/called && $(cat "$work/called") == "$want" ]] ||
                fail "$case_name: tool called with '$(cat "$work/called" 2>/dev/null)', expected '$want'"
        fi
    done <<'TABLE'
home   -      0  0  home/.local/share/Quorvane
home   -      1  1  home/.local/share/Quorvane
home   xdg    0  0  xdg/Quorvane
empty  -      0  2  -
empty  empty  0  2  -
home   empty  0  2  -
TABLE
    # A table in a database needs no Pellora.db: named by the environment or by quorvane.ini.
    mkdir -p "$work/team/.local/share/Quorvane"
    for how in environment settings; do
        rm -f "$work/called" "$work/team/.local/share/Quorvane/quorvane.ini"
        env_args=(-u XDG_DATA_HOME -u QUORVANE_DATABASE HOME="$work/team")
        if [[ $how == environment ]]; then
            env_args+=(QUORVANE_DATABASE=postgresql://team@127.0.0.1/links)
        else
            printf '[database]\nurl=postgresql://team@127.0.0.1/links\n' \
                >"$work/team/.local/share/Quorvane/quorvane.ini"
        fi
        env "${env_args[@]}" /bin/sh -c "$script" 2>"$work/said" ||
            fail "database from the $how: service failed: $(cat "$work/said")"
        want=$(printf '%s\n' --dir "$work/team/.local/share/Quorvane" check --notify)
        [[ -e $work/called && $(cat "$work/called") == "$want" ]] ||
            fail "database from the $how: tool called with '$(cat "$work/called" 2>/dev/null)', expected '$want'"
    done
fi

# The team's check on a server: nothing without a database; the check, then the report.
team=$work/root/usr/lib/systemd/system/quorvane-team-check.service
team_start=$(sed -n "s/^ExecStart=\/bin\/sh -c '\(.*\)'$/\1/p" "$team")
if [[ -z $team_start ]]; then
    fail "team service has no ExecStart=/bin/sh -c '...': $(grep ExecStart "$team")"
else
    for line in Type=oneshot SuccessExitStatus=1 User=quorvane StateDirectory=quorvane; do
        grep -qx "$line" "$team" || fail "team service lacks $line"
    done
    plain=${team_start//\$\$/}
    [[ $plain != *[\$%]* ]] || fail "team service command has a \$ or % that systemd expands"
    script=${team_start//\$\$/\$}
    script=${script//\/usr\/bin\/quorvane-cli/$work\/stand-in-log}
    # The check ends with the status given, the report with success.
    printf '#!/bin/sh\nprintf "%%s " "$@" >>"%s/team-called"; echo >>"%s/team-called"\n[ "$3" = check ] && exit "${STAND_IN_STATUS:-0}"\nexit 0\n' \
        "$work" "$work" >"$work/stand-in-log"
    chmod +x "$work/stand-in-log"
    rm -f "$work/team-called"
    env -u QUORVANE_DATABASE STATE_DIRECTORY=/var/lib/quorvane /bin/sh -c "$script" 2>"$work/said"
    [[ $? == 2 && ! -e $work/team-called ]] || fail "team service ran without a database"
    grep -qF /etc/quorvane/team-check.conf "$work/said" || fail "team service does not say where to name the database"
    env QUORVANE_DATABASE=postgresql://team@127.0.0.1/links QUORVANE_REPORT=/srv/r.html \
        STATE_DIRECTORY=/var/lib/quorvane STAND_IN_STATUS=1 /bin/sh -c "$script"
    got=$?
    [[ $got == 1 ]] || fail "team service exited $got after a check with losses, expected 1"
    want=$(printf '%s\n' "--dir /var/lib/quorvane check " "--dir /var/lib/quorvane report /srv/r.html ")
    [[ $(cat "$work/team-called") == "$want" ]] ||
        fail "team service called '$(cat "$work/team-called")', expected '$want'"
fi
if command -v systemd-analyze >/dev/null; then
    # As units of the user manager, checked in their folder so that the timer finds its service;
    # the user manager wants a runtime folder, which a test run may lack.
    mkdir -m 700 "$work/runtime"
    if ! out=$(cd "$work/root/usr/lib/systemd/user" &&
        XDG_RUNTIME_DIR=$work/runtime SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --user \
            --man=no quorvane-check.service quorvane-check.timer 2>&1); then
        fail "systemd-analyze verify: $out"
    elif [[ -n $out ]]; then
        fail "systemd-analyze verify warns: $out"
    fi
    if ! out=$(cd "$work/root/usr/lib/systemd/system" &&
        SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no quorvane-team-check.service \
            quorvane-team-check.timer 2>&1); then
        fail "systemd-analyze verify: $out"
    elif [[ -n $out ]]; then
        fail "systemd-analyze verify warns: $out"
    fi
fi

# The launcher: a valid desktop entry, with keywords to search by, whose icon is the theme's.
entry=$work/root/usr/share/applications/quorvane.desktop
if command -v desktop-file-validate >/dev/null; then
    out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
    [[ -z $out ]] || fail "desktop-file-validate warns: $out"
fi
grep -qE '^Keywords=.+;$' "$entry" || fail "desktop entry has no Keywords"
grep -qx 'Icon=quorvane' "$entry" || fail "desktop entry does not name the theme's icon quorvane"

if command -v lintian >/dev/null; then
    lintian --fail-on error "$deb" >"$work/lintian" 2>&1 || {
        cat "$work/lintian"
        fail "lintian found errors"
    }
    # What the package overrides is overridden, and every override still has its finding (both
    # are said among the informational tags).
    lintian -I "$deb" >"$work/lintian-info" 2>&1
    for tag in package-contains-documentation-outside-usr-share-doc unused-override \
        mismatched-override; do
        grep -E "^[EWIP]: quorvane: $tag" "$work/lintian-info" | sed 's/^/FAIL: lintian: /' |
            grep . && failures=$((failures + 1))
    done
fi

if ((failures > 0)); then
    echo "$failures package checks failed"
    exit 1
fi
echo "package $(basename "$deb") checked"
