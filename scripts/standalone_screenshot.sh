#!/usr/bin/env bash
# Starts the standalone program on the current X display, takes a screenshot of
# its window and checks that it shows the product's editor: the window is at
# least the editor's 1100 x 680, and chosen points of the editor's chrome have
# their colours. Usage: standalone_screenshot.sh <program> [output.png]
# Run it under Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24" scripts/standalone_screenshot.sh ...
set -euo pipefail
program="$1"
out="${2:-${WENDREL_TEST_OUTPUT_DIR:-/tmp}/standalone-window.png}"
[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 1; }

# A fresh HOME keeps the program's settings and audio setup out of the user's.
home="$(mktemp -d)"
HOME="$home" "$program" > "$home/program.log" 2>&1 &
pid=$!
cleanup() { kill "$pid" 2> /dev/null || true; wait "$pid" 2> /dev/null || true; rm -rf "$home"; }
trap cleanup EXIT

window=""
for _ in $(seq 1 100); do
    window="$(xwininfo -root -tree 2> /dev/null | awk '/"Wendrel De-Esser"/ && $0 ~ /[0-9]+x[0-9]+\+/ { print $1; exit }')"
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "no window titled Wendrel De-Esser"; cat "$home/program.log"; exit 1; }
sleep 1.5 # let the first frames paint

import -window "$window" "$out"
read -r width height < <(identify -format '%w %h\n' "$out")
echo "window $window: ${width} x ${height}, picture $out"

status=0
[ "$width" -ge 1100 ] && [ "$height" -ge 680 ] || { echo "window smaller than the editor"; status=1; }

pixel() { convert "$out" -format "%[hex:p{$1,$2}]" info: | cut -c1-6; }
expect() # x y RRGGBB what
{
    local got; got="$(pixel "$1" "$2")"
    if [ "${got^^}" != "$3" ]; then echo "pixel $1,$2 ($4): $got, expected $3"; status=1; fi
}

# The editor sits inside the window's frame, whose border is as wide at the
# bottom as at the sides; the standalone's own bar sits above the editor.
left=$(((width - 1100) / 2))
top=$((height - left - 680))
expect $((left + 300)) $((top + 2)) 0D1116 "header band"
expect $((left + 300)) $((top + 43)) 1A1E25 "header rule"
expect $((left + 5)) $((top + 536)) 1A1E25 "footer rule"
expect $((left + 5)) $((top + 600)) 0D1116 "footer band"
[ "$status" -eq 0 ] && echo "standalone shows the editor"
exit "$status"
