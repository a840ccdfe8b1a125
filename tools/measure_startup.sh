#!/bin/bash
# Start-up time and resident memory of `autogun play` under Xvfb at 1280x720.
#
#   tools/measure_startup.sh [path/to/autogun] [display number] [runs]
#
# For each renderer path (default, --software, --accelerated): the time from exec until the log
# says the first frame was presented (the main menu) and the resident memory then, `runs` times
# (default 10) with the median; then the resident memory after five seconds of play in the Arena
# and in Level1 (VmRSS and the peak VmHWM, from /proc).
#
# The default path starts with a fresh data folder: its first run finds out what draws behind the
# accelerated renderer (a probe in a child process) and keeps the answer in renderer.json; the
# later runs read it. The first run is printed on its own line.
set -euo pipefail
BIN=${1:-build/release/autogun}
DISPLAY_NUMBER=${2:-99}
RUNS=${3:-10}
command -v Xvfb >/dev/null || { echo "needs Xvfb (apt-get install xvfb)"; exit 1; }
[ -x "$BIN" ] || { echo "no executable at $BIN (make play builds it)"; exit 1; }

Xvfb ":$DISPLAY_NUMBER" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$DISPLAY_NUMBER" ] && break; sleep 0.1; done
sleep 0.2
# A display number in use (or the socket of one just gone) leaves this Xvfb dead: say so rather
# than measure on someone else's server.
kill -0 $XVFB 2>/dev/null || { echo "Xvfb could not start on :$DISPLAY_NUMBER (in use? give another number)"; exit 1; }
export DISPLAY=":$DISPLAY_NUMBER"
STORE=$(mktemp -d)
trap 'kill $XVFB 2>/dev/null || true; rm -rf "$STORE"' EXIT

kib() { awk -v k="$2" '$1 == k":" {print $2}' "/proc/$1/status"; }
median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : int((a[NR / 2] + a[NR / 2 + 1]) / 2)}'; }

# One start: prints "milliseconds MiB renderer-line".
startup() {  # renderer flag (may be empty)
    rm -f "$STORE/autogun.log"
    local t0 pid t1 rss
    t0=$(date +%s%N)
    "$BIN" play --store "$STORE" --quit-after 2 $1 >/dev/null 2>&1 &
    pid=$!
    until grep -q "first frame presented" "$STORE/autogun.log" 2>/dev/null; do
        kill -0 $pid 2>/dev/null || { echo "the game ended before its first frame" >&2; return 1; }
        sleep 0.002
    done
    t1=$(date +%s%N)
    rss=$(kib $pid VmRSS)
    wait $pid || true
    echo "$(( (t1 - t0) / 1000000 )) $(( rss / 1024 )) $(grep -m1 "renderer:" "$STORE/autogun.log" | sed 's/^.*\[info\] //')"
}

inplay() {  # scene, renderer flag
    "$BIN" play --store "$STORE" --quit-after 7 $2 "$1" >/dev/null 2>&1 &
    local pid=$!
    sleep 5
    local rss hwm
    rss=$(kib $pid VmRSS); hwm=$(kib $pid VmHWM)
    printf "in play  %-13s %-8s resident %d MiB (peak %d MiB)\n" "${2:-default}" "$1" $((rss / 1024)) $((hwm / 1024))
    wait $pid || true
}

for r in "" "--software" "--accelerated"; do
    rm -f "$STORE/renderer.json"
    times=(); mibs=()
    for i in $(seq "$RUNS"); do
        read -r ms mib what < <(startup "$r")
        if [ "$i" = 1 ] && [ -z "$r" ]; then
            printf "start-up %-13s first run (probe) %4d ms, resident %d MiB (%s)\n" default "$ms" "$mib" "$what"
        fi
        times+=("$ms"); mibs+=("$mib")
    done
    printf "start-up %-13s median of %d: %4d ms to the first menu frame, resident %d MiB (%s; times %s)\n" \
        "${r:-default}" "$RUNS" "$(printf '%s\n' "${times[@]}" | median)" "$(printf '%s\n' "${mibs[@]}" | median)" \
        "$what" "${times[*]}"
    inplay Arena "$r"
    inplay Level1 "$r"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
