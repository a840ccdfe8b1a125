#!/bin/bash
# Start-up time and resident memory of `autogun play` under Xvfb at 1280x720.
#
#   tools/measure_startup.sh [path/to/autogun] [display number]
#
# For each renderer (default, then software): the time from exec until the log says the first
# frame was presented (the main menu), the resident memory then, and the resident memory after
# five seconds of play in the Arena and in Level1 (VmRSS and the peak VmHWM, from /proc).
set -euo pipefail
BIN=${1:-build/release/autogun}
DISPLAY_NUMBER=${2:-99}
command -v Xvfb >/dev/null || { echo "needs Xvfb (apt-get install xvfb)"; exit 1; }
[ -x "$BIN" ] || { echo "no executable at $BIN (make play builds it)"; exit 1; }

Xvfb ":$DISPLAY_NUMBER" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$DISPLAY_NUMBER" ] && break; sleep 0.1; done
export DISPLAY=":$DISPLAY_NUMBER"
STORE=$(mktemp -d)
trap 'kill $XVFB 2>/dev/null || true; rm -rf "$STORE"' EXIT

kib() { awk -v k="$2" '$1 == k":" {print $2}' "/proc/$1/status"; }

startup() {  # renderer flag (may be empty)
    rm -f "$STORE/autogun.log"
    local t0 pid t1
    t0=$(date +%s%N)
    "$BIN" play --store "$STORE" --quit-after 3 $1 >/dev/null 2>&1 &
    pid=$!
    until grep -q "first frame presented" "$STORE/autogun.log" 2>/dev/null; do
        kill -0 $pid 2>/dev/null || { echo "the game ended before its first frame"; return 1; }
        sleep 0.002
    done
    t1=$(date +%s%N)
    printf "start-up %-10s %4d ms to the first menu frame, resident %d MiB\n" "${1:-default}" \
        $(( (t1 - t0) / 1000000 )) $(( $(kib $pid VmRSS) / 1024 ))
    wait $pid || true
}

inplay() {  # scene, renderer flag
    "$BIN" play --store "$STORE" --quit-after 7 $2 "$1" >/dev/null 2>&1 &
    local pid=$!
    sleep 5
    local rss hwm
    rss=$(kib $pid VmRSS); hwm=$(kib $pid VmHWM)
    printf "in play  %-10s %-8s resident %d MiB (peak %d MiB)\n" "${2:-default}" "$1" $((rss / 1024)) $((hwm / 1024))
    wait $pid || true
}

for r in "" "--software"; do
    startup "$r"
    inplay Arena "$r"
    inplay Level1 "$r"
done
