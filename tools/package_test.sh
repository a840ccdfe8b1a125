#!/usr/bin/env bash
# Proves that the Debian package from `make package` is one Debian would accept and that it
# installs and runs on a clean Debian: the same sources built in another folder give the same
# bytes (tools/package_repro.sh); a fresh bookworm with only make and git builds the package
# with `make package` (scripts/install-deps brings the rest); lintian --pedantic reports no error
# and no warning on it; then a minimal bookworm made by debootstrap (kept as a pristine copy, so later runs only copy it),
# the package installed there with apt (so every Depends comes from the archive, nothing from
# this machine), then `autogun check`, a headless `autogun sim` of a level and the level Tiled
# draws, and a look at what the package holds. Needs root (debootstrap and chroot) and a
# Debian mirror; never part of `make test` (it downloads and takes minutes).
#   tools/package_test.sh [BUILD_DIR]     (make package-test)
set -euo pipefail

build="${1:-build/release}"
mirror="${DEBIAN_MIRROR:-http://deb.debian.org/debian}"
suite="${DEBIAN_SUITE:-bookworm}"
work="$build/package-test"
fail() { echo "package-test: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap and chroot); run it as root or under sudo"
command -v debootstrap >/dev/null || fail "debootstrap is missing: apt-get install debootstrap"
deb="$(ls -t "$build"/autogun_*.deb 2>/dev/null | head -1 || true)"
[ -n "$deb" ] || fail "no autogun_*.deb in $build: run make package first"

echo "package-test: $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends
depends="$(dpkg-deb --field "$deb" Depends)"
for lib in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-mixer-2.0-0 libsdl2-ttf-2.0-0 libbox2d2 libsqlite3-0 libpugixml1v5 zlib1g libc6 libstdc++6; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
contents="$(dpkg-deb --contents "$deb")"
for f in ./usr/games/autogun ./usr/share/man/man6/autogun.6.gz ./usr/share/doc/autogun/copyright \
         ./usr/share/doc/autogun/changelog.gz ./usr/share/autogun/content/build.json ./usr/share/autogun/content/maps/Level2.tmx \
         ./usr/share/applications/autogun.desktop ./usr/share/metainfo/io.github.autogun.Autogun.metainfo.xml \
         ./usr/share/icons/hicolor/scalable/apps/autogun.svg ./usr/share/icons/hicolor/512x512/apps/autogun.png; do
  grep -q " $f\$" <<<"$contents" || fail "the package lacks $f"
done

"$(dirname "$0")/package_repro.sh" "$build"

# A pristine minimal system, made once.
if [ ! -x "$work/base/usr/bin/apt-get" ]; then
  rm -rf "$work/base"
  mkdir -p "$work"
  echo "package-test: debootstrap --variant=minbase $suite from $mirror (once)"
  debootstrap --variant=minbase "$suite" "$work/base" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    fail "debootstrap failed (see $work/debootstrap.log)"
fi

root="$work/root"
broot="$work/build-root"
cleanup() { umount "$root/proc" 2>/dev/null || true; umount "$broot/proc" 2>/dev/null || true; }
trap cleanup EXIT
in_broot() { chroot "$broot" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

# A fresh machine makes the package the README's way: a copy of the clean system gets make and
# git only, then `make package` (which runs scripts/install-deps) on a copy of the sources. That
# package is the one looked at and installed below. PACKAGE_TEST_BUILD=0 keeps this machine's
# package instead (the build takes minutes and a gigabyte of packages).
if [ "${PACKAGE_TEST_BUILD:-1}" != 0 ]; then
  rm -rf "$broot"
  cp -a "$work/base" "$broot"
  mount -t proc proc "$broot/proc" 2>/dev/null || true
  cp /etc/resolv.conf "$broot/etc/resolv.conf" 2>/dev/null || true
  echo "package-test: a fresh Debian with make and git builds the package"
  in_broot apt-get update -q >"$work/build.log" 2>&1 || fail "apt-get update failed (see $work/build.log)"
  in_broot env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends make git ca-certificates \
    >>"$work/build.log" 2>&1 || fail "installing make and git failed (see $work/build.log)"
  mkdir -p "$broot/src/autogun"
  (cd "$(dirname "$0")/.." && git ls-files -z | tar --null -T - -cf -) | tar -x -C "$broot/src/autogun"
  in_broot env SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-}" make -C /src/autogun package JOBS="${JOBS:-2}" \
    >>"$work/build.log" 2>&1 || fail "make package failed on the fresh system (see $work/build.log)"
  fresh="$(ls "$broot"/src/autogun/build/release/autogun_*.deb)"
  if cmp -s "$fresh" "$deb"; then
    echo "package-test: the fresh system's package is the same bytes as this machine's"
  else
    echo "package-test: the fresh system's package differs from this machine's (the sources changed meanwhile, or its packages are newer)"
  fi
  cp "$fresh" "$work/fresh.deb"
  deb="$work/fresh.deb"
  umount "$broot/proc" 2>/dev/null || true
fi

command -v lintian >/dev/null || fail "lintian is missing: run scripts/install-deps"
echo "package-test: lintian --pedantic $(basename "$deb")"
lint="$(lintian --pedantic --display-info "$deb" 2>&1 | grep -v "^running with root privileges" || true)"
[ -z "$lint" ] || echo "$lint"
if grep -qE "^[EW]: " <<<"$lint"; then fail "lintian reports errors or warnings"; fi
echo "package-test: lintian: 0 errors, 0 warnings"

rm -rf "$root"
cp -a "$work/base" "$root"
mount -t proc proc "$root/proc" 2>/dev/null || echo "package-test: (no /proc in the chroot: mounting is not allowed here)"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
cp "$deb" "$root/tmp/autogun.deb"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin:/usr/games HOME=/root LANG=C.UTF-8 "$@"; }

echo "package-test: apt-get install ./autogun.deb in the clean system"
in_root apt-get update -q >"$work/apt.log" 2>&1 || fail "apt-get update failed (see $work/apt.log)"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends /tmp/autogun.deb \
  >>"$work/apt.log" 2>&1 || fail "apt-get install failed (see $work/apt.log)"
in_root dpkg -s autogun | grep -E "^(Status|Version):"

echo "package-test: every library the program needs resolves inside the clean system"
missing="$(in_root ldd /usr/games/autogun | grep "not found" || true)"
[ -z "$missing" ] || fail "unresolved libraries: $missing"

version="$(in_root autogun --version)" || fail "autogun --version failed"
[ "$version" = "autogun $(dpkg-deb --field "$deb" Version)" ] || fail "autogun --version says \"$version\", the package $(dpkg-deb --field "$deb" Version)"
echo "package-test: $version"
in_root test -s /usr/share/man/man6/autogun.6.gz || fail "no manual page"

out="$(in_root autogun check)" || fail "autogun check failed: $out"
echo "$out" | tail -1
[[ "$out" == *"content OK"*"/usr/share/autogun/content"* ]] || fail "autogun check did not read the installed content: $out"

script='{"steps": [{"run": 30}, {"print": ["scene.name", "count.Enemy", "count.Player", "@MovePlayer.position"]},
  {"touch": {"phase": "began", "x": 300, "y": 400}}, {"run": 1}, {"touch": {"phase": "moved", "x": 420, "y": 400}},
  {"run_seconds": 2}, {"print": ["@MovePlayer.position", "count.Enemy"]}]}'
for level in Level1 Level2; do
  printf '%s' "$script" >"$root/tmp/walk.json"
  got="$(in_root env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy autogun sim "$level" --script /tmp/walk.json --seed 3)" ||
    fail "autogun sim $level failed: $got"
  here="$("$build/autogun" sim "$level" --script "$root/tmp/walk.json" --seed 3 --content "$build/content")"
  [ "$got" = "$here" ] || fail "autogun sim $level differs from the build's own:\n$got\n---\n$here"
  echo "package-test: sim $level: $(echo "$got" | tail -1)"
done
echo "package-test: OK"
