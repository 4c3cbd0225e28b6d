#!/usr/bin/env bash
# Builds the host's Windows layer with mingw-w64 and runs its checks under wine (in a virtual X display).
# Opt-in, not part of CI: it installs large packages. Usage: bash tools/win32/check.sh [build folder]
# The whole game cannot be built for Windows here (no Qt for Windows); the layer is checked with a stand-in
# for the user-interface engine (tools/win32/stand_in_engine.cpp). Every run has a time limit, so a program
# that never ends fails the check instead of holding the script.
set -euo pipefail
limit=60  # seconds for one run under wine

root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build/win32}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

need=()
command -v x86_64-w64-mingw32-g++ >/dev/null || need+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
command -v wine >/dev/null || need+=(wine wine64)
command -v Xvfb >/dev/null || need+=(xvfb)
if ((${#need[@]})); then
    echo "Installing ${need[*]}"
    as_root=()
    [[ $(id -u) -eq 0 ]] || as_root=(sudo)
    "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

cxx=(x86_64-w64-mingw32-g++ -std=c++20 -O1 -Wall -Wextra -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN
     -I"$root/src" -I"$root/tools/win32")
libs=(-static -luser32 -lgdi32 -ldwmapi -lole32 -lshell32 -lversion -ladvapi32)
layer=("$root"/src/host/win32/win32_window.cpp "$root"/src/host/win32/win32_theme.cpp
       "$root"/src/host/win32/win32_entry.cpp "$root"/src/host/win32/win32_version.cpp
       "$root"/src/host/win32/native_plugins.cpp "$root"/src/host/win32/win32_wake_lock.cpp
       "$root"/src/host/window_placement.cpp
       "$root"/tools/win32/stand_in_engine.cpp)

echo "== building with $(x86_64-w64-mingw32-g++ --version | head -1)"
x86_64-w64-mingw32-windres -I"$root/src" -I"$root/src/host/win32" \
    "$root/src/host/win32/tarnhollow.rc" -O coff -o "$out/tarnhollow_res.o"
"${cxx[@]}" "${layer[@]}" "$root/tools/win32/win32_checks.cpp" "$out/tarnhollow_res.o" \
    -o "$out/win32_checks.exe" "${libs[@]}"
# The host program itself (GUI subsystem), on the stand-in engine.
"${cxx[@]}" -municode -mwindows "${layer[@]}" "$root/src/host/win32/win32_main.cpp" "$out/tarnhollow_res.o" \
    -o "$out/Tarnhollow.exe" "${libs[@]}"

# One virtual display for every wine run, so that wine's desktop process outlives none of them; two
# monitors (Xvfb lays both at the origin: the second, larger one reaches beyond the primary), so that the
# nearest monitor and the primary one can differ.
rm -f "$out/display"
Xvfb -displayfd 3 +xinerama -screen 0 1920x1080x24 -screen 1 2560x1600x24 -nolisten tcp 3>"$out/display" \
    >/dev/null 2>&1 &
xvfb_pid=$!
export WINEPREFIX="$out/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    timeout -k 5 30 wineserver -k >/dev/null 2>&1 || true
    kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do [[ -s "$out/display" ]] && break; sleep 0.1; done
[[ -s "$out/display" ]] || { echo "the virtual display did not start"; exit 1; }
export DISPLAY=":$(head -1 "$out/display")"
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    echo "== preparing a wine prefix (first run only)"
    timeout -k 10 300 wineboot -i >/dev/null 2>&1 || true
fi
# Monitors from Xinerama (the display's RandR shows only one).
timeout -k 10 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f >/dev/null 2>&1 || true
timeout -k 10 120 wineserver -w || true

# Runs a program under wine within the time limit; 124 when it had to be stopped.
run() {
    timeout -k 10 "$limit" wine "$@"
}
stopped() {
    if [[ $1 -eq 124 || $1 -eq 137 ]]; then echo "FAILED: still running after $limit s, stopped"; fi
    return 0
}

failed=0

echo "== checks of the Windows layer (with the arguments a and \"b c\")"
set +e
TH_EXPECT_ARGS='a|b c' run "$out/win32_checks.exe" a "b c"
rc=$?
set -e
[[ $rc -eq 0 ]] || { failed=1; stopped $rc; }
echo "== the same without arguments"
set +e
TH_EXPECT_ARGS='' run "$out/win32_checks.exe" >/dev/null
rc=$?
set -e
[[ $rc -eq 0 ]] || { failed=1; stopped $rc; echo "FAILED: run without arguments"; }

echo "== the host program: starts, shows its window after the first frame, closes, exits 0"
report="$out/host_report.txt"
rm -f "$report"
set +e
TH_EXIT_AFTER_FIRST_FRAME=1 TH_STAND_IN_REPORT="$(timeout -k 10 "$limit" winepath -w "$report")" \
    run "$out/Tarnhollow.exe" a "b c" </dev/null >"$out/host_output.txt" 2>&1
rc=$?
set -e
cat "$report" 2>/dev/null || true
expect() { grep -qxF "$1" "$report" 2>/dev/null || { echo "FAILED: host report lacks \"$1\""; failed=1; }; }
stopped $rc
[[ $rc -eq 0 ]] || { echo "FAILED: exit code $rc, expected 0"; failed=1; }
expect "arguments 2"
expect "argument [a]"
expect "argument [b c]"
expect "visible at first frame 0"
expect "visible after first frame 1"
expect "controllers released 1"
expect "com single-threaded 1"
expect "console 0"
[[ "$(grep '^plugin ' "$report" | tr '\n' ' ')" == "plugin AudioPlaybackPlugin plugin ScreenInfoPlugin plugin WindowControlPlugin " ]] ||
    { echo "FAILED: plugin order"; failed=1; }

echo "== the host program without an engine view: exits 1"
set +e
TH_STAND_IN_NO_VIEW=1 run "$out/Tarnhollow.exe" </dev/null >/dev/null 2>&1
rc=$?
stopped $rc
set -e
[[ $rc -eq 1 ]] || { echo "FAILED: exit code $rc, expected 1"; failed=1; }

if ((failed)); then
    echo "== Windows layer: FAILED"
    exit 1
fi
echo "== Windows layer: all checks passed"
