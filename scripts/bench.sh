#!/usr/bin/env bash
# Builds the figure benchmarks optimised in build-bench/ and prints one line per figure, then the
# outside calls' figures (bench/net_figures.cpp), then the resume of a folder move whose journal names a
# million files (bench/folder_move_figures.cpp).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
mkdir -p "$build"
log="$build/bench-build.log"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFOLVARIN_BENCH=ON -DFOLVARIN_TESTS=OFF \
       && bash "$root/scripts/pch_guard.sh" "$build" \
       && cmake --build "$build" -j "$(nproc)" --target folvarin_bench folvarin_net_bench folvarin_move_bench; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
run=("$build/bench/folvarin_bench" --benchmark_format=csv "$@")
# One core, as the figures are computed on the user-interface thread.
if command -v taskset >/dev/null; then
  run=(taskset -c 0 "${run[@]}")
fi
"${run[@]}" 2>/dev/null | awk -F, '
  /^name,/ { next }
  NF >= 5 && $1 ~ /^"/ {
    gsub(/"/, "", $1)
    printf "%-28s %10.3f %s (cpu %.3f, %s runs)\n", $1, $3, $5, $4, $2
  }'
# The outside calls over loopback: a hosted sign-in, a large select, 100 quote calls and the TLS road.
QT_QPA_PLATFORM=offscreen "$build/bench/folvarin_net_bench"
# A move of 5 000 files resumed from a journal naming 250 000 and 1 000 000 entries, on one core: the
# processor time and the memory it takes, which grow with the entries alone.
move=("$build/bench/folvarin_move_bench" 5000 250000 5000 1000000)
if command -v taskset >/dev/null; then
  move=(taskset -c 0 "${move[@]}")
fi
QT_QPA_PLATFORM=offscreen "${move[@]}"
