#!/usr/bin/env bash
# The soak: the playtest bot plays a survival scene headless for MINUTES of wall time on a
# sanitizer build, restarting after every game over; the resident memory is sampled every 30 s.
# Usage: tools/soak.sh AUTOGUN MINUTES [SCENE]
set -euo pipefail
bin=${1:?autogun binary}
minutes=${2:-10}
scene=${3:-Level21}
log=$(dirname "$bin")/soak.log
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Game time runs faster than wall time headless; the bot's own limit is set far beyond the
# soak, which ends it by time.
"$bin" playtest "$scene" --minutes 100000 > "$log" 2>&1 &
pid=$!
end=$(( $(date +%s) + minutes * 60 ))
echo "soak: $scene for $minutes min, pid $pid"
while kill -0 "$pid" 2>/dev/null && [ "$(date +%s)" -lt "$end" ]; do
  rss=$(awk '/VmRSS/ {print $2}' /proc/$pid/status 2>/dev/null || echo 0)
  echo "soak: $(date -u +%H:%M:%S) rss ${rss} kB"
  sleep 30
done
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid" && status=0 || status=$?
  echo "soak: the game ended early (status $status); see $log"
  tail -20 "$log"
  exit 1
fi
kill -INT "$pid"; sleep 2; kill -9 "$pid" 2>/dev/null || true
echo "soak: survived $minutes min with no sanitizer report"
