#!/usr/bin/env bash
# Installs what is needed, builds, starts the local central server and video site, and runs the program.
# Without a display it runs the program under Xvfb, saves a screenshot and ends the program again.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh"
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
build_project "$BUILD_DIR"

RUN_DIR=$ROOT/run/demo
mkdir -p "$RUN_DIR"
cleanup() {
    local code=$?
    stop_started_servers "$RUN_DIR"
    stop_xvfb
    exit $code
}
trap cleanup EXIT INT TERM
export_qt_settings "$RUN_DIR"

PROGRAM=$BUILD_DIR/bin/bramblenest

# The update location: the running program's own version, signed with the demo's test key, so the start-up's
# update check finds nothing newer.
DOWNLOADS=$RUN_DIR/downloads
rm -rf "$DOWNLOADS"
bash "$ROOT/scripts/make-update.sh" --program "$PROGRAM" --out "$DOWNLOADS" >/dev/null

# The program has its servers built in: they must run on their usual ports.
for name in demo-site central-server; do
    if [ -f "$ROOT/scripts/$name.sh" ]; then
        port=8765
        extra=()
        [ "$name" = central-server ] && port=3306
        [ "$name" = demo-site ] && extra=(--downloads "$DOWNLOADS")
        if ! bash "$ROOT/scripts/$name.sh" start --dir "$RUN_DIR/$name" --port "$port" "${extra[@]}"; then
            log "cannot start $name on port $port (is the port taken by another server?)"
            exit 1
        fi
        SERVERS_STARTED+=("$name")
    fi
done

if [ -n "${DISPLAY:-}" ]; then
    "$PROGRAM"
else
    start_xvfb "$RUN_DIR"
    SHOT=$RUN_DIR/demo-screenshot.png
    "$PROGRAM" &
    program_pid=$!
    sleep "${DEMO_SECONDS:-12}"
    import -window root "$SHOT"
    log "screenshot of the running program: $SHOT"
    kill -TERM "$program_pid" 2>/dev/null || true
    wait "$program_pid" || true
fi
