#!/usr/bin/env bash
# The real program on an X desktop, driven like a player would: a virtual display (Xvfb, 1366 x 768) first
# without a window manager, then with openbox, the pointer and keys moved by xdotool.
# Opt-in, not part of CI: it installs Xvfb, openbox and the X tools when missing, and its window-manager
# timing is not for a loaded shared machine. Usage: bash tools/desktop/check.sh [build folder]
# Checks:
#   - the window is never on the screen before its first frame (no black window, without a compositor);
#   - the window fits the display's area, title bar on it;
#   - a press on the close button's top-right corner closes (no resize);
#   - a click on the title glues nothing to the pointer, a double-click maximises and restores, a drag moves;
#   - in a running game, minimising pauses it and restoring resumes it;
#   - closing a running game (title bar's close with "Save & Exit" or "Don't Save", the system's close)
#     ends the program with exit code 0 within a second;
#   - on a slow disk (tools/desktop/slow_disk.c preloaded), a save from the settings followed by a close
#     answered "Don't Save" is complete when the program has ended, and two saves close together, the
#     first held back before it looks for stale files, are both written.
set -uo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" 2>/dev/null && pwd)" || { echo "no build folder ${1:-$root/build}"; exit 2; }
program="$build/game/Tarnhollow"
[[ -x "$program" ]] || { echo "no program at $program: build it first"; exit 2; }
out="$build/desktop_check"
rm -rf "$out"
mkdir -p "$out"

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v openbox >/dev/null || need+=(openbox)
command -v xdotool >/dev/null || need+=(xdotool)
command -v xwininfo >/dev/null || need+=(x11-utils)
command -v xwd >/dev/null || need+=(x11-apps)
if ((${#need[@]})); then
    echo "Installing ${need[*]}"
    as_root=()
    [[ $(id -u) -eq 0 ]] || as_root=(sudo)
    "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$out/display" >/dev/null 2>&1 &
xvfb_pid=$!
wm_pid=""
game_pid=""
cleanup() {
    [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null
    [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null
    kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT
for _ in $(seq 100); do [[ -s "$out/display" ]] && break; sleep 0.1; done
[[ -s "$out/display" ]] || { echo "the virtual display did not start"; exit 1; }
export DISPLAY=":$(head -1 "$out/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

failed=0
fail() { echo "FAILED: $*"; failed=1; }
pass() { echo "ok: $*"; }

# A fresh player: no saves, the tutorial already seen (it would pause the game on its own).
new_player() {
    rm -rf "$out/home"
    mkdir -p "$out/home/config/org.tarnhollow/Tarnhollow" "$out/home/docs"
    echo '{"tutorial_completed": true}' >"$out/home/config/org.tarnhollow/Tarnhollow/preferences.json"
}

run=0
start_game() {
    run=$((run + 1))
    log="$out/run$run.log"
    XDG_CONFIG_HOME="$out/home/config" XDG_DOCUMENTS_DIR="$out/home/docs" HOME="$out/home" \
        LD_PRELOAD="${preload:-}" "$program" >"$log" 2>&1 &
    game_pid=$!
}

# The program's window id once it is mapped (viewable), polled as fast as the tools allow.
wait_mapped() {
    local until=$((SECONDS + ${1:-20}))
    while ((SECONDS < until)); do
        wid=$(xdotool search --onlyvisible --name '^Tarnhollow$' 2>/dev/null | head -1)
        [[ -n "$wid" ]] && return 0
        kill -0 "$game_pid" 2>/dev/null || return 1
    done
    return 1
}

geometry() {  # sets gx gy gw gh of the window
    local info
    info=$(xwininfo -id "$wid")
    gx=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    gy=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    gw=$(awk '/Width:/ {print $2}' <<<"$info")
    gh=$(awk '/Height:/ {print $2}' <<<"$info")
}

# Waits up to $1 seconds for the program to end; sets rc (124 when it did not).
wait_exit() {
    local limit=$1 start
    start=$(date +%s%N)
    while kill -0 "$game_pid" 2>/dev/null; do
        if (($(date +%s%N) - start > limit * 1000000000)); then rc=124; return; fi
        sleep 0.02
    done
    wait "$game_pid"
    rc=$?
    exit_ms=$((($(date +%s%N) - start) / 1000000))
    game_pid=""
}

stop_game() {
    [[ -n "$game_pid" ]] || return 0
    kill "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
    game_pid=""
}

shot() {  # shot NAME: the window's area of the screen as a PNG; prints the share of black pixels
    xwd -root -silent >"$out/$1.xwd"
    python3 "$root/tools/desktop/shot.py" "$out/$1.xwd" "$gx" "$gy" "$gw" "$gh" --png "$out/$1.png"
}

digest() {  # digest X Y W H: a digest of that part of the window as it is on the screen now
    xwd -root -silent >"$out/probe.xwd"
    python3 "$root/tools/desktop/shot.py" "$out/probe.xwd" $((gx + $1)) $((gy + $2)) "$3" "$4" --digest
}

# click_until X Y  RX RY RW RH: clicks at (X, Y) until the part R of the window changes (the next screen
# came); a loaded machine may still be fading a screen in when the first click comes.
click_until() {
    local before attempt t
    before=$(digest "$3" "$4" "$5" "$6")
    for attempt in 1 2 3 4 5; do
        click_at "$1" "$2"
        for t in 1 2 3 4 5 6; do
            sleep 0.5
            [[ "$(digest "$3" "$4" "$5" "$6")" != "$before" ]] && return 0
        done
    done
    return 1
}

# From the title screen into a running game of the second chapter (13 factions), the first faction.
enter_game() {
    sleep 3
    click_until 640 545 20 45 70 50 || { echo "the chapter screen never came"; return 1; }
    sleep 1
    click_until 917 290 420 100 440 60 || { echo "the faction screen never came"; return 1; }
    sleep 1
    click_until 190 330 20 45 70 50 || { echo "the introduction never came"; return 1; }
    sleep 1
    click_until 1222 724 1000 50 60 60 || { echo "the map never came"; return 1; }
    xdotool mousemove --sync $((gx + 640)) $((gy + 10))  # off the map, where no tap lands
    sleep 4
    xdotool key Escape  # a city the skip's release may have tapped
    sleep 1
}

click_at() {  # click_at X Y [repeat]: window coordinates
    xdotool mousemove --sync $((gx + $1)) $((gy + $2))
    sleep 0.2
    xdotool click --repeat "${3:-1}" --delay 120 1
}

echo "== without a window manager"
new_player
start_game
if wait_mapped 30; then
    geometry
    black=$(shot first_map)
    if [[ -n "$black" ]] && awk -v b="$black" 'BEGIN { exit !(b < 0.5) }'; then
        pass "the window reached the screen with its first frame (black share $black)"
    else
        fail "the window reached the screen black (black share $black, see $out/first_map.png)"
    fi
    if ((gy >= 0 && gx >= 0 && gy + gh <= 768 && gx + gw <= 1366)); then
        pass "the window fits the 1366 x 768 display: ${gw}x${gh} at ($gx, $gy)"
    else
        fail "the window leaves the display: ${gw}x${gh} at ($gx, $gy)"
    fi
    sleep 2
    click_at $((gw - 23)) 16
    wait_exit 3
    [[ $rc -eq 0 ]] && pass "the close button ends the program (exit 0)" || fail "close button: exit code $rc"
else
    fail "the window never appeared"
fi
stop_game

echo "== with openbox"
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
sleep 1

# The close button's top-right corner, where the resize border used to win.
start_game
if wait_mapped 30; then
    sleep 2
    geometry
    click_at $((gw - 2)) 1
    wait_exit 3
    [[ $rc -eq 0 ]] && pass "a press on the close button's corner closes (exit 0)" ||
        fail "a press on the close button's corner did not close (exit code $rc)"
else
    fail "the window never appeared"
fi
stop_game

# The title: a click, a double-click, a drag.
start_game
if wait_mapped 30; then
    sleep 2
    geometry
    x0=$gx y0=$gy
    click_at 200 16
    sleep 0.3
    xdotool mousemove --sync $((gx + 350)) $((gy + 120))
    sleep 0.5
    geometry
    [[ $gx -eq $x0 && $gy -eq $y0 ]] && pass "a click on the title leaves the window in place" ||
        fail "the window followed the pointer after a click: ($x0, $y0) -> ($gx, $gy)"
    xdotool click 1  # what would have let go of a glued window
    sleep 0.3
    geometry
    x0=$gx y0=$gy w0=$gw
    for attempt in 1 2 3; do
        click_at 200 16 2
        sleep 0.8
        xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ && break
    done
    if xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; then
        pass "a double-click on the title maximises (try $attempt)"
        geometry
        click_at 200 16 2
        sleep 0.8
        xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ &&
            fail "a second double-click did not restore" || pass "a second double-click restores"
    else
        fail "a double-click on the title did not maximise"
    fi
    sleep 0.3
    geometry
    x0=$gx y0=$gy
    xdotool mousemove --sync $((gx + 300)) $((gy + 16)) mousedown 1
    for step in 1 2 3 4 5 6; do xdotool mousemove --sync $((gx + 300 + step * 10)) $((gy + 16 + step * 5)); sleep 0.05; done
    xdotool mouseup 1
    sleep 0.5
    geometry
    if ((gx - x0 >= 30 && gy - y0 >= 15)); then
        pass "a drag on the title moves the window: ($x0, $y0) -> ($gx, $gy)"
    else
        fail "a drag on the title did not move the window: ($x0, $y0) -> ($gx, $gy)"
    fi
else
    fail "the window never appeared"
fi
stop_game

# A running game: minimising pauses it, restoring resumes it; each way of closing ends the program with 0
# within a second of the answer.
close_game() {  # close_game WAY ANSWER-X: WAY is button or system
    if [[ $1 == button ]]; then click_at $((gw - 23)) 16; else xdotool key alt+F4; fi
    sleep 1.5
    click_at "$2" 497
    wait_exit 5
}
dont_save=640
save_and_exit=753
for way in "button $save_and_exit" "button $dont_save" "system $dont_save" "system $save_and_exit"; do
    set -- $way
    what="$1, $([[ $2 == "$save_and_exit" ]] && echo "save and exit" || echo "don't save")"
    new_player
    start_game
    if ! wait_mapped 30; then fail "$what: the window never appeared"; stop_game; continue; fi
    geometry
    if ! enter_game; then
        fail "$what: no running game reached (see $out/run$run.log)"
        shot "no_game_$run" >/dev/null
        stop_game
        continue
    fi
    if [[ $way == "button $save_and_exit" ]]; then
        xdotool windowminimize "$wid"
        sleep 2
        grep -q "应用转入后台" "$log" && pass "minimised, the game pauses" || fail "minimised, the game did not pause"
        xdotool windowactivate "$wid" 2>/dev/null || xdotool windowmap "$wid"
        sleep 2
        grep -q "应用回到前台" "$log" && pass "restored, the game goes on" || fail "restored, the game stayed paused"
        geometry
    fi
    close_game "$1" "$2"
    if [[ $rc -eq 0 ]] && ((exit_ms <= 1000)); then
        pass "$what: exit 0 after $exit_ms ms"
    elif [[ $rc -eq 0 ]]; then
        fail "$what: exit 0 but only after $exit_ms ms"
    else
        fail "$what: exit code $rc"
        shot "close_$run" >/dev/null
    fi
    if [[ $2 == "$save_and_exit" ]]; then
        ls "$out/home/docs/saves"/*.json >/dev/null 2>&1 && pass "$what: the game was saved" || fail "$what: no save written"
    fi
    stop_game
done

echo "== saves on a slow disk"
cc -shared -fPIC -O2 -o "$out/libslow_disk.so" "$root/tools/desktop/slow_disk.c" -ldl || fail "the slow disk shim did not build"
settings_save() {  # the settings' "Save Current Game" (the dialog closes)
    click_at 1027 79
    sleep 1.5
    click_at 633 242
}
saves_left() { ls "$out/home/docs/saves" 2>/dev/null | tr '\n' ' '; }
preload="$out/libslow_disk.so"
export SLOW_DISK_MS=3000
new_player
start_game
if wait_mapped 30 && geometry && enter_game; then
    settings_save
    sleep 0.5
    click_at $((gw - 23)) 16
    sleep 1.5
    click_at "$dont_save" 497
    wait_exit 20
    file=$(ls "$out/home/docs/saves"/save_*.json 2>/dev/null | head -1)
    if [[ $rc -eq 0 && -n "$file" ]] && python3 -c 'import json, sys; json.load(open(sys.argv[1]))["metadata"]["id"]' "$file"; then
        pass "a save under way, then \"Don't Save\": the program ended after $exit_ms ms with the save complete"
    else
        fail "a save under way, then \"Don't Save\": exit code $rc, left in the saves folder: $(saves_left)"
    fi
else
    fail "slow disk, Don't Save: no running game reached (see $out/run$run.log)"
fi
stop_game
# The first save waits 4 s before it lists the folder; the second's temporary is on the disk meanwhile.
export SLOW_DISK_MS=4000 SLOW_DISK_SWEEP_MS=4000 SLOW_DISK_SWEEP_FLAG="$out/hold_first_save"
new_player
start_game
if wait_mapped 30 && geometry && enter_game; then
    touch "$SLOW_DISK_SWEEP_FLAG"
    settings_save
    sleep 0.5
    settings_save
    sleep 14
    count=$(ls "$out/home/docs/saves"/save_*.json 2>/dev/null | wc -l)
    if ((count == 2)) && ! grep -q "保存游戏失败" "$log"; then
        pass "two saves close together, the first held back: both written"
    else
        fail "two saves close together: $count written, left: $(saves_left) $(grep -a -m1 "保存游戏失败" "$log")"
    fi
else
    fail "slow disk, two saves: no running game reached (see $out/run$run.log)"
fi
stop_game
unset SLOW_DISK_MS SLOW_DISK_SWEEP_MS SLOW_DISK_SWEEP_FLAG
preload=""

if ((failed)); then
    echo "== desktop checks: FAILED (pictures and logs in $out)"
    exit 1
fi
echo "== desktop checks: all passed"
