#!/usr/bin/env bash
# What `make test` costs on two cores: clean GCC and clang test builds at -j2 and both ctest
# runs at -j2, pinned to two cores, each step's wall and CPU seconds.
#   tools/measure_test_loop.sh [OUT] [CORES]     (default build/measure, cores 0,1)
# Measure a past commit from an exported tree:  git archive REV | tar -x -C /tmp/src, then run the
# copy of this script from that tree's root (or this one with the working folder there).
set -u
OUT=$(realpath -m "${1:-build/measure}")
CORES=${2:-0,1}
SRC=$(pwd)
rm -rf "$OUT"
mkdir -p "$OUT"
step() {  # step NAME COMMAND...
  local name=$1
  shift
  /usr/bin/time -a -o "$OUT/times" -f "$name: %e s wall, %U+%S s CPU, exit %x" taskset -c "$CORES" "$@" \
    > "$OUT/$name.log" 2>&1
}
step gcc-configure cmake -S "$SRC" -B "$OUT/gcc" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAUTOGUN_WERROR=ON -DCMAKE_CXX_COMPILER=g++
step gcc-build cmake --build "$OUT/gcc" -j2
(cd "$OUT/gcc" && step gcc-ctest ctest --output-on-failure -j2)
step clang-configure cmake -S "$SRC" -B "$OUT/clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAUTOGUN_WERROR=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DAUTOGUN_LIBCXX_CHECK=ON
step clang-build cmake --build "$OUT/clang" -j2
(cd "$OUT/clang" && step clang-ctest ctest --output-on-failure -j2)
cat "$OUT/times"
awk -F'[: ]+' '{wall += $2} END {printf "total: %.1f s wall\n", wall}' "$OUT/times"
