#!/usr/bin/env bash
# What building the game costs on two cores: a clean Release build of `autogun` in unity batches
# (Ninja, which `make play` uses, and the Makefiles), a clean plain build (one unit per source),
# one behaviour's unit alone, and what touching a behaviour header rebuilds.
#   tools/measure_build.sh [OUT] [CORES] [HEADER]
#     (defaults: build/measure-build, cores 0,1, game/enemies/TurretCanFire.h)
# The compiler is the Makefile's for the game, clang++ (RELEASE_CXX=g++ measures GCC).
# Run from a source tree's root; a past commit from an exported tree (git archive REV | tar -x).
# Other work on those cores shows in the figures: pick idle ones.
set -eu
OUT=$(realpath -m "${1:-build/measure-build}")
CORES=${2:-0,1}
HEADER=${3:-game/enemies/TurretCanFire.h}
CXX_RELEASE=${RELEASE_CXX:-clang++}
JOBS=$(( $(tr ',' '\n' <<< "$CORES" | wc -l) ))
SRC=$(pwd)
rm -rf "$OUT"
mkdir -p "$OUT"

wall() {  # wall COMMAND...: runs it pinned, prints its wall seconds
  local t0 t1
  t0=$(date +%s.%N)
  taskset -c "$CORES" "$@" > "$OUT/last.log" 2>&1 || { cat "$OUT/last.log"; exit 1; }
  t1=$(date +%s.%N)
  echo "$t0 $t1" | awk '{printf "%.1f", $2 - $1}'
}
compile_cpu() {  # compile_cpu BUILD: seconds of compiling in all, from Ninja's log
  awk 'NR > 1 && $4 ~ /\.o$|\.gch$/ {s += $2 - $1} END {printf "%.1f", s / 1000}' "$1/.ninja_log"
}
biggest() {  # biggest BUILD: the five longest units
  awk 'NR > 1 && $4 ~ /\.o$/ {sub(".*/", "", $4); printf "%.1f s %s\n", ($2 - $1) / 1000, $4}' "$1/.ninja_log" |
    sort -rn | head -5 | sed 's/^/    /'
}
configure() {  # configure BUILD ARGS...
  local build=$1
  shift
  cmake -S "$SRC" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$CXX_RELEASE" "$@" > "$OUT/configure.log" 2>&1 ||
    { cat "$OUT/configure.log"; exit 1; }
}

configure "$OUT/unity" -G Ninja
echo "1. clean Release build of autogun, unity batches, Ninja -j$JOBS: $(wall ninja -C "$OUT/unity" -j"$JOBS" autogun) s" \
     "wall, $(compile_cpu "$OUT/unity") s of compiling; longest units:"
biggest "$OUT/unity"
configure "$OUT/unity-make"
echo "   the same with the Makefiles generator: $(wall cmake --build "$OUT/unity-make" -j"$JOBS" --target autogun) s wall"

configure "$OUT/plain" -G Ninja -DAUTOGUN_UNITY=OFF
echo "2. clean Release build of autogun, one unit per source, Ninja -j$JOBS:" \
     "$(wall ninja -C "$OUT/plain" -j"$JOBS" autogun) s wall, $(compile_cpu "$OUT/plain") s of compiling; longest units:"
biggest "$OUT/plain"

# 3. The unit of the behaviour that HEADER declares, compiled alone five times (its precompiled
# header already built): the median.
unit=${HEADER%.h}.cpp
command=$(python3 -c "
import json, sys
for e in json.load(open(sys.argv[1])):
    if e['file'].endswith('/' + sys.argv[2]): print(e['command'])" "$OUT/plain/compile_commands.json" "$unit")
times=$(for _ in 1 2 3 4 5; do
  (cd "$OUT/plain" && /usr/bin/time -f %e taskset -c "${CORES%%,*}" sh -c "$command -o /dev/null" 2>&1 >/dev/null | tail -1)
done | sort -n)
echo "3. $unit alone (Release, with its precompiled header): median $(sed -n 3p <<< "$times") s of $(echo $times)"

# 4. What touching HEADER rebuilds, against the units whose recorded dependencies name it.
touched() {  # touched BUILD: the objects Ninja builds again after HEADER is touched
  # A real build, not a dry run: Ninja's dry run stops at CMake's check of the source globs.
  # Brought up to date first, so that only the touch counts.
  taskset -c "$CORES" ninja -C "$1" autogun > /dev/null
  touch "$SRC/$HEADER"
  taskset -c "$CORES" ninja -C "$1" autogun | sed -n 's/.*Building CXX object \(.*\.o\)$/\1/p' | sort
}
includers() {  # includers BUILD: the objects whose dependencies (from the compiler) name HEADER
  ninja -C "$1" -t deps | awk -v h="$SRC/$HEADER" '/: #deps/ {o = $1; sub(":$", "", o)} $1 == h {print o}' | sort -u
}
for kind in plain unity; do
  rebuilt=$(touched "$OUT/$kind")
  expected=$(includers "$OUT/$kind")
  verdict="exactly the units that include it"
  [ "$rebuilt" = "$expected" ] || verdict="NOT the units that include it (those: $(echo $expected))"
  echo "4. touching $HEADER rebuilds in the $kind build $(grep -c . <<< "$rebuilt") unit(s), $verdict:"
  sed 's/^/    /' <<< "$rebuilt"
done
