#!/usr/bin/env bash
# The program itself started as a user starts it, under a virtual display (Xvfb), timed from outside
# to the frames it reports (src/app/start_marks.h):
#   - a bare Qt window of the same size to its first frame (bench/bare_window.cpp), the yardstick;
#   - Folvarin without a stored session to its sign-in window's first frame;
#   - Folvarin on a stored session with 1 000 clients (a year each of 15 budget items a month and
#     5 employees) to the Dashboard's first frame with the year's figures, with the longest gap of a
#     5 ms timer on the window's thread before the shell and while the year loads.
# Builds the program as scripts/run.sh does (optimised, with clang), and the tools beside it, in
# build-start/.
#
# Environment: FOLVARIN_BENCH_RUNS (5), FOLVARIN_BENCH_CLIENTS (1000), FOLVARIN_BENCH_CPUS (the cores
# the runs are pinned to, "2,3"), FOLVARIN_BUILD_JOBS (the build's, all cores), FOLVARIN_EXE (another
# folvarin program to start in place of this build's), FOLVARIN_COMPARE (more programs, separated by
# ":", measured in the same run on the same store, step by step beside the first: say an older
# build, which needs src/app/start_marks.* to report its frames).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-start"
runs="${FOLVARIN_BENCH_RUNS:-5}"
clients="${FOLVARIN_BENCH_CLIENTS:-1000}"
cpus="${FOLVARIN_BENCH_CPUS:-2,3}"

if ! command -v Xvfb >/dev/null; then
  # Only this benchmark needs it: the tests draw offscreen.
  echo "Xvfb is missing: apt-get install xvfb" >&2
  exit 1
fi
mkdir -p "$build"
log="$build/start-bench-build.log"
source "$root/scripts/ccache_env.sh"
if ! { cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DFOLVARIN_BENCH=ON -DFOLVARIN_TESTS=OFF \
       && bash "$root/scripts/pch_guard.sh" "$build" \
       && cmake --build "$build" -j "${FOLVARIN_BUILD_JOBS:-$(nproc)}" \
            --target folvarin folvarin_window_bench folvarin_start_bench folvarin_bare_window; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
exe="${FOLVARIN_EXE:-$build/src/app/folvarin}"

work="$(mktemp -d)"
chmod 700 "$work"
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A home of its own; no keychain (the stored session is the store folder's file), no backend address
# (the embedded store), and the update feed's address left empty so nothing leaves the machine.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
export XDG_CACHE_HOME="$work/home/cache" XDG_RUNTIME_DIR="$work/home/run" FOLVARIN_CONFIG="$work/none.ini"
unset FOLVARIN_BACKEND_URL FOLVARIN_UPDATE_BASE_URL DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
mkdir -p -m 700 "$HOME" "$XDG_RUNTIME_DIR"

echo "Storing $clients clients with a signed-in session..."
QT_QPA_PLATFORM=offscreen "$build/bench/folvarin_window_bench" prepare "$work/session" "$clients" >/dev/null
# The same store without the session, for the sign-in window.
cp -a "$work/session" "$work/signin"
rm -f "$work/signin/data/secrets.json"

# Kept as a desktop's display server is, from one program to the next: by default Xvfb starts
# afresh when its last client leaves, and each run would pay for its new frame buffer and keymaps.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")" QT_QPA_PLATFORM=xcb

pinned=()
command -v taskset >/dev/null && pinned=(taskset -c "$cpus")
measure() { # <title> <last mark> <program...>: one run of each unmeasured first (files read in, preferences made)
  local title="$1" last="$2"
  shift 2
  "${pinned[@]}" "$build/bench/folvarin_start_bench" 1 "$last" "$@" >/dev/null
  echo "$title"
  "${pinned[@]}" "$build/bench/folvarin_start_bench" "$runs" "$last" "$@"
}
programs=("$exe")
if [ -n "${FOLVARIN_COMPARE:-}" ]; then
  IFS=: read -ra others <<<"$FOLVARIN_COMPARE"
  programs+=("${others[@]}")
fi
echo "$runs runs pinned to cores $cpus, the programs' in turns; times in ms from the start"
FOLVARIN_DATA_DIR="$work/signin/data" FOLVARIN_START_MARKS=signin \
  measure "A bare Qt window to its first frame, Folvarin to its sign-in window's" signin,window \
    "$build/bench/folvarin_bare_window" "${programs[@]}"
FOLVARIN_DATA_DIR="$work/session/data" FOLVARIN_START_MARKS=figures \
  measure "Folvarin on a stored session to the Dashboard's figures ($clients clients)" figures "${programs[@]}"
