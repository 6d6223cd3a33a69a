#!/usr/bin/env bash
# Installs what is missing, builds an optimised Folvarin in build/ and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
source "$root/scripts/ccache_env.sh"

build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFOLVARIN_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target folvarin
app="$build/src/app/folvarin"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  echo "No display found: starting Folvarin under a virtual X server."
  exec xvfb-run -a "$app" "$@"
fi
exec "$app" "$@"
