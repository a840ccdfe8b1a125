#!/bin/bash
# CPU use of `autogun play` under Xvfb at 1280x720, in one scene.
#
#   tools/measure_cpu.sh [-b path/to/autogun] [-d display] [-s scene] [-r renderer] [-w settle] [-n seconds] [-k runs]
#
#   -r software | default | accelerated   (--software, nothing, --accelerated)
#
# Starts the game on its own Xvfb, lets it settle (-w seconds, default 2), then reads utime+stime
# of the process (all its threads) from /proc/PID/stat over -n seconds (default 4) and prints the
# share of one core, with the frame rates the game logs over the same span (--log-frame-rate: loop
# passes and frames presented, which differ once the picture freezes) and the CPU per presented frame, the
# X server's own share over that span (the drawing it does for the game: shared-memory puts) and
# the machine's load (the machine may be shared: take several runs, -k, default 3).
# Resident memory is printed too.
# In the Arena the player is overrun after about seven seconds and the game-over screen (a frozen
# frame, far cheaper) follows: the defaults keep -w + -n under that, so that play is measured.
set -euo pipefail
BIN=build/release/autogun
DISPLAY_NUMBER=99
SCENE=Arena
RENDERER=software
SETTLE=2
SECONDS_MEASURED=4
RUNS=3
while getopts "b:d:s:r:w:n:k:" o; do
    case $o in
        b) BIN=$OPTARG ;;
        d) DISPLAY_NUMBER=$OPTARG ;;
        s) SCENE=$OPTARG ;;
        r) RENDERER=$OPTARG ;;
        w) SETTLE=$OPTARG ;;
        n) SECONDS_MEASURED=$OPTARG ;;
        k) RUNS=$OPTARG ;;
        *) sed -n '2,15p' "$0"; exit 2 ;;
    esac
done
case $RENDERER in
    software) FLAG=--software ;;
    default) FLAG= ;;
    accelerated) FLAG=--accelerated ;;
    *) echo "renderer: software, default or accelerated"; exit 2 ;;
esac
command -v Xvfb >/dev/null || { echo "needs Xvfb (apt-get install xvfb)"; exit 1; }
[ -x "$BIN" ] || { echo "no executable at $BIN (make play builds it)"; exit 1; }

Xvfb ":$DISPLAY_NUMBER" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
STORE=$(mktemp -d)
trap 'kill $XVFB 2>/dev/null || true; rm -rf "$STORE"' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$DISPLAY_NUMBER" ] && break; sleep 0.1; done
sleep 0.2
# A display number in use (or the socket of one just gone) leaves this Xvfb dead: say so rather
# than measure on someone else's server.
kill -0 $XVFB 2>/dev/null || { echo "Xvfb could not start on :$DISPLAY_NUMBER (in use? take another, -d)"; exit 1; }
export DISPLAY=":$DISPLAY_NUMBER"
TICKS=$(getconf CLK_TCK)

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # utime + stime, in clock ticks

for run in $(seq "$RUNS"); do
    rm -f "$STORE/autogun.log"
    "$BIN" play "$SCENE" --store "$STORE" $FLAG --log-frame-rate 1 \
        --quit-after $((SETTLE + SECONDS_MEASURED + 2)) >/dev/null 2>&1 &
    pid=$!
    sleep "$SETTLE"
    kill -0 $pid 2>/dev/null || { echo "the game ended early"; cat "$STORE/autogun.log"; exit 1; }
    lines0=$(grep -c "frame rate:" "$STORE/autogun.log" || true)
    t0=$(date +%s%N); c0=$(ticks $pid); x0=$(ticks $XVFB)
    sleep "$SECONDS_MEASURED"
    t1=$(date +%s%N); c1=$(ticks $pid); x1=$(ticks $XVFB)
    lines1=$(grep -c "frame rate:" "$STORE/autogun.log" || true)
    rss=$(awk '$1 == "VmRSS:" {print $2}' "/proc/$pid/status")
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    wait $pid || true
    # The game logs its rate every second: the mean of the seconds wholly inside the span.
    span() { grep "frame rate:" "$STORE/autogun.log" | sed -n "$((lines0 + 2)),$((lines1))p"; }
    fps=$(span | sed 's/.*frame rate: \([0-9.]*\).*/\1/' | awk '{s += $1; n++} END {if (n) printf "%.1f", s / n}')
    # Loop passes and frames put on the screen differ once the picture freezes (a game over).
    shown=$(span | sed -n 's/.*, \([0-9.]*\) presented.*/\1/p' | awk '{s += $1; n++} END {if (n) printf "%.1f", s / n}')
    renderer=$(grep -m1 "\[info\] renderer:" "$STORE/autogun.log" | sed "s/.*renderer: //")
    awk -v c=$((c1 - c0)) -v x=$((x1 - x0)) -v t=$((t1 - t0)) -v hz="$TICKS" -v fps="${fps:-?}" -v shown="${shown:-0}" \
        -v rss="$rss" -v load="$load" -v scene="$SCENE" -v r="$renderer" -v run="$run" \
        'BEGIN { cpu = c / hz / (t / 1e9);
                 per = shown > 0 ? sprintf("%.2f ms", 1000.0 * cpu / shown) : "none shown";
                 printf "run %d %-7s %s: %5.1f %% of one core, %s loop passes and %s frames presented a second, %s of CPU per presented frame, resident %d MiB (Xvfb %.1f %%), load %s\n",
                 run, scene, r, 100.0 * cpu, fps, shown, per, rss / 1024, 100.0 * x / hz / (t / 1e9), load }'
done
