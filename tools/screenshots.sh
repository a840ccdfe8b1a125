#!/bin/sh
# Screenshots for README.md, taken from the real game in a real X window under Xvfb:
# the main menu, a story level a few seconds in, a survival scene and the market.
#   tools/screenshots.sh [path/to/autogun] [display]     (default build/release/autogun, :99)
# Writes docs/screenshots/{menu,level,survival,market}.png. Needs xvfb, xdotool, imagemagick.
set -eu

BIN=${1:-build/release/autogun}
DISPLAY_NUM=${2:-:99}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$ROOT/docs/screenshots
for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null 2>&1 || { echo "screenshots: $tool is not installed (apt-get install xvfb xdotool imagemagick)" >&2; exit 2; }
done
[ -x "$BIN" ] || { echo "screenshots: no autogun at $BIN" >&2; exit 2; }
mkdir -p "$OUT"
STORE=$(mktemp -d)
Xvfb "$DISPLAY_NUM" -screen 0 1280x720x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$STORE"' EXIT
export DISPLAY="$DISPLAY_NUM" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
sleep 1

# shot NAME SCENE SECONDS: start the game on SCENE, wait, grab the screen, quit.
shot() {
    "$BIN" play "$2" --store "$STORE" --seed 5 --quit-after $(($3 + 3)) >/dev/null 2>&1 &
    pid=$!
    i=0
    until xdotool search --name "^Autogun$" >/dev/null 2>&1; do
        i=$((i + 1)); [ $i -gt 80 ] && { echo "screenshots: no window for $2" >&2; kill $pid; return 1; }
        sleep 0.1
    done
    sleep "$3"
    # Hold a drag in a level, so that the joystick shows and the hero walks.
    if [ "$2" != MainMenu ] && [ "$2" != NewMarket ]; then
        # Down, then moves as separate events: a move in the same burst as the press lands first.
        xdotool mousemove 640 520 mousedown 1
        sleep 0.2
        xdotool mousemove 670 505
        sleep 0.1
        xdotool mousemove 720 480
        sleep 1.5
    fi
    import -window root "$OUT/$1.png"
    xdotool mouseup 1 >/dev/null 2>&1 || true
    wait $pid || true
    echo "screenshots: $OUT/$1.png"
}

shot menu MainMenu 2
shot level Level12 2
shot survival Level22 4
shot market NewMarket 2
