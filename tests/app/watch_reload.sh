#!/usr/bin/env bash
# `autogun play --watch` in a scratch build folder on SDL's dummy display: a broken edit of the
# playing scene is not loaded (its problems are logged and shown, the scene plays on), and once
# put right the scene is reloaded from disk with the stored settings kept. Every wait is for a
# line in the log, bounded, never a fixed sleep that a slow machine could outrun.
#   watch_reload.sh PROGRAM SOURCE_TREE WORK
set -euo pipefail
program="$1" source="$2" work="$3"
rm -rf "$work"
mkdir -p "$work/build" "$work/src" "$work/store"
cp -r "$source/content" "$work/src/content"
cp "$program" "$work/build/autogun"
echo "$work/src/content" >"$work/build/content-source.txt"
log="$work/store/autogun.log"
fail() { echo "watch_reload: $*" >&2; [ -f "$log" ] && cat "$log" >&2; exit 1; }
waitFor() {  # PATTERN: up to 60 s for the log to hold it
  for _ in $(seq 1 600); do
    grep -q -- "$1" "$log" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || fail "the game ended while waiting for \"$1\""
    sleep 0.1
  done
  fail "no \"$1\" in the log after 60 s"
}

SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$work/build/autogun" play Level1 --watch --store "$work/store" \
  --quit-after 120 >"$work/out.txt" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
waitFor "first frame presented"

scene="$work/src/content/scenes/Level1.json"
cp "$scene" "$work/Level1.good"
sed -i 's/"template": "Joystick"/"template": "Joystik"/' "$scene"
waitFor 'not reloaded (fix, then F5'
grep -q 'scenes/Level1.json: no template named "Joystik"' "$log" || fail "the problem is not named with its file"
grep -q "notice: reloaded" "$log" && fail "broken content was loaded"

cp "$work/Level1.good" "$scene"
waitFor "notice: reloaded Level1 from $work/src/content"
kill -0 "$pid" 2>/dev/null || fail "the game ended after the reload"
kill "$pid"
wait "$pid" 2>/dev/null || true
trap - EXIT
rm -rf "$work"
echo "watch_reload: OK"
