#!/usr/bin/env bash
# The real program on an X desktop, driven like a player would: a virtual display (Xvfb, 1366 x 768) first
# without a window manager, then with openbox. The window is read back from the X server by a small Xlib
# helper (tools/desktop/xwatch.c, built here) from the moment it is viewable, and clicks move the pointer a
# pixel or two between press and release, as a hand does.
# The test command runs it after the tests; it installs Xvfb, openbox, the X tools and the helper's headers
# when missing. Usage: bash tools/desktop/check.sh [build folder]; DESKTOP_DISPLAY=N puts the displays at :N,
# :N+1 and :N+2 instead of free numbers the X server picks; DESKTOP_CHECK=press runs only the presses on a placed
# window.
# Checks:
#   - every start: the window shows its first frame the moment it is viewable (no black, no see-through
#     window; at most one frame, 17 ms, without it), and that first read is the frame it settles on; five
#     starts give exec -> first frame on the screen;
#   - the window fits the display's area, title bar on it;
#   - a press on the close button's top-right corner closes (no resize);
#   - on a 1920 x 1080 display where openbox centres the window, four fresh starts: a press and drag in the
#     middle or 45 px inside the right edge leaves the window as it was, one on the left or right border
#     resizes it and one on the title moves it, each following the pointer;
#   - a click on the title glues nothing to the pointer, a double-click maximises and restores, a drag moves;
#   - Back on the faction page 0-250 ms after a faction was chosen: the chapter screen stays on top and no
#     game runs behind it (the process is idle); a double-click on a faction, or a second faction chosen
#     80 ms after the first, shows the introduction (no map); a faction start goes from the faction page to
#     the introduction without showing the chapter screen between them;
#   - a window minimised or moved to another desktop 50 ms after a faction was chosen and brought back 30 s
#     later (twice the introduction's scroll), or once the introduction is in and brought back 22 s later
#     (after it has gone on to the map): no game day passes while it is away (none in a development build's
#     log between the window going and its return) and days go on after; the first shows the introduction
#     once back (read from the screen), then a map whose date goes on;
#   - a close during a faction start ends the program within a second, as one from the faction page does;
#   - in a running game, minimising pauses it and restoring resumes it (read from the date on the screen,
#     so it holds for every build type, each step stamped by the helper);
#   - closing a running game (title bar's close with "Save & Exit" or "Don't Save", the system's close)
#     ends the program with exit code 0 within a second;
#   - on a slow disk (tools/desktop/slow_disk.c preloaded), a save from the settings followed by a close
#     answered "Don't Save" is durable when the program has ended (its slowed syncs returned first), and two
#     saves close together, the first held back before it looks for stale files, are both written; and
#     SIGTERM, SIGINT or the display's end while a save's temporary file is being written ends the program
#     by itself once the save is durable (readable, the older save unchanged, no temporary left), also when
#     the reader of its output ("| tee") went first, and for SIGTERM to a program started with its standard
#     streams closed;
#   - started with its output a pipe whose reader has gone, the game plays to the map and SIGTERM ends it
#     by that signal.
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
command -v cc >/dev/null || need+=(gcc libc6-dev)
[[ -e /usr/include/X11/Xlib.h ]] || need+=(libx11-dev)
[[ -e /usr/include/X11/extensions/XTest.h ]] || need+=(libxtst-dev)
if ((${#need[@]})); then
    echo "Installing ${need[*]}"
    as_root=()
    [[ $(id -u) -eq 0 ]] || as_root=(sudo)
    "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

xwatch="$out/xwatch"
cc -O2 -o "$xwatch" "$root/tools/desktop/xwatch.c" -lX11 -lXtst || { echo "the helper did not build"; exit 2; }

Xvfb ${DESKTOP_DISPLAY:+:$DESKTOP_DISPLAY} -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$out/display" >/dev/null 2>&1 &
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
start_game() {  # through the helper, which reads the window back from the moment it is viewable
    run=$((run + 1))
    log="$out/run$run.log"
    first="$out/first$run.txt"
    XDG_CONFIG_HOME="$out/home/config" XDG_DOCUMENTS_DIR="$out/home/docs" HOME="$out/home" \
        LD_PRELOAD="${preload:-}" XWATCH_OUTPUT="${output:-}" "$xwatch" run "$first" -- "$program" >"$log" 2>&1 &
    game_pid=$!
}

value() { awk -v k="$1" '$1 == k {print $2}' "$first"; }

# Waits until the helper has seen the window viewable and showing content; sets wid.
wait_mapped() {
    local until=$((SECONDS + ${1:-20}))
    while ((SECONDS < until)); do
        if grep -q '^samples\|^viewable none' "$first" 2>/dev/null; then
            wid=$(value wid)
            [[ -n "$wid" ]]
            return
        fi
        kill -0 "$game_pid" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

# The window's first content was on the screen when it became viewable (or within one frame).
first_frame_check() {
    local undrawn first_share
    undrawn=$(value undrawn_ms)
    first_share=$(value first_sample_undrawn)
    if awk -v u="$undrawn" 'BEGIN { exit !(u >= 0 && u <= 17) }'; then
        pass "$1: the first frame was on the screen when the window became viewable ($(value first_content_ms) ms after exec)"
    elif [[ $undrawn == -1.0 ]]; then
        fail "$1: the window was viewable without its first frame and went away before showing it (share of black or see-through pixels in the first read: $first_share)"
    else
        fail "$1: the window was viewable without its first frame for $undrawn ms (share of black or see-through pixels in the first read: $first_share)"
    fi
    # Drawn is not enough: the first read must be the frame the window settles on (a background picture of
    # the wrong size, which X tiles, is drawn too).
    local apart cells
    apart=$(value first_vs_last)
    cells=$(value first_vs_last_cells)
    if [[ -z $cells ]]; then
        fail "$1: the window could not be read"
    elif awk -v c="$cells" 'BEGIN { exit !(c <= 0.02) }'; then
        pass "$1: the first read is the settled frame (mean difference $apart of 255)"
    else
        fail "$1: the first read is not the frame the window settled on (a share of $cells of its parts differs; mean difference $apart of 255)"
    fi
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

# Window positions of the entry screens (a 1280-wide window).
new_campaign=(640 545)
chapter_two=(917 290)
first_faction=(190 330)
second_faction=(400 330)
back_button=(36 68)
skip_intro=(1222 724)

# From the title screen to the faction page of the second chapter (13 factions).
to_factions() {
    sleep 3
    click_until "${new_campaign[@]}" 20 45 70 50 || { echo "the chapter screen never came"; return 1; }
    sleep 1.5
    chapter_sig=$("$xwatch" sig "$wid")
    click_until "${chapter_two[@]}" 420 100 440 60 || { echo "the faction screen never came"; return 1; }
    sleep 1.5
}

# From the title screen into a running game of the second chapter, the first faction.
enter_game() {
    to_factions || return 1
    # The start itself, watched: the introduction comes in over the faction page.
    local faction_sig watch="$out/start$run.txt"
    faction_sig=$("$xwatch" sig "$wid")
    "$xwatch" act "$wid" "$watch" click "${first_faction[@]}" watch 2500
    if result=$(frames flash "$watch" "$chapter_sig" "$faction_sig"); then
        pass "a faction start: from the faction page to the introduction, $result"
    else
        fail "a faction start: between the faction page and the introduction $result"
    fi
    if [[ "$("$xwatch" sig "$wid")" == "$faction_sig" ]]; then
        click_until "${first_faction[@]}" 20 45 70 50 || { echo "the introduction never came"; return 1; }
    fi
    sleep 1
    click_until "${skip_intro[@]}" 1000 50 60 60 || { echo "the map never came"; return 1; }
    xdotool mousemove --sync $((gx + 640)) $((gy + 10))  # off the map, where no tap lands
    sleep 4
    xdotool key Escape  # a city the skip's release may have tapped
    sleep 1
}

click_at() {  # click_at X Y [2]: window coordinates; 2 double-clicks
    "$xwatch" act "$wid" /dev/null "$([[ ${3:-1} == 2 ]] && echo dclick || echo click)" "$1" "$2"
}

# frames.py answers questions about the signatures the helper recorded (see there).
frames() { python3 "$root/tools/desktop/frames.py" "$@"; }

# A display of its own for one check, with openbox (own_display NAME WxH N; N: its offset from
# DESKTOP_DISPLAY): points DISPLAY at it and sets own_xvfb; own_display_end ends it and points DISPLAY back.
own_display() {
    own_main_display=$DISPLAY
    Xvfb ${DESKTOP_DISPLAY:+:$((DESKTOP_DISPLAY + $3))} -displayfd 3 -screen 0 "$2x24" -nolisten tcp \
        3>"$out/display_$1" >/dev/null 2>&1 &
    own_xvfb=$!
    own_wm=""
    trap 'cleanup; kill $own_wm $own_xvfb 2>/dev/null' EXIT
    for _ in $(seq 100); do [[ -s "$out/display_$1" ]] && break; sleep 0.1; done
    if [[ ! -s "$out/display_$1" ]]; then
        kill "$own_xvfb" 2>/dev/null
        trap cleanup EXIT
        return 1
    fi
    export DISPLAY=":$(head -1 "$out/display_$1")"
    openbox --sm-disable >/dev/null 2>&1 &
    own_wm=$!
    for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
}
own_display_end() {
    kill $own_wm $own_xvfb 2>/dev/null
    wait $own_wm $own_xvfb 2>/dev/null
    trap cleanup EXIT
    export DISPLAY=$own_main_display
}

# Presses on a window the window manager placed (openbox centres it on a 1920 x 1080 display, where Qt may
# not know it stands yet): a press and drag in the middle of the title screen or 45 px inside the right edge
# leaves the window as it was; one on its left or right border resizes it and one on the title moves it,
# following the pointer. Each fresh start takes another of the last three first, as the first move or resize
# is the one that meets the position Qt may not know. Its own display; DESKTOP_CHECK=press runs only this.
press_check() {
    local attempt what
    echo "== presses on a placed window (1920 x 1080, openbox)"
    own_display wide 1920x1080 1 || { fail "the 1920 x 1080 display did not start"; return; }

    # Kept on the screen; no --sync, which waits for ever when the pointer does not move.
    on_screen() { xdotool mousemove $(($1 < 0 ? 0 : $1 > 1919 ? 1919 : $1)) $(($2 < 0 ? 0 : $2 > 1079 ? 1079 : $2)); }
    # press_drag X Y DX DY: window coordinates, the pointer's path fixed on the screen (the window may move
    # under it); then waits until the window stands still. Sets before and after ("x y w h").
    press_drag() {
        local rx=$((gx + $1)) ry=$((gy + $2)) step last
        before="$gx $gy $gw $gh"
        on_screen $rx $ry
        sleep 0.05
        xdotool mousedown 1
        sleep 0.1
        for step in 1 2 3 4 5; do
            on_screen $((rx + $3 * step / 5)) $((ry + $4 * step / 5))
            sleep 0.03
        done
        xdotool mouseup 1
        for _ in $(seq 40); do
            sleep 0.05
            last="$gx $gy $gw $gh"
            read -r gx gy gw gh < <(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
                /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}')
            [[ "$gx $gy $gw $gh" == "$last" ]] && break
        done
        after="$gx $gy $gw $gh"
    }
    # near A B: each of two "x y w h" within 2 px
    near() { awk -v a="$1" -v b="$2" 'BEGIN { n = split(a, p); split(b, q); for (i = 1; i <= n; ++i) if (p[i] - q[i] > 2 || q[i] - p[i] > 2) exit 1 }'; }
    # The program takes the pointer: the close button turns red under it (a busy start would take a press
    # only after its release).
    answers() {
        local idle t
        idle=$("$xwatch" sig "$wid")
        xdotool mousemove $((gx + gw - 23)) $((gy + 16))
        for t in $(seq 200); do
            [[ "$("$xwatch" sig "$wid")" != "$idle" ]] && break
            sleep 0.05
        done
        xdotool mousemove $((gx + gw / 2)) $((gy + gh / 2))
        ((t < 200))
    }

    local orders=("left right title" "right title left" "title left right" "left right title")
    for attempt in 1 2 3 4; do
        new_player
        start_game
        if ! wait_mapped 30 || [[ -z "$wid" ]]; then
            fail "placed window, start $attempt: the window never appeared"
            stop_game
            continue
        fi
        geometry
        local placed="at ($gx, $gy)" bad=0
        answers || { fail "placed window, start $attempt: the program did not answer the pointer"; stop_game; continue; }
        for what in middle inside ${orders[$((attempt - 1))]}; do
            case $what in
                middle) press_drag 957 260 40 0; expect="$before"; say="a press and drag in the middle" ;;
                inside) press_drag $((gw - 45)) 400 40 0; expect="$before"; say="a press and drag 45 px inside the right edge" ;;
                left) press_drag 2 400 -40 0; expect=$(awk '{print $1 - 40, $2, $3 + 40, $4}' <<<"$before"); say="a drag of the left border by 40 px" ;;
                right) press_drag $((gw - 3)) 400 40 0; expect=$(awk '{print $1, $2, $3 + 40, $4}' <<<"$before"); say="a drag of the right border by 40 px" ;;
                title) press_drag 300 16 40 20; expect=$(awk '{print $1 + 40, $2 + 20, $3, $4}' <<<"$before"); say="a drag of the title by (40, 20)" ;;
            esac
            if ! near "$after" "$expect"; then
                fail "placed window $placed, start $attempt: $say: x y w h $before -> $after, not $expect"
                bad=1
            fi
        done
        ((bad)) || pass "placed window $placed, start $attempt: presses inside keep it, its borders resize it and its title moves it with the pointer (first: ${orders[$((attempt - 1))]%% *})"
        stop_game
    done
    own_display_end
}
press_check
if [[ ${DESKTOP_CHECK:-} == press ]]; then
    ((failed)) && { echo "== desktop checks: FAILED (pictures and logs in $out)"; exit 1; }
    echo "== desktop checks: all passed"
    exit 0
fi

echo "== without a window manager"
starts=()
for attempt in 1 2 3 4 5; do
    new_player
    start_game
    if ! wait_mapped 30 || [[ -z "$wid" ]]; then
        fail "start $attempt: the window never appeared"
        stop_game
        continue
    fi
    geometry
    first_frame_check "start $attempt"
    starts+=("$(value first_content_ms)")
    if ((attempt == 1)); then
        if ((gy >= 0 && gx >= 0 && gy + gh <= 768 && gx + gw <= 1366)); then
            pass "the window fits the 1366 x 768 display: ${gw}x${gh} at ($gx, $gy)"
        else
            fail "the window leaves the display: ${gw}x${gh} at ($gx, $gy)"
        fi
    fi
    sleep 1
    click_at $((gw - 23)) 16
    wait_exit 3
    [[ $rc -eq 0 ]] && pass "start $attempt: the close button ends the program (exit 0)" ||
        fail "start $attempt: close button: exit code $rc"
    stop_game
done
if ((${#starts[@]})); then
    echo "exec -> first frame on the screen, ms: ${starts[*]}; median $(printf '%s\n' "${starts[@]}" | sort -n |
        awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}') (budget 250 on a quiet machine; load $(cut -d' ' -f1 /proc/loadavg))"
fi

echo "== with openbox"
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
sleep 1

# The close button's top-right corner, where the resize border used to win.
start_game
if wait_mapped 30; then
    first_frame_check "with openbox"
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

# The game's process (the helper's child) and its CPU time in ms.
game_cpu_ms() {
    local pid
    pid=$(awk '{print $1}' "/proc/$game_pid/task/$game_pid/children" 2>/dev/null)
    [[ -n $pid ]] || { echo -1; return; }
    sed 's/.*) //' "/proc/$pid/stat" | awk -v hz="$(getconf CLK_TCK)" '{print int(($12 + $13) * 1000 / hz)}'
}

# No game runs behind the screen over two seconds: no new day in the program's log (a development build
# logs each one, stamped by the game itself) and the process idle (a running game's clock and AI keep it
# busy; what a release build gives). Sets cpu and days.
idle_check() {
    local a b d0
    d0=$(grep -ac GameDateChangedEvent "$log")
    a=$(game_cpu_ms)
    sleep 2
    b=$(game_cpu_ms)
    days=$(($(grep -ac GameDateChangedEvent "$log") - d0))
    cpu=$((b - a))
    ((a >= 0 && b >= 0 && cpu <= idle_cpu_ms && days == 0))
}
idle_cpu_ms=40

# A fresh program on the faction page; sets chapter_sig.
to_fresh_factions() {
    stop_game
    new_player
    start_game
    wait_mapped 30 && geometry && to_factions
}

# Back on the faction page right after a faction was chosen: the start is dropped, the chapter screen stays
# and no game runs behind it.
back_after() {  # back_after DELAY: from the faction page; 0 when the chapter screen is on top again
    local delay=$1 faction_sig watch result later
    faction_sig=$("$xwatch" sig "$wid")
    watch="$out/back_$delay.txt"
    "$xwatch" act "$wid" "$watch" click "${first_faction[@]}" wait "$delay" click "${back_button[@]}" watch 4000
    # Once the chapter screen is there it stays: judged from the samples, not from a time a busy machine
    # would stretch.
    if ! result=$(frames stays "$watch" "$chapter_sig" "$faction_sig" reached); then
        fail "Back $delay ms after choosing a faction: $result (see $out/back_$delay.png)"
        shot "back_$delay" >/dev/null
        return 1
    fi
    sleep 2
    "$xwatch" act "$wid" "$watch.later" watch 100
    if ! later=$(frames stays "$watch.later" "$chapter_sig" "$faction_sig" 0); then
        fail "Back $delay ms after choosing a faction: 2 s later $later"
        shot "back_$delay" >/dev/null
        return 1
    fi
    if idle_check; then
        pass "Back $delay ms after choosing a faction: $result, and 2 s later, with no game running (no new day logged, $cpu ms of CPU in 2 s)"
    else
        fail "Back $delay ms after choosing a faction: the chapter screen, but a game runs behind it ($days new days logged, $cpu ms of CPU in 2 s, at most $idle_cpu_ms)"
        return 1
    fi
}
if to_fresh_factions; then
    for delay in 0 50 100 150 185 250; do
        if back_after "$delay"; then
            click_until "${chapter_two[@]}" 420 100 440 60 && sleep 1.5 && continue
            fail "the faction screen never came again"
        fi
        to_fresh_factions || { fail "Back during a start: the faction page never came (see $out/run$run.log)"; break; }
    done
else
    fail "Back during a start: the faction page never came (see $out/run$run.log)"
fi

# Presses made before the introduction was on the screen do not skip it: a double-click on a faction, and a
# second faction chosen 80 ms after the first. The introduction shows (checked against the map that a tap
# on its skip button then brings).
for way in double second; do
    what=$([[ $way == double ]] && echo "a double-click on a faction" || echo "a second faction 80 ms after the first")
    if ! to_fresh_factions; then fail "$what: the faction page never came (see $out/run$run.log)"; continue; fi
    faction_sig=$("$xwatch" sig "$wid")
    watch="$out/start_$way.txt"
    if [[ $way == double ]]; then
        "$xwatch" act "$wid" "$watch" dclick "${first_faction[@]}" watch 3000
    else
        "$xwatch" act "$wid" "$watch" click "${first_faction[@]}" wait 80 click "${second_faction[@]}" watch 3000
    fi
    shown=$(tail -1 "$watch" | awk '{print $2}')
    shot "start_$way" >/dev/null
    if [[ -z $shown ]] || ! result=$(frames intro "$shown"); then
        fail "$what: no introduction came (${result:-no samples}; see $out/start_$way.png)"
        continue
    fi
    click_until "${skip_intro[@]}" 1000 50 60 60
    sleep 3
    map_sig=$("$xwatch" sig "$wid")
    apart=$(frames distance "$shown" "$map_sig")
    if ((apart >= 10)); then
        pass "$what: the introduction is shown ($result; mean difference from the map $apart of 255)"
    else
        fail "$what: the introduction was skipped, the map showed (mean difference from the map $apart of 255; see $out/start_$way.png)"
    fi
done

# The window out of sight during a start: minimised, or on another desktop, as the player may put it.
hide_actions() {  # hide_actions WAY: sets off and on, the helper's actions that take the window away and back
    if [[ $1 == desktop ]]; then off=(desktop 1) on=(desktop 0); else off=(iconify) on=(restore); fi
}
what_hidden() { [[ $1 == desktop ]] && echo "moved to another desktop" || echo "minimised"; }
# Whether the helper's marks in $1 show the window taken away and brought back.
hid_and_back() { ! grep -q "_failed" "$1" && (($(grep -c '^# ' "$1") >= 2)); }
# The date on the map goes on: two reads 3.5 s apart (a day is 1.5 s at the start speed).
date_goes_on() {
    local d1 d2
    d1=$(digest $((gw - 430)) 66 120 30)
    sleep 3.5
    d2=$(digest $((gw - 430)) 66 120 30)
    [[ $d1 != "$d2" ]]
}

# New days in the program's log (a development build logs each one, stamped by the game itself).
days_logged() { grep -ac GameDateChangedEvent "$log"; }
# Judges the days logged while the window was away: none may pass that the player could not see.
days_away_check() {  # days_away_check WHAT DAYS
    if ! grep -aq "事件发布" "$log"; then
        echo "$1: days out of sight not checked (the build writes no log)"
    elif (($2 > 0)); then
        fail "$1: the game ran out of sight ($2 new days logged between the window going and its return)"
    else
        pass "$1: no day passed out of sight (none logged between the window going and its return)"
    fi
}
# Days go on once the window is back: more logged than just before the restore.
days_back_check() {  # days_back_check WHAT DAYS-BEFORE-THE-RESTORE
    grep -aq "事件发布" "$log" || return 0
    local now
    now=$(days_logged)
    ((now > $2)) && pass "$1: back on the screen, new days are logged ($((now - $2)))" ||
        fail "$1: back on the screen, no new day is logged"
}

# Out of sight 50 ms after a faction was chosen, for 30 s (twice the introduction's scroll): no game day
# passes meanwhile, the introduction waits for the window and shows once it is back (read from the
# screen), then leads to a map whose game runs (a map whose game was thrown away never moves on).
hidden_start() {  # hidden_start WAY
    local what watch away back sig result
    what="$(what_hidden "$1") 50 ms after choosing a faction, back 30 s later"
    hide_actions "$1"
    if ! to_fresh_factions; then fail "$what: the faction page never came (see $out/run$run.log)"; return; fi
    watch="$out/hidden_start_$1.txt"
    "$xwatch" act "$wid" "$watch" click "${first_faction[@]}" wait 50 "${off[@]}"
    away=$(days_logged)
    "$xwatch" act "$wid" "$watch" wait 30000
    back=$(days_logged)
    "$xwatch" act "$wid" "$watch" "${on[@]}"
    hid_and_back "$watch" || { fail "$what: the window manager did not take it away and back (see $watch)"; return; }
    days_away_check "$what" $((back - away))
    sleep 1.5
    sig=$("$xwatch" sig "$wid")
    if result=$(frames intro "$sig"); then
        pass "$what: back on the screen, the introduction ($result)"
    else
        fail "$what: back on the screen, no introduction ($result; see $out/hidden_start_$1.png)"
        shot "hidden_start_$1" >/dev/null
    fi
    if ! click_until "${skip_intro[@]}" 1000 50 60 60; then
        fail "$what: no map came after the introduction (see $out/hidden_start_$1.png)"
        shot "hidden_start_$1" >/dev/null
        return
    fi
    xdotool mousemove --sync $((gx + 640)) $((gy + 10))  # off the map, where no tap lands
    sleep 2
    xdotool key Escape  # a city the skip's release may have tapped (its dialog pauses the game)
    sleep 1
    if date_goes_on; then
        pass "$what: then the map, and its date goes on"
    else
        fail "$what: the map's date stands still (see $out/hidden_start_$1.png; $(grep -a -m1 "未注册\|not registered" "$log"))"
        shot "hidden_start_$1" >/dev/null
    fi
    days_back_check "$what" "$back"
}

# Out of sight once the introduction is in, until it has gone on to the map: the introduction holds the game
# from the moment the window goes and the map it goes on to from its first moment, so no new day is logged
# until the restore (a development build's log), and the game runs once the window is back.
hidden_intro() {  # hidden_intro WAY
    local what faction_sig sig t away back loaded
    what="$(what_hidden "$1") during the introduction"
    hide_actions "$1"
    if ! to_fresh_factions; then fail "$what: the faction page never came (see $out/run$run.log)"; return; fi
    faction_sig=$("$xwatch" sig "$wid")
    click_at "${first_faction[@]}"
    for t in $(seq 100); do
        sig=$("$xwatch" sig "$wid")
        (($(frames distance "$sig" "$faction_sig") >= 10)) && break
        sleep 0.1
    done
    sleep 1  # the introduction is in
    "$xwatch" act "$wid" "$out/hidden_intro_$1.txt" "${off[@]}"
    away=$(days_logged)
    "$xwatch" act "$wid" "$out/hidden_intro_$1.txt" wait 22000
    back=$(days_logged)
    loaded=$(grep -ac "地图世界加载完成" "$log")
    "$xwatch" act "$wid" "$out/hidden_intro_$1.txt" "${on[@]}"
    hid_and_back "$out/hidden_intro_$1.txt" ||
        { fail "$what: the window manager did not take it away and back (see $out/hidden_intro_$1.txt)"; return; }
    days_away_check "$what" $((back - away))
    if grep -aq "事件发布" "$log" && ((loaded == 0)); then
        fail "$what: the introduction had not gone on to the map 22 s later (see $out/run$run.log)"
    fi
    sleep 2
    date_goes_on && pass "$what: back on the screen, the date goes on" ||
        { fail "$what: back on the screen, the date stands still"; shot "hidden_intro_$1" >/dev/null; }
    days_back_check "$what" "$back"
}
for way in iconify desktop; do
    hidden_start "$way"
    hidden_intro "$way"
done

# A close (the title bar's) during a faction start ends the program as one from the faction page does.
# Stamped by the helpers: the press before the close's click, the program's end.
for when in page 50; do
    what=$([[ $when == page ]] && echo "from the faction page" || echo "$when ms into a faction start")
    if ! to_fresh_factions; then fail "close $what: the faction page never came (see $out/run$run.log)"; continue; fi
    watch="$out/close_$when.txt"
    if [[ $when == page ]]; then
        "$xwatch" act "$wid" "$watch" mark close click $((gw - 23)) 16
    else
        "$xwatch" act "$wid" "$watch" click "${first_faction[@]}" wait "$when" mark close click $((gw - 23)) 16
    fi
    wait_exit 30
    closed=$(awk '$1 == "#" && $3 == "close" {print $4}' "$watch")
    ended=$(awk '$1 == "exit_clock_ms" {print $2}' "$first")
    took=$(awk -v c="$closed" -v e="$ended" 'BEGIN { print (c == "" || e == "") ? -1 : int(e - c) }')
    if [[ $rc -eq 0 ]] && ((took >= 0 && took <= 1000)); then
        pass "close $what: the program ended $took ms after the click (exit 0)"
    elif [[ $rc -eq 0 ]]; then
        fail "close $what: the program ended only $took ms after the click (at most 1000)"
    else
        fail "close $what: exit code $rc"
    fi
    stop_game
done

# A running game: minimising pauses it, restoring resumes it; each way of closing ends the program with 0
# within a second of the answer.
close_game() {  # close_game WAY ANSWER-X: WAY is button or system
    if [[ $1 == button ]]; then click_at $((gw - 23)) 16; else xdotool key alt+F4; fi
    sleep 1.5
    click_at "$2" 497
    wait_exit 5
}
# Read from the date on the screen, so it holds for every build type (a day is 1.5 s at the start speed). The
# helper minimises the window the moment a new day shows and restores it 4.5 s (three days) later: a paused
# game shows the date it had as soon as it is drawn again. Each step's time is stamped by the helper, so a
# busy machine cannot pass a running clock off as a pause: a new date after the restore fails when the
# game ran at most a second, minimising and restoring together, and is tried again when it may have run
# longer (a day may have begun before the pause or before the first read after the restore).
minimise_check() {
    local probe attempt ran
    for attempt in 1 2 3; do
        probe="$out/pause_$attempt.txt"
        "$xwatch" act "$wid" "$probe" pause $((gw - 430)) 66 120 30 4500
        p() { awk -v k="$1" '$1 == k {print $2}' "$probe"; }
        seen() { awk -v k="$1" '$1 == k { found = $2 >= 0 } END { exit !found }' "$probe"; }
        if ! seen gone; then
            seen new_day && fail "minimised, the window stayed on the screen" ||
                fail "the date did not go on before minimising"
            return
        fi
        # The game's time unpaused around the pause: from the last read before the new day to the minimise,
        # and from the restore to the first read of the window drawn again.
        ran=$(awk -v a="$(p read_before_day)" -v m="$(p minimised)" -v r="$(p restored)" -v d="$(p drawn)" \
            'BEGIN { if (d < 0) print -1; else print int(m - a + d - r) }')
        if seen same_date; then
            pass "minimised, the game pauses (the same date after 4.5 s; read again $ran ms after the new day's read, minimised time aside; try $attempt)"
            if seen next_date; then
                pass "restored, the game goes on (a new date $(awk -v n="$(p next_date)" -v r="$(p restored)" 'BEGIN { print int(n - r) }') ms after the restore)"
            else
                fail "restored, the game stayed paused"
            fi
            return
        fi
        if ((ran >= 0 && ran <= 1000)); then
            fail "minimised, the game did not pause (another date after the restore; unpaused time around the pause at most $ran ms; see $probe)"
            return
        fi
        echo "minimised: another date after the restore, but the game may have run $ran ms unpaused (try $attempt)"
    done
    fail "minimised: no try was quick enough to tell (see $out/pause_*.txt)"
}

dont_save=640
save_and_exit=753
for way in "button $save_and_exit" "button $dont_save" "system $dont_save" "system $save_and_exit"; do
    set -- $way
    what="$1, $([[ $2 == "$save_and_exit" ]] && echo "save and exit" || echo "don't save")"
    new_player
    start_game
    if ! wait_mapped 30; then fail "$what: the window never appeared"; stop_game; continue; fi
    first_frame_check "with openbox, $what"
    geometry
    if ! enter_game; then
        fail "$what: no running game reached (see $out/run$run.log)"
        shot "no_game_$run" >/dev/null
        stop_game
        continue
    fi
    if [[ $way == "button $save_and_exit" ]]; then
        minimise_check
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

# Its output a pipe whose reader has gone (a launcher that closed its end): the game plays on to the map as
# ever, its lines dropped, and SIGTERM ends it by that signal.
what="its output a pipe whose reader has gone"
new_player
output=gone
start_game
output=""
if wait_mapped 30 && geometry && enter_game; then
    kill -TERM "$(pgrep -P "$game_pid" -x Tarnhollow)"
    wait_exit 20
    if ((rc == 143)); then
        pass "$what: the game went on to the map, and SIGTERM ended it by that signal (status 143) after $exit_ms ms"
    else
        fail "$what: SIGTERM in a running game gave exit status $rc, not 143"
    fi
else
    wait_exit 5
    fail "$what: no running game reached (exit status $rc)"
fi
stop_game

echo "== saves on a slow disk"
cc -shared -fPIC -O2 -o "$out/libslow_disk.so" "$root/tools/desktop/slow_disk.c" -ldl || fail "the slow disk shim did not build"
settings_save() {  # the settings' "Save Current Game" (the dialog closes)
    click_at 1027 79
    sleep 1.5
    click_at 633 242
}
saves_left() { ls "$out/home/docs/saves" 2>/dev/null | tr '\n' ' '; }
preload="$out/libslow_disk.so"
# The shim stamps each slowed sync's begin and return; the helper stamps the program's end on the same
# clock. A complete file proves nothing (the page cache holds it): the syncs must have returned first.
export SLOW_DISK_MS=3000 SLOW_DISK_LOG="$out/slow_disk.log"
rm -f "$SLOW_DISK_LOG"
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
    ended=$(awk '$1 == "exit_clock_ms" {print $2}' "$first")
    syncs=$(awk -v end="${ended:-0}" '
        $1 == "begin" { begun++ } $1 == "return" { returned++; if ($2 > last) last = $2 }
        END { printf "%d %d %s", begun, returned, (begun && begun == returned && last <= end) ? "durable" : "-" }' \
        "$SLOW_DISK_LOG" 2>/dev/null)
    if [[ $rc -eq 0 && -n "$file" && -n $ended && $syncs == *durable ]] &&
        python3 -c 'import json, sys; json.load(open(sys.argv[1]))["metadata"]["id"]' "$file"; then
        pass "a save under way, then \"Don't Save\": the program ended after $exit_ms ms, after the save's ${syncs%% *} slowed syncs had returned"
    elif [[ $rc -eq 0 && -n "$file" ]]; then
        fail "a save under way, then \"Don't Save\": the program ended before the save was durable (slowed syncs begun, returned: ${syncs% *}; see $SLOW_DISK_LOG)"
    else
        fail "a save under way, then \"Don't Save\": exit code $rc, left in the saves folder: $(saves_left)"
    fi
else
    fail "slow disk, Don't Save: no running game reached (see $out/run$run.log)"
fi
stop_game
# A logout (SIGTERM), Ctrl+C (SIGINT) or a display that goes (its X server ends) while a save's temporary
# file is being written: the save is finished and readable, the older save is as it was, no temporary is
# left, and the program ends by itself once every slowed sync has returned (by that signal; with 1 when the
# display went). The display's own run has a display of its own, ended under the program. With "output",
# the program's output goes through a reader (as "| tee game.log"), which is ended first, as Ctrl+C ends
# tee: the program's next lines meet a closed pipe, and a SIGTERM 1.5 s later (a day's line meanwhile)
# still ends it by that signal once the save is durable.
end_during_save() {  # end_during_save TERM|INT|display|output|closed
    local way=$1 what status older sum_before file count program_pid ended syncs t streams
    if [[ $way == display ]]; then
        what="the display lost"
        status=1
        own_display lost 1366x768 2 || { fail "$what during a save: its display did not start"; return; }
    elif [[ $way == output ]]; then
        what="SIGTERM, its output's reader gone,"
        status=143
        output=reader
    elif [[ $way == closed ]]; then
        what="SIGTERM, its standard streams closed at start,"
        status=143
        output=closed
    else
        what="SIG$way"
        status=$((128 + $(kill -l "$way")))
    fi
    during_save "$way"
    output=""
    if [[ $way == display ]]; then own_display_end; fi
}
during_save() {
    new_player
    start_game
    if ! { wait_mapped 30 && geometry && enter_game; }; then
        fail "$what during a save: no running game reached (see $out/run$run.log)"
        stop_game
        return
    fi
    : >"$SLOW_DISK_LOG"
    settings_save  # the older save, durable (every slowed sync returned) before the next one begins
    synced() { awk '$1 == "begin" { b++ } $1 == "return" { r++ } END { exit !(b && b == r) }' "$SLOW_DISK_LOG"; }
    for t in $(seq 200); do
        older=$(ls "$out/home/docs/saves"/save_*.json 2>/dev/null | head -1)
        [[ -n $older ]] && synced && sleep 1 && synced && break
        sleep 0.1
    done
    sum_before=$(md5sum <"$older" 2>/dev/null)
    : >"$SLOW_DISK_LOG"
    settings_save
    for t in $(seq 150); do grep -q '^begin' "$SLOW_DISK_LOG" && break; sleep 0.1; done
    program_pid=$(pgrep -P "$game_pid" -x Tarnhollow)
    if [[ -z $program_pid ]] || ! grep -q '^begin' "$SLOW_DISK_LOG"; then
        fail "$what during a save: the second save never began its sync (older save: ${older:-none})"
        stop_game
        return
    fi
    if [[ $way == display ]]; then
        kill "$own_xvfb"
    elif [[ $way == output ]]; then
        pkill -INT -P "$game_pid" -x cat
        sleep 1.5
        kill -TERM "$program_pid" 2>/dev/null  # gone already when a closed pipe ended it
    elif [[ $way == closed ]]; then
        # Closed at start, they must not have lent their numbers to the X connection or a file.
        streams=$(readlink /proc/"$program_pid"/fd/{0,1,2} | sort -u)
        kill -TERM "$program_pid"
    else
        kill -"$way" "$program_pid"
    fi
    wait_exit 20
    ended=$(awk '$1 == "exit_clock_ms" {print $2}' "$first")
    syncs=$(awk -v end="${ended:-0}" '
        $1 == "begin" { begun++ } $1 == "return" { returned++; if ($2 > last) last = $2 }
        END { printf "%d %d %s", begun, returned, (begun && begun == returned && last <= end) ? "durable" : "-" }' \
        "$SLOW_DISK_LOG")
    count=$(ls "$out/home/docs/saves"/save_*.json 2>/dev/null | wc -l)
    file=$(ls -t "$out/home/docs/saves"/save_*.json 2>/dev/null | head -1)
    if [[ $way == closed && $streams != /dev/null ]]; then
        fail "$what during a save: its standard input, output and error were $(echo $streams), not /dev/null"
    elif ((rc == 124)); then
        fail "$what during a save: the program had not ended 20 s later"
    elif ((rc != status)); then
        fail "$what during a save: exit status $rc, not $status"
    elif [[ $syncs != *durable ]]; then
        fail "$what during a save: the program ended before the save was durable (slowed syncs begun, returned: ${syncs% *}; left: $(saves_left))"
    elif ((count != 2)) || ls "$out/home/docs/saves"/*.tmp >/dev/null 2>&1; then
        fail "$what during a save: the saves folder holds $(saves_left)(two saves expected, no temporary)"
    elif [[ $(md5sum <"$older") != "$sum_before" ]]; then
        fail "$what during a save: the older save changed"
    elif ! python3 -c 'import json, sys; json.load(open(sys.argv[1]))["metadata"]["id"]' "$file"; then
        fail "$what during a save: the save written is not readable ($file)"
    else
        pass "$what during a save: the program ended by itself $exit_ms ms after it (status $rc), once the save's ${syncs%% *} slowed syncs had returned; the save is readable, the older one unchanged"
    fi
    stop_game
}
for way in TERM INT display output closed; do end_during_save "$way"; done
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
unset SLOW_DISK_MS SLOW_DISK_SWEEP_MS SLOW_DISK_SWEEP_FLAG SLOW_DISK_LOG
preload=""

if ((failed)); then
    echo "== desktop checks: FAILED (pictures and logs in $out)"
    exit 1
fi
echo "== desktop checks: all passed"
