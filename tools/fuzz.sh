#!/usr/bin/env bash
# Runs every fuzz target of a sanitizer build for a bounded time, in parallel, with seed corpora
# from the shipped content. Usage: tools/fuzz.sh BUILD_DIR SECONDS
# Crashes are written to BUILD_DIR/fuzz/crashes/<target>/; the executions of each target are
# printed at the end (libFuzzer's stat::number_of_executed_units).
set -euo pipefail
build=${1:?build folder}
seconds=${2:-180}
root=$(cd "$(dirname "$0")/.." && pwd)
work="$build/fuzz"
mkdir -p "$work"
targets=(fuzz_content fuzz_script fuzz_store)

# Seeds: every shipped content file with the selector byte of its kind.
seed_content() {
  local out="$work/corpus/fuzz_content" i=0
  mkdir -p "$out"
  add() {  # kind file
    [ -f "$2" ] || return 0
    { printf "\\$(printf '%03o' "$1")"; cat "$2"; } > "$out/seed-$1-$(basename "$2")"
  }
  add 0 "$root/content/build.json"
  for f in "$root"/content/scenes/*.json; do add 1 "$f"; done
  for f in "$root"/content/templates/*.json; do add 2 "$f"; done
  add 3 "$root/content/layers.json"
  add 4 "$root/content/config.json"
  add 5 "$root/content/sprites/sprites.json"
  for f in "$root"/content/animations/*.json; do add 6 "$f"; done
  for f in "$root"/content/particles/*.json; do add 7 "$f"; done
  for f in "$root"/content/maps/*.tmx "$root"/tests/fixtures/tiled/maps/*.tmx; do add 8 "$f"; done
  for f in "$root"/content/maps/*.tmj "$root"/tests/fixtures/tiled/maps/*.tmj; do add 9 "$f"; done
  for f in "$root"/content/maps/*.tsx "$root"/tests/fixtures/tiled/maps/*.tsx; do add 10 "$f"; done
}

# Seeds: the scripts of the runner's own tests, and a short walk through the shipped game.
seed_script() {
  local out="$work/corpus/fuzz_script"
  mkdir -p "$out"
  python3 - "$root/tests/sim" "$out" <<'PY'
import json, os, sys
src, out = sys.argv[1], sys.argv[2]
n = 0
for name in sorted(os.listdir(src)):
    if not name.endswith(".json"): continue
    try: doc = json.load(open(os.path.join(src, name)))
    except Exception: continue
    for run in doc.get("runs", [doc]):
        if isinstance(run, dict) and "script" in run:
            n += 1
            open(os.path.join(out, "seed-%s-%d.json" % (name[:-5], n)), "w").write(json.dumps(run["script"]))
open(os.path.join(out, "seed-walk.json"), "w").write(json.dumps({"steps": [
    {"run": 30}, {"touch": {"phase": "began", "x": 300, "y": 500}}, {"touch": {"phase": "moved", "x": 360, "y": 480}},
    {"run": 60}, {"store": {"int": {"hs": 3}, "float": {"fireDelay": 0.2}, "string": {"rateUs": "openSurvive"}}},
    {"key": "escape"}, {"run": 5}, {"print": ["scene.name", "store.int.hs", "count.Enemy", "time.scale"]}]}))
PY
}

# Seeds: stores written by the game itself.
seed_store() {
  local out="$work/corpus/fuzz_store" dir
  mkdir -p "$out"
  dir=$(mktemp -d)
  printf '%s' '{"steps": [{"store": {"int": {"openLevel": 5, "hs": 12, "SaveHScore": 40, "controlDipcik": 5},
    "float": {"fireDelay": 0.25, "realSpeed": 6.5}, "string": {"rateUs": "openSurvive", "savedDipcikSpec1": "3 DAMAGE"}}},
    {"run": 2}]}' > "$dir/script.json"
  "$build/autogun" sim --store "$dir" --script "$dir/script.json" > /dev/null
  cp "$dir/settings.db" "$out/seed-store.db"
  : > "$out/seed-empty.db"
  rm -rf "$dir"
}

seed_content
seed_script
seed_store

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/crashes/$t" "$work/corpus/$t"
  "$build/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$work/crashes/$t/" "$work/corpus/$t" > "$work/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || status=1
done
for t in "${targets[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/$t.log" | tail -1 | awk '{print $2}')
  crashes=$(ls "$work/crashes/$t" | wc -l)
  echo "fuzz: $t: ${runs:-?} executions in ${seconds} s, $crashes crash files (log: $work/$t.log)"
done
exit $status
