# Shared by the scale benchmark scripts (sourced, not run): build paths, the temporary folder,
# the servers and the clean-up that removes them however the script ends.
# shellcheck disable=SC2034 # the variables set here are read by the scripts

scale_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_dir=$(cd "$scale_dir/../.." && pwd)
build_dir=${QV_BENCH_BUILD:-$repo_dir/build-bench}
keep_files=0

tmp_dir=""
child_pid=""   # the measured process under way
server_pids=() # servers this script started

log() { printf '%s\n' "$*" >&2; }
die() { log "${0##*/}: $*"; exit 2; }

cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  if [ -n "$child_pid" ]; then
    kill -TERM "$child_pid" 2>/dev/null && wait "$child_pid" 2>/dev/null
  fi
  local pid
  for pid in "${server_pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  if [ -n "$tmp_dir" ]; then
    if [ "$keep_files" = 1 ]; then log "kept: $tmp_dir"; else rm -rf "$tmp_dir"; fi
  fi
  exit "$status"
}

# Makes the temporary folder and arms the clean-up.
scale_begin() {
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  tmp_dir=$(mktemp -d "${TMPDIR:-/tmp}/qv-scale.XXXXXX") || die "cannot make a temporary folder"
  # nginx's worker runs as another user when started by root: it must read the pages.
  chmod 755 "$tmp_dir"
}

# Installs the Debian packages whose programs are missing (program:package pairs).
ensure_programs() {
  local missing=() pair
  for pair in "$@"; do
    command -v "${pair%%:*}" >/dev/null 2>&1 || [ -x "/usr/sbin/${pair%%:*}" ] || missing+=("${pair#*:}")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  { $sudo apt-get update -q && $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"; } >&2 \
    || die "could not install ${missing[*]}"
}

# The build's programs this script needs (names under bench/scale, or quorvane-cli).
need_built() {
  local name path
  for name in "$@"; do
    if [ "$name" = quorvane-cli ]; then path=$build_dir/src/cli/quorvane-cli; else path=$build_dir/bench/scale/$name; fi
    [ -x "$path" ] || die "$path is missing: cmake --build ${build_dir#"$repo_dir"/} --target $* (see bench/scale/README.md)"
  done
}

cli=""; measure_bin=""; data_bin=""
scale_paths() {
  cli=$build_dir/src/cli/quorvane-cli
  measure_bin=$build_dir/bench/scale/scale_measure
  data_bin=$build_dir/bench/scale/scale_data
}

# Real pages nobody here wrote: libxml2's manual, from Debian's libxml2-doc.
real_manual=/usr/share/doc/libxml2/html

is_count() { [[ $1 =~ ^[1-9][0-9]{0,6}$ ]]; }

# Runs a command under scale_measure in the background, so that a signal to this script is
# handled at once; returns scale_measure's status (the command's own is in the report).
measure() {
  "$measure_bin" "$@" &
  child_pid=$!
  wait "$child_pid"
  local status=$?
  child_pid=""
  return $status
}

# Value of key in a key=value report file.
report_value() { sed -n "s/^$2=//p" "$1" | head -n 1; }

# Arithmetic with decimals (awk), e.g. calc '%.2f' 'a / b' a=1 b=3.
calc() {
  local format=$1 expression=$2 pair
  shift 2
  local args=()
  for pair in "$@"; do args+=(-v "$pair"); done
  awk "${args[@]}" -v "format=$format" "BEGIN { printf format, ($expression) }" </dev/null
}

# Median and "min-max" of the numbers given.
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
spread() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { if (NR > 1) printf "%.2f-%.2f", lo, hi; else printf "-" }'; }

has_ipv6_loopback() {
  [ -r /proc/net/if_inet6 ] && grep -q '^00000000000000000000000000000001 ' /proc/net/if_inet6
}

# Starts nginx serving folder $1 on a free loopback port; sets nginx_port.
nginx_port=""
start_nginx() {
  local root=$1 prefix=$tmp_dir/nginx port pid
  local files nginx_bin
  nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
  files=$(ulimit -Hn)
  [ "$files" = unlimited ] && files=65536
  mkdir -p "$prefix/temp"
  for _ in $(seq 1 30); do
    # Below the ephemeral range, so no client connection holds it.
    port=$((20000 + RANDOM % 12000))
    local listen6=""
    has_ipv6_loopback && listen6="listen [::1]:$port;"
    cat >"$prefix/nginx.conf" <<EOF
daemon off;
worker_processes 1;
worker_rlimit_nofile $files;
pid $prefix/nginx.pid;
error_log $prefix/error.log warn;
events { worker_connections $((files / 2 < 16384 ? files / 2 : 16384)); multi_accept on; }
http {
  access_log off;
  sendfile on;
  default_type text/html;
  client_body_temp_path $prefix/temp/body;
  proxy_temp_path $prefix/temp/proxy;
  fastcgi_temp_path $prefix/temp/fastcgi;
  uwsgi_temp_path $prefix/temp/uwsgi;
  scgi_temp_path $prefix/temp/scgi;
  server {
    listen 127.0.0.1:$port;
    $listen6
    server_name _;
    root $root;
    ${nginx_locations:-}
  }
}
EOF
    : >"$prefix/error.log"
    "$nginx_bin" -p "$prefix" -c "$prefix/nginx.conf" -e "$prefix/error.log" 2>"$prefix/stderr.log" &
    pid=$!
    # Up when it answers; gone when the port was taken.
    local tries
    for tries in $(seq 1 100); do
      if ! kill -0 "$pid" 2>/dev/null; then break; fi
      if curl -q -s -o /dev/null --noproxy '*' "http://127.0.0.1:$port/"; then
        server_pids+=("$pid")
        nginx_port=$port
        return 0
      fi
      sleep 0.05
    done
    kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
    grep -q "in use" "$prefix/error.log" "$prefix/stderr.log" \
      || { cat "$prefix/error.log" "$prefix/stderr.log" >&2; die "nginx did not start"; }
  done
  die "no free port for nginx"
}

# Starts scale_delay_server answering after $1 ms, with the options after it; sets delay_port.
delay_port=""
start_delay_server() {
  local port_file=$tmp_dir/delay-server.port pid
  rm -f "$port_file"
  "$build_dir/bench/scale/scale_delay_server" --delay-ms "$1" "${@:2}" --port-file "$port_file" >/dev/null \
    2>>"$tmp_dir/delay-server.log" &
  pid=$!
  server_pids+=("$pid")
  for _ in $(seq 1 100); do
    if [ -s "$port_file" ]; then delay_port=$(cat "$port_file"); return 0; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  cat "$tmp_dir/delay-server.log" >&2
  die "the delay server did not start"
}

# A partner table of $2 partners on port $3 in the new folder $1 (a 4th argument `linked` puts
# the link to me.localhost in every LongCheck).
make_table() {
  mkdir -p "$1"
  "$cli" --dir "$1" init >/dev/null || die "quorvane-cli init failed in $1"
  "$data_bin" table "$@" || die "could not fill the table in $1"
}

# One `quorvane-cli check --format json --jobs $jobs` on a fresh copy of the table in folder $1,
# started through the command prefix after it if any (e.g. taskset -c 0), with the limit in
# timeout_option; sets tool_seconds, tool_rss (KiB), tool_cpu, tool_timed_out, tool_verdicts,
# tool_found (status 2 or 7), tool_linked (a link report that found the link) and tool_stamped.
jobs=""; timeout_option=()
run_check() {
  local table=$1 run=$tmp_dir/run report=$tmp_dir/tool.report total
  shift
  rm -rf "$run"
  cp -r "$table" "$run"
  measure "${timeout_option[@]}" --stdout "$tmp_dir/verdicts.json" "$report" -- \
    "$@" "$cli" --dir "$run" check --format json --jobs "$jobs" 2>"$tmp_dir/tool.err" || die "scale_measure failed"
  tool_seconds=$(report_value "$report" wall_seconds)
  tool_rss=$(report_value "$report" max_rss_kib)
  tool_cpu=$(calc '%.2f' 'u + s' "u=$(report_value "$report" user_seconds)" "s=$(report_value "$report" system_seconds)")
  tool_timed_out=$(report_value "$report" timed_out)
  tool_verdicts=$(wc -l <"$tmp_dir/verdicts.json")
  tool_found=$(grep -cE '"status":(2|7)[,}]' "$tmp_dir/verdicts.json" || true)
  tool_linked=$(grep -cE '"link":\{[^}]*"count":[1-9]' "$tmp_dir/verdicts.json" || true)
  read -r tool_stamped total < <("$data_bin" stamped "$run")
  log "tool${*:+ (through $*)}: $tool_seconds s (CPU $tool_cpu s), exit $(report_value "$report" exit)," \
    "$tool_verdicts verdicts, $tool_found found, $tool_linked with the link, $tool_stamped of $total stamped," \
    "peak RSS $((tool_rss / 1024)) MiB"
  [ -s "$tmp_dir/tool.err" ] && log "tool's errors: $(head -c 500 "$tmp_dir/tool.err")"
  rm -rf "$run"
}

# curl fetching $1 pages on port $2 with $3 transfers at once; sets floor_seconds and floor_ok (the
# pages that came with status 200). curl's parallel mode slows down per page as its list of
# addresses grows (7.88: 20,000 addresses in one list take twice as long per page as 1,000), so the
# list is cut into parts of 1,000 fetched one after the other: the floor stays flat per page and
# is, if anything, lower than one curl over the whole list.
# With a fourth argument robots, each page is followed by its host's robots.txt (which the site
# does not have: nginx answers 404), as a check with the link report reads them.
# curl_prefix, when set, is put before the curl loop's shell (e.g. taskset -c 0,1).
floor_seconds=""; floor_ok=""; curl_prefix=()
curl_floor() {
  local count=$1 port=$2 jobs=$3 robots=${4:-} parts=$tmp_dir/curl-$1-$2${4:+-$4} report=$tmp_dir/curl.report
  if [ ! -d "$parts" ]; then
    mkdir "$parts"
    "$data_bin" urls "$parts/all" "$count" "$port" ${robots:+"$robots"} || die "could not write the curl config"
    # Two lines per address.
    split -a 4 -d -l 2000 "$parts/all" "$parts/part."
    rm "$parts/all"
  fi
  # HTTP/1.0 and no proxy, as the tool fetches; ~/.curlrc ignored (-q).
  # shellcheck disable=SC2016 # the inner shell expands them
  measure --stdout "$tmp_dir/curl.codes" "$report" -- "${curl_prefix[@]}" bash -c \
    'jobs=$1; shift; for part; do curl -q --silent --show-error --no-progress-meter --noproxy "*" --http1.0 \
      --parallel --parallel-max "$jobs" -w "%{http_code}\n" -K "$part"; done' curl-floor "$jobs" "$parts"/part.* \
    2>"$tmp_dir/curl.err" || die "scale_measure failed"
  floor_seconds=$(report_value "$report" wall_seconds)
  floor_ok=$(grep -c '^200$' "$tmp_dir/curl.codes" || true)
  [ "$floor_ok" = "$count" ] || log "curl: $(head -c 500 "$tmp_dir/curl.err")"
}

load_average() { cut -d' ' -f1-3 /proc/loadavg; }
