#!/usr/bin/env bash
# Checks that the Debian package is reproducible: the sources (the files git tracks, as they are
# in the working tree) are copied to a scratch folder elsewhere, configured and built there in a
# build folder of another name, packaged with the same SOURCE_DATE_EPOCH, and the two .deb files
# must be the same bytes. Takes a Release build of the game (minutes); never part of `make test`.
#   SOURCE_DATE_EPOCH=... tools/package_repro.sh [BUILD_DIR]     (make package-repro)
set -euo pipefail

build="${1:-build/release}"
jobs="${JOBS:-2}"
here="$(cd "$(dirname "$0")/.." && pwd)"
fail() { echo "package-repro: $*" >&2; exit 1; }

[ -n "${SOURCE_DATE_EPOCH:-}" ] || fail "SOURCE_DATE_EPOCH is not set (make package-repro sets it from the last commit)"
deb="$(ls -t "$build"/autogun_*.deb 2>/dev/null | head -1 || true)"
[ -n "$deb" ] || fail "no autogun_*.deb in $build: run make package first"

scratch="$(mktemp -d /tmp/autogun-repro.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
src="$scratch/elsewhere/autogun-src"
mkdir -p "$src"
(cd "$here" && git ls-files -z | tar --null -T - -cf -) | tar -x -C "$src"
echo "package-repro: building a copy of the sources in $src"
# The same compiler, generator and strip as the package's build folder (the Makefile's).
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
cmake -S "$src" -B "$src/out/pkg" -G "$(cached CMAKE_GENERATOR)" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER="$(cached CMAKE_CXX_COMPILER)" -DCMAKE_STRIP="$(cached CMAKE_STRIP)" \
  >"$scratch/configure.log" 2>&1 ||
  fail "configure failed: $(tail -5 "$scratch/configure.log")"
cmake --build "$src/out/pkg" -j"$jobs" --target autogun >"$scratch/build.log" 2>&1 ||
  fail "build failed: $(tail -5 "$scratch/build.log")"
(cd "$src/out/pkg" && cpack -G DEB) >"$scratch/cpack.log" 2>&1 || fail "cpack failed: $(tail -5 "$scratch/cpack.log")"
other="$(ls "$src"/out/pkg/autogun_*.deb)"
if ! cmp -s "$deb" "$other"; then
  echo "package-repro: $deb and the copy's package differ:" >&2
  diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$other") >&2 || true
  diff <(dpkg-deb -I "$deb") <(dpkg-deb -I "$other") >&2 || true
  cmp "$deb" "$other" >&2 || true
  exit 1
fi
echo "package-repro: OK, the same bytes: $(sha256sum "$deb" | cut -d' ' -f1) $(basename "$deb")"
