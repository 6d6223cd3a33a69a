#!/usr/bin/env bash
# Installs what is missing, builds the tests with ASan/UBSan in build-test/ and runs them all.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
source "$root/scripts/ccache_env.sh"

build="$root/build-test"
jobs="$(nproc)"
# Clang: it compiles the sanitised build several times faster than g++ (its precompiled headers are
# read lazily), and the application is built with it too.
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DFOLVARIN_SANITIZE=ON \
  -DFOLVARIN_TESTS=ON >/dev/null
command -v ccache >/dev/null && ccache -z >/dev/null
SECONDS=0
bash "$root/scripts/pch_guard.sh" "$build"
cmake --build "$build" -j "$jobs"
echo "Build took ${SECONDS} s."
if command -v ccache >/dev/null; then
  ccache -s | grep -E '^ *(Cacheable calls|Hits|Misses|Uncacheable)' || true
fi
export QT_QPA_PLATFORM=offscreen
cd "$build"
# Twice as many tests as cores: many of them wait on timers and local servers, so one per core leaves
# the cores a third idle.
ctest --output-on-failure -j "$((2 * jobs))" "$@"
