#!/usr/bin/env bash
# A header changes under a built folder the way a package update changes one: new contents, a new
# size, and the package's old date. A small project built as the scripts build (CMake, make, this
# compiler with the project's precompiled-header flags, scripts/ccache_launcher.sh where ccache is
# installed) reads that header through its precompiled header; its next build must work once
# scripts/pch_guard.sh has run, and must use the new header. Without it clang stops ("has been
# modified since the precompiled header"); a file that does not include the header itself is built
# with the old declarations; GCC takes the old one and then reads the changed header over it again
# ("redefinition of").
# Usage: tst_pch_guard.sh <C++ compiler>
set -uo pipefail
compiler="${1:?usage: tst_pch_guard.sh <C++ compiler>}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
guard="$root/scripts/pch_guard.sh"

scratch="$(mktemp -d)"
chmod 700 "$scratch"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
old_date='2020-01-02 03:04:05'

mkdir -p "$scratch/src" "$scratch/include"
header="$scratch/include/scratch_header.h"
# It reads many headers of its own, as a system header does: the list of what the precompiled
# header was made from runs longer than a pipe holds.
{
  printf '#pragma once\n#include <bits/stdc++.h>\n'
  for i in $(seq 1 300); do
    part="scratch_part_${i}_of_the_headers_a_package_installs_beside_the_one_that_changes.h"
    printf 'inline int scratch_part_%s() { return %s; }\n' "$i" "$i" >"$scratch/include/$part"
    printf '#include <%s>\n' "$part"
  done
  printf 'inline int scratch_base() { return 1; }\n'
} >"$header"
# Installed long before anything is built from it, as a package's files are.
touch -d "$old_date" "$header"
cat >"$scratch/src/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.21)
project(scratch LANGUAGES CXX)
include(${SCRATCH_PCH_OPTIONS})
add_executable(scratch main.cpp)
target_include_directories(scratch SYSTEM PRIVATE ${SCRATCH_INCLUDE})
target_precompile_headers(scratch PRIVATE <scratch_header.h>)
EOF
printf '#include <scratch_header.h>\nint main() { return scratch_base() - 1; }\n' >"$scratch/src/main.cpp"

launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_DIR="$scratch/ccache" CCACHE_BASEDIR="$scratch" CCACHE_NOHASHDIR=1 CCACHE_PCH_EXTSUM=1
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER="$root/scripts/ccache_launcher.sh")
fi
build="$scratch/build"
cmake -S "$scratch/src" -B "$build" -DCMAKE_CXX_COMPILER="$compiler" -DSCRATCH_INCLUDE="$scratch/include" \
  -DSCRATCH_PCH_OPTIONS="$root/cmake/precompiled_header_options.cmake" \
  "${launcher[@]}" >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log" >&2; fail "configure"; }
cmake --build "$build" >"$scratch/build1.log" 2>&1 || { cat "$scratch/build1.log" >&2; fail "first build"; }
"$build/scratch" || fail "the first program"
pch="$(find "$build" -path '*/CMakeFiles/*' -name 'cmake_pch.hxx.[pg]ch' | head -n 1)"
[ -n "$pch" ] || fail "no precompiled header was made"
sum_before="$(cat "$pch.sum" 2>/dev/null || true)"

# Nothing changed: the guard keeps the precompiled header (no needless rebuild).
made_before="$(stat -c '%.9Y' "$pch")"
out="$(bash "$guard" "$build")" || fail "the guard failed on an unchanged folder"
[ -z "$out" ] || fail "the guard dropped a precompiled header nothing changed: $out"
[ "$(stat -c '%.9Y' "$pch")" = "$made_before" ] || fail "the unchanged precompiled header was touched"

# The update: more bytes, the old date kept; the program now uses what the new header adds.
printf 'inline int scratch_added() { return 41; }\n' >>"$header"
touch -d "$old_date" "$header"
printf '#include <scratch_header.h>\nint main() { return scratch_base() + scratch_added() - 42; }\n' >"$scratch/src/main.cpp"

# As the scripts built before the guard: make sees nothing new among the precompiled header's inputs.
if cmake --build "$build" >"$scratch/unguarded.log" 2>&1; then
  fail "the changed header went unnoticed here: this compiler no longer shows the fault, so the test proves nothing"
fi
grep -q -e "has been modified since the precompiled header" -e "scratch_added" -e "redefinition of" \
  "$scratch/unguarded.log" \
  || { cat "$scratch/unguarded.log" >&2; fail "the unguarded build failed otherwise"; }
echo "Without the guard: $(grep -m 1 -e 'error' "$scratch/unguarded.log")"

out="$(bash "$guard" "$build")" || fail "the guard failed"
echo "The guard: $out"
case "$out" in
  *"scratch_header.h changed since"*) ;;
  *) fail "the guard did not name the changed header: $out" ;;
esac
[ ! -e "$pch.sum" ] || fail "the launcher's checksum of the old precompiled header stayed"
cmake --build "$build" >"$scratch/build2.log" 2>&1 || { cat "$scratch/build2.log" >&2; fail "the build after the update"; }
"$build/scratch" || fail "the program built after the update"
if [ -n "$sum_before" ]; then
  sum_after="$(cat "$pch.sum" 2>/dev/null || true)"
  [ -n "$sum_after" ] && [ "$sum_after" != "$sum_before" ] \
    || fail "the new precompiled header's checksum is not new: the compiler cache could reuse objects of the old one"
fi

# A header gone (a package that dropped it) counts as a change too.
mv "$header" "$header.gone"
out="$(bash "$guard" "$build")" || fail "the guard failed on a missing header"
case "$out" in
  *"scratch_header.h is gone"*) ;;
  *) fail "a missing header kept the precompiled header: $out" ;;
esac
echo "PASS"
