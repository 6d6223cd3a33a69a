#!/usr/bin/env bash
# Drops the precompiled headers of a build folder that are older than a file they were made from,
# so the build that follows makes them again. Run by the build scripts before they build.
#
# Make goes by modification times, and a package update (libc6-dev, Qt, the compiler) installs its
# headers with the package's own, older dates: make would keep the old precompiled header, and clang
# then stops ("has been modified since the precompiled header was built"), or, where the size did
# not change, would use it stale. A file's status-change time is the time it was installed, which
# no update sets back; so each header the compiler read (its dependency file lists them), and the
# compiler itself, is compared by that time with the precompiled header. A file gone counts too.
#
# Usage: pch_guard.sh <build folder>
set -euo pipefail
build="${1:?usage: pch_guard.sh <build folder>}"
[ -d "$build" ] || exit 0
build="$(realpath -e "$build")"

# The compiler the folder was configured with (an update of it leaves its headers' dates alone too).
compiler=""
if [ -f "$build/CMakeCache.txt" ]; then
  compiler="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt" | head -n 1)"
  if [ -n "$compiler" ]; then
    compiler="$(realpath -e "$(command -v "$compiler" || echo "$compiler")" 2>/dev/null || true)"
  fi
fi

# What makes a precompiled header written at `$1` (seconds since the epoch, with fractions) old: the
# first input whose status changed after it, or one that is gone; nothing when all are older. Inputs
# on standard input, one a line, relative ones to the current folder.
newer_than() {
  local inputs=()
  mapfile -t inputs
  [ ${#inputs[@]} -gt 0 ] || return 0
  local line
  for line in "${inputs[@]}"; do
    [ -e "$line" ] || { printf '%s is gone\n' "$line"; return 0; }
  done
  # Read to the end: a reader that stopped early would make stat fail on a closed pipe.
  stat -c '%.9Z %n' -- "${inputs[@]}" | awk -v made="$1" '!found && $1 > made { sub(/^[^ ]+ /, ""); print $0 " changed since"; found = 1 }'
}

while IFS= read -r -d '' pch; do
  dep="$pch.d"
  # The compiler ran in the folder above CMakeFiles; the dependency file's relative paths start there.
  dir="${pch%%/CMakeFiles/*}"
  made="$(stat -c '%.9Y' -- "$pch")"
  reason=""
  if [ ! -f "$dep" ]; then
    reason="no list of the files it was made from"
  else
    # Make's syntax: "target: a b \" lines, blanks in names escaped as "\ ".
    reason="$(cd "$dir" && sed -e '1s/^[^:]*:[[:space:]]*//' -e 's/\\$//' -e 's/\\ /\x1f/g' "$dep" \
      | tr ' \t' '\n\n' | { grep -v '^$' || true; } | tr '\037' ' ' | newer_than "$made")"
  fi
  if [ -z "$reason" ] && [ -n "$compiler" ]; then
    reason="$(printf '%s\n' "$compiler" | newer_than "$made")"
  fi
  if [ -n "$reason" ]; then
    echo "Precompiled header ${pch#"$build"/} made again: ${reason}."
    # The checksum scripts/ccache_launcher.sh wrote beside it goes too: it describes the old one.
    rm -f -- "$pch" "$pch.sum"
  fi
done < <(find "$build" -path '*/CMakeFiles/*' -type f \( -name '*.pch' -o -name '*.gch' \) -print0)
