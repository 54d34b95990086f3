#!/usr/bin/env bash
# Starts and stops Bramblenest's demo video site (site/demo_site.py) in the background.
#
#   scripts/demo-site.sh start [--dir DIR] [--port N|auto] [--downloads DIR] [other demo_site.py options]
#   scripts/demo-site.sh stop [--dir DIR]
#   scripts/demo-site.sh status [--dir DIR]
#
# The run folder (default <repo>/run/site) receives pid, base (the site's base URL), port, site.log.
# Exit codes: 0 done, 1 failure, 2 the port is already taken.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PYTHON=/usr/bin/python3
START_TIMEOUT=15 # seconds for the site to answer
STOP_TIMEOUT=10  # seconds for the site to end after SIGTERM

usage() {
    sed -n '2,9s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
    exit "${1:-1}"
}

fail() {
    echo "demo-site: $*" >&2
    exit 1
}

[ $# -ge 1 ] || usage
command=$1
shift
case $command in
start | stop | status) ;;
-h | --help) usage 0 ;;
*) usage ;;
esac

run_dir=$REPO/run/site
port=8765
downloads=""
pass=()
while [ $# -gt 0 ]; do
    case $1 in
    --dir) [ $# -ge 2 ] || fail "--dir needs a folder"; run_dir=$2; shift 2 ;;
    --dir=*) run_dir=${1#--dir=}; shift ;;
    --port) [ $# -ge 2 ] || fail "--port needs a number or auto"; port=$2; shift 2 ;;
    --port=*) port=${1#--port=}; shift ;;
    --downloads) [ $# -ge 2 ] || fail "--downloads needs a folder"; downloads=$2; shift 2 ;;
    --downloads=*) downloads=${1#--downloads=}; shift ;;
    -h | --help) usage 0 ;;
    *) pass+=("$1"); shift ;;
    esac
done

pid_file=$run_dir/pid

# Whether a process runs (an ended one that nobody has reaped yet does not count).
is_alive() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [ "${stat%% *}" != Z ]
}

# The pid in the run folder when that process is alive and is the demo site; empty otherwise.
running_pid() {
    local pid
    [ -f "$pid_file" ] || return 0
    pid=$(cat "$pid_file" 2>/dev/null || true)
    [[ $pid =~ ^[0-9]+$ ]] || return 0
    is_alive "$pid" || return 0
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q 'demo_site\.py' || return 0
    echo "$pid"
}

port_is_free() {
    "$PYTHON" - "$1" <<'EOF'
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
try:
    s.bind(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(1)
EOF
}

site_answers() {
    "$PYTHON" - "$1" <<'EOF'
import sys, urllib.request
try:
    url = "http://127.0.0.1:%s/feeds/api/videos?max-results=1" % sys.argv[1]
    with urllib.request.urlopen(url, timeout=2) as r:
        sys.exit(0 if r.status == 200 else 1)
except Exception:
    sys.exit(1)
EOF
}

start() {
    local pid actual_port base i code
    pid=$(running_pid)
    [ -z "$pid" ] || fail "already running (pid $pid) at $(cat "$run_dir/base" 2>/dev/null) in $run_dir"

    case $port in
    auto | 0) port=0 ;;
    *)
        if ! [[ $port =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
            fail "--port must be a number from 1 to 65535 or auto, not '$port'"
        fi
        if ! port_is_free "$port"; then
            echo "demo-site: port $port on 127.0.0.1 is already in use;" \
                "stop what uses it or pick another with --port" >&2
            exit 2
        fi
        ;;
    esac

    mkdir -p "$run_dir"
    run_dir=$(cd "$run_dir" && pwd)
    pid_file=$run_dir/pid
    rm -f "$run_dir/pid" "$run_dir/base" "$run_dir/port" "$run_dir/listening"
    local args=(--port "$port" --port-file "$run_dir/port")
    if [ -n "$downloads" ]; then
        [ -d "$downloads" ] || fail "downloads folder $downloads does not exist"
        args+=(--downloads "$(cd "$downloads" && pwd)")
    fi
    args+=(${pass[@]+"${pass[@]}"})

    "$PYTHON" "$REPO/site/demo_site.py" "${args[@]}" </dev/null >"$run_dir/listening" 2>>"$run_dir/site.log" &
    pid=$!
    echo "$pid" >"$pid_file"

    for ((i = 0; i < START_TIMEOUT * 10; i++)); do
        if ! kill -0 "$pid" 2>/dev/null; then
            rm -f "$pid_file"
            wait "$pid" && code=0 || code=$?
            echo "demo-site: the site ended at start (exit $code); last log lines from $run_dir/site.log:" >&2
            tail -n 5 "$run_dir/site.log" >&2
            [ "$code" -eq 2 ] && exit 2
            exit 1
        fi
        if [ -s "$run_dir/port" ] && grep -q '^listening on ' "$run_dir/listening"; then
            actual_port=$(cat "$run_dir/port")
            if site_answers "$actual_port"; then
                base=$(sed -n 's/^listening on //p' "$run_dir/listening" | head -n 1)
                echo "$base" >"$run_dir/base"
                echo "demo site running at $base (127.0.0.1:$actual_port, pid $pid, log $run_dir/site.log)"
                return 0
            fi
        fi
        sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    rm -f "$pid_file"
    fail "the site did not answer within $START_TIMEOUT s; see $run_dir/site.log"
}

stop() {
    local pid i
    pid=$(running_pid)
    if [ -z "$pid" ]; then
        rm -f "$pid_file" "$run_dir/base" "$run_dir/port"
        echo "demo site not running (run folder $run_dir)"
        return 0
    fi
    kill -TERM "$pid"
    for ((i = 0; i < STOP_TIMEOUT * 10; i++)); do
        is_alive "$pid" || break
        sleep 0.1
    done
    if is_alive "$pid"; then
        kill -KILL "$pid" 2>/dev/null || true
        echo "demo-site: pid $pid did not end within $STOP_TIMEOUT s; killed it" >&2
    fi
    rm -f "$pid_file" "$run_dir/base" "$run_dir/port"
    echo "demo site stopped (pid $pid)"
}

status() {
    local pid
    pid=$(running_pid)
    if [ -z "$pid" ]; then
        echo "demo site not running (run folder $run_dir)"
        exit 1
    fi
    echo "demo site running at $(cat "$run_dir/base" 2>/dev/null) (pid $pid)"
}

"$command"
