#!/usr/bin/env bash
# Starts the shipped program under Xvfb and reports, as JSON on standard output:
#   exec_to_first_paint_ms            exec of the program to its first paint, off the screen (wall); the
#                                     pixels on the X screen: tools/desktop/check.sh
#   cpu_to_first_paint_ms             CPU time of the whole process up to then
#   rss_title_mb                      resident memory on the title screen, 1.5 s after its first frame
#   new_campaign_to_chapter_screen_ms the first "New Campaign" click to the chapter screen's first paint
#   new_campaign_to_chapter_ms        the same click to its first chapter card painted (the chapters shown)
#   new_campaign_to_chapter_main_cpu_ms   main-thread CPU time over the same span
#   rss_map_entry_mb                  resident memory 3 s after entering the map (chapter 1, first faction)
#   rss_map_sweep_mb, rss_peak_mb     resident memory after sweeping the whole map at the smallest zoom, and
#                                     the process's peak
#   paused_map_cpu_percent            CPU use of the whole process over 10 s with the settings dialog open
# The program is walked by a small library preloaded into it (bench/support/real_program_probe.cpp),
# which finds the screens' controls by their object names and sends them ordinary input events.
#
# Usage: bench/real_program_probe.sh [-b BUILD_DIR] [-n RUNS] [-c CPUS]
#   -b  build folder holding game/Tarnhollow and bench/libreal_program_probe.so (default: build)
#   -n  runs; with more than one, each run's object is printed and then {"median": {...}}
#   -c  CPUs to pin the program to (taskset list, e.g. 2-5)
# Needs Xvfb (installed with apt-get when missing). Each run uses fresh preferences (English, tutorial
# done) and an empty documents folder, so no earlier save or choice changes what is measured.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
runs=1
cpus=""
while getopts "b:n:c:" opt; do
    case "$opt" in
        b) build="$(cd "$OPTARG" && pwd)" ;;
        n) runs="$OPTARG" ;;
        c) cpus="$OPTARG" ;;
        *) sed -n '2,20p' "$0" >&2; exit 2 ;;
    esac
done

game="$build/game/Tarnhollow"
probe="$build/bench/libreal_program_probe.so"
for f in "$game" "$probe"; do
    [[ -e "$f" ]] || { echo "missing $f (build the project with its benchmarks first)" >&2; exit 2; }
done

if ! command -v Xvfb >/dev/null; then
    as_root=()
    [[ $(id -u) -eq 0 ]] || as_root=(sudo)
    echo "Installing xvfb" >&2
    "${as_root[@]}" apt-get update -qq >&2
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends xvfb >&2
fi

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "the virtual display did not start" >&2; exit 1; }
display=":$(head -1 "$work/display")"

one_run() {
    local run="$work/run"
    rm -rf "$run"
    mkdir -p "$run/config/org.tarnhollow/Tarnhollow" "$run/documents"
    printf '{"app_locale":"en","tutorial_completed":true}\n' >"$run/config/org.tarnhollow/Tarnhollow/preferences.json"
    (
        export DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$run/config" XDG_DOCUMENTS_DIR="$run/documents"
        export LD_PRELOAD="$probe"
        [[ -z "$cpus" ]] || taskset -cp "$cpus" "$BASHPID" >/dev/null
        # Taken as late as possible: what follows is the exec itself.
        TH_PROBE_T0_NS="$(date +%s%N)"
        export TH_PROBE_T0_NS
        exec "$game"
    ) 2>"$work/stderr" | grep '^{' | tail -1 || true
}

results=()
for ((i = 0; i < runs; i++)); do
    line="$(one_run)"
    if [[ -z "$line" ]]; then
        echo "run $((i + 1)): the program reported nothing; its last output:" >&2
        tail -20 "$work/stderr" >&2
        exit 1
    fi
    echo "$line"
    results+=("$line")
done

if ((runs > 1)); then
    printf '%s\n' "${results[@]}" | python3 -c '
import json, statistics, sys
rows = [json.loads(l) for l in sys.stdin if l.strip()]
keys = sorted({k for r in rows for k in r if k != "error"})
print(json.dumps({"median": {k: round(statistics.median(r[k] for r in rows if k in r), 2) for k in keys}}))
'
fi
