#!/usr/bin/env bash
# Starts the standalone program on the current X display, takes a screenshot of
# its window and checks that it shows the product's editor: the window is at
# least the editor's 1100 x 680, and chosen points of the editor's chrome have
# their colours. Usage: standalone_screenshot.sh <program> [output.png]
# Run it under Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24" scripts/standalone_screenshot.sh ...
set -euo pipefail
program="$1"
out="${2:-${WENDREL_TEST_OUTPUT_DIR:-/tmp}/standalone-window.png}"
# How long the program may take to show its editor (a sanitizer build on a busy
# machine starts slowly); below CTest's 60 s, so that a failure says why.
wait_seconds="${WENDREL_SCREENSHOT_WAIT:-40}"
[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 1; }

# A fresh HOME keeps the program's settings and audio setup out of the user's.
home="$(mktemp -d)"
HOME="$home" "$program" > "$home/program.log" 2>&1 &
pid=$!
cleanup()
{
    kill "$pid" 2> /dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

# The display is shared, and a window can vanish while a tool looks at it: every
# X tool gets a bounded wait.
x() { timeout -k 2 10 "$@"; }

# Prints the first window of our process that is titled as the product, mapped
# and at least the editor's size; says on stderr why each other candidate was
# passed over (other processes and the program's own short-lived windows).
find_window()
{
    local id info owner state width height
    for id in $(x xwininfo -root -tree 2> /dev/null | awk '/"Wendrel De-Esser"/ { print $1 }'); do
        owner="$(x xprop -id "$id" _NET_WM_PID 2> /dev/null | awk '/=/ { print $NF }')" || owner=""
        if [ "$owner" != "$pid" ]; then echo "window $id: process ${owner:-unknown}, not $pid" >&2; continue; fi
        info="$(x xwininfo -id "$id" 2> /dev/null)" || { echo "window $id: gone" >&2; continue; }
        state="$(awk -F': *' '/Map State/ { print $2 }' <<< "$info")"
        width="$(awk -F': *' '/^ *Width/ { print $2 }' <<< "$info")"
        height="$(awk -F': *' '/^ *Height/ { print $2 }' <<< "$info")"
        if [ "$state" != "IsViewable" ]; then echo "window $id: $state" >&2; continue; fi
        if [ "$width" -lt 1100 ] || [ "$height" -lt 680 ]; then
            echo "window $id: ${width} x ${height}, smaller than the editor" >&2; continue
        fi
        echo "$id"
        return 0
    done
    return 1
}

pixel() { convert "$out" -format "%[hex:p{$1,$2}]" info: | cut -c1-6; }
expect() # x y RRGGBB what
{
    local got; got="$(pixel "$1" "$2")"
    [ "${got^^}" = "$3" ] || { echo "pixel $1,$2 ($4): $got, expected $3"; return 1; }
}

# Checks the picture in $out: prints what is wrong and fails, or passes quietly.
shows_the_editor()
{
    local width height left top status=0
    read -r width height < <(identify -format '%w %h\n' "$out")
    [ "$width" -ge 1100 ] && [ "$height" -ge 680 ] || { echo "picture ${width} x ${height}, smaller than the editor"; return 1; }
    # The editor sits inside the window's frame, whose border is as wide at the
    # bottom as at the sides; the standalone's own bar sits above the editor.
    left=$(((width - 1100) / 2))
    top=$((height - left - 680))
    expect $((left + 300)) $((top + 2)) 0D1116 "header band" || status=1
    expect $((left + 300)) $((top + 43)) 1A1E25 "header rule" || status=1
    expect $((left + 5)) $((top + 536)) 1A1E25 "footer rule" || status=1
    expect $((left + 5)) $((top + 600)) 0D1116 "footer band" || status=1
    return "$status"
}

# Looks until the program's window shows the editor (its first frames take a
# moment to paint) or the time is up; a window that vanishes is looked for again.
deadline=$((SECONDS + wait_seconds))
while :; do
    if ! kill -0 "$pid" 2> /dev/null; then why="the program exited"; break; fi
    if window="$(find_window 2> "$home/candidates")"; then
        if x import -window "$window" "$out" 2> "$home/import.log"; then
            if why="$(shows_the_editor)"; then
                echo "window $window: $(identify -format '%w x %h' "$out"), picture $out"
                echo "standalone shows the editor"
                exit 0
            fi
            why="window $window: $why"
        else
            why="window $window vanished: $(cat "$home/import.log")"
        fi
    elif [ -s "$home/candidates" ]; then
        why="$(cat "$home/candidates")"
    else
        why="no window titled Wendrel De-Esser"
    fi
    [ "$SECONDS" -lt "$deadline" ] || break
    sleep 0.2
done

echo "no window of process $pid showed the editor within ${wait_seconds} s; last look:"
echo "$why"
echo "program output:"
cat "$home/program.log"
exit 1
