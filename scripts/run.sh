#!/usr/bin/env bash
# Installs what is missing, builds an optimised Folvarin in build/ and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# Said before the long first build, so nobody waits for a window that cannot appear.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: Folvarin is a desktop program; run scripts/run.sh from a terminal in your desktop session (X11 or Wayland)." >&2
  exit 1
fi

bash "$root/scripts/setup.sh"
source "$root/scripts/ccache_env.sh"

build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DFOLVARIN_TESTS=OFF >/dev/null
if [ ! -x "$build/src/app/folvarin" ]; then
  echo "First build of Folvarin: this takes a while (see README.md); later runs are quick."
fi
bash "$root/scripts/pch_guard.sh" "$build"
cmake --build "$build" -j "$(nproc)" --target folvarin
exec "$build/src/app/folvarin" "$@"
