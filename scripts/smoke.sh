#!/bin/sh
# Smoke run in a real X window under Xvfb: start autogun on the smoke scene, let it draw,
# take screenshots, press the Play button with the mouse, and check what came out.
#   scripts/smoke.sh [path/to/autogun]      (`make smoke` builds and runs it)
# Screenshots and the log are left in $SMOKE_OUT (default build/smoke) to look at.
set -eu

BIN=${1:-build/release/autogun}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${SMOKE_OUT:-$ROOT/build/smoke}
CONTENT=$ROOT/tests/smoke/content

for tool in xvfb-run xdotool import convert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "smoke: $tool is not installed (apt-get install xvfb xdotool imagemagick)" >&2
        exit 2
    fi
done
[ -x "$BIN" ] || { echo "smoke: no autogun at $BIN" >&2; exit 2; }

rm -rf "$OUT"
mkdir -p "$OUT/store"
export BIN OUT CONTENT
# No sound card is needed to look at the window.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

xvfb-run -a -s "-screen 0 1280x720x24" sh -eu -c '
    "$BIN" play Smoke --content "$CONTENT" --store "$OUT/store" --seed 7 --quit-after 9 \
        >"$OUT/stdout.txt" 2>"$OUT/stderr.txt" &
    pid=$!
    # Wait for the window.
    i=0
    until xdotool search --name "^Autogun$" >/dev/null 2>&1; do
        i=$((i + 1))
        if [ $i -gt 50 ] || ! kill -0 $pid 2>/dev/null; then echo "smoke: no window appeared" >&2; exit 1; fi
        sleep 0.1
    done
    sleep 2
    import -window root "$OUT/idle.png"
    # Hold the mouse on the Play button (centre 640, 510 at 1280x720): it draws pressed.
    xdotool mousemove 520 510 mousedown 1
    sleep 0.5
    import -window root "$OUT/pressed.png"
    xdotool mouseup 1
    wait $pid
    echo $? >"$OUT/exit.txt"
'

fail=0
check() { if [ "$1" = ok ]; then echo "smoke: ok   $2"; else echo "smoke: FAIL $2" >&2; fail=1; fi; }

[ "$(cat "$OUT/exit.txt" 2>/dev/null)" = 0 ] && r=ok || r=no
check $r "autogun ran and quit cleanly (exit $(cat "$OUT/exit.txt" 2>/dev/null || echo none))"

colours=$(convert "$OUT/idle.png" -format "%k" info:)
[ "$colours" -gt 200 ] && r=ok || r=no
check $r "the window is not blank ($colours colours)"

spread=$(convert "$OUT/idle.png" -colorspace Gray -format "%[fx:int(1000*standard_deviation)]" info:)
[ "$spread" -gt 40 ] && r=ok || r=no
check $r "the picture has contrast (grey deviation $spread/1000)"

pixel() { convert "$1" -crop 1x1+"$2"+"$3" +repage -format "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]" info:; }
idle=$(pixel "$OUT/idle.png" 520 510)
pressed=$(pixel "$OUT/pressed.png" 520 510)
idle_g=$(echo "$idle" | cut -d" " -f2)
pressed_g=$(echo "$pressed" | cut -d" " -f2)
[ "$pressed_g" -lt $((idle_g - 20)) ] && r=ok || r=no
check $r "the Play button draws pressed under the mouse (green $idle_g -> $pressed_g)"

# The locked button is greyed: less saturated than the Play button above it.
play=$(pixel "$OUT/idle.png" 520 510)
locked=$(pixel "$OUT/idle.png" 520 620)
play_g=$(echo "$play" | cut -d" " -f2)
locked_g=$(echo "$locked" | cut -d" " -f2)
[ "$locked_g" -lt "$play_g" ] && r=ok || r=no
check $r "the locked button is greyed (green $play_g vs $locked_g)"

if grep -q "warning" "$OUT/stderr.txt"; then
    check no "no warnings in the log"
    grep "warning" "$OUT/stderr.txt" >&2
else
    check ok "no warnings in the log"
fi
grep -m1 "renderer:" "$OUT/stderr.txt" || true
echo "smoke: screenshots in $OUT"
exit $fail
