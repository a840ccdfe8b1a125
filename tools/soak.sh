#!/usr/bin/env bash
# The soak: a survival scene at its maximum wave, played headless on a sanitizer build for
# MINUTES of wall time by a scripted joystick that keeps the player moving, with the hearts kept
# up; the resident memory is sampled every 30 s and the game's own state printed as it goes.
# Usage: tools/soak.sh AUTOGUN MINUTES [SCENE]
set -euo pipefail
bin=${1:?autogun binary}
minutes=${2:-10}
scene=${3:-Level21}
work=$(dirname "$bin")/soak
mkdir -p "$work"
# Far more frames than the soak can run: it is ended by time.
python3 - "$work/script.json" "$minutes" <<'PY'
import json, math, sys
path, minutes = sys.argv[1], float(sys.argv[2])
steps = [{"call": "@Spawn:Spawn.Dalga8"}, {"touch": {"phase": "began", "x": 640, "y": 400}}]
blocks = int(minutes * 60 * 2500 / 20)
for i in range(blocks):
    a = i * 0.05
    steps.append({"set": "Player1:MovePlayer.playerCan", "value": 3})
    steps.append({"touch": {"phase": "moved", "x": 640 + 90 * math.cos(a), "y": 400 + 90 * math.sin(a)}})
    steps.append({"run": 20})
    if i % 500 == 0:
        steps.append({"print": ["scene.name", "time.scale", "time.clock", "count.Enemy", "count.EnemyCop", "store.int.hs"]})
json.dump({"steps": steps}, open(path, "w"))
PY
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
"$bin" sim "$scene" --script "$work/script.json" > "$work/out.log" 2> "$work/err.log" &
pid=$!
end=$(( $(date +%s) + ${minutes%.*} * 60 ))
echo "soak: $scene for $minutes min, pid $pid"
while kill -0 "$pid" 2>/dev/null && [ "$(date +%s)" -lt "$end" ]; do
  sleep 30
  rss=$(awk '/VmRSS/ {print $2}' /proc/$pid/status 2>/dev/null || echo 0)
  echo "soak: $(date -u +%H:%M:%S) rss ${rss} kB, $(tail -1 "$work/out.log")"
done
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid" && status=0 || status=$?
  echo "soak: the game ended before the time was up (status $status)"
  tail -20 "$work/err.log"
  exit 1
fi
kill -9 "$pid"
echo "soak: ran $minutes min with no sanitizer report; last state: $(tail -1 "$work/out.log")"
