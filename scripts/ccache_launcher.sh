#!/usr/bin/env bash
# The build's compiler launcher: ccache. Clang writes the absolute paths of the files a precompiled
# header was made from into it, so a header taken from the cache would point into the clone that
# first made it (gone, or holding other sources): headers are always compiled here, never cached.
# After making one, this writes next to it a checksum of what it was made from (the command without
# the checkout's path, the compiler, every file it read), which ccache hashes instead of the header
# when it caches the objects built against it (pch_external_checksum, see scripts/ccache_env.sh).
set -uo pipefail
# ccache makes the paths it knows relative to the checkout; those CMake passes through -Xclang it
# does not see, so they are made relative here (to the folder the compiler runs in).
if [ -n "${CCACHE_BASEDIR:-}" ]; then
  args=()
  for a in "$@"; do
    case "$a" in
      "${CCACHE_BASEDIR%/}"/*) args+=("$(realpath -m --relative-to=. "$a")") ;;
      *) args+=("$a") ;;
    esac
  done
  set -- "${args[@]}"
fi
out=""
dep=""
prev=""
for a in "$@"; do
  case "$prev" in
    -o) out="$a" ;;
    -MF) dep="$a" ;;
  esac
  prev="$a"
done
case "$out" in
  *.pch) ;;
  *) exec ccache "$@" ;;
esac
rm -f "$out.sum"
"$@" || exit $?
if [ -n "${CCACHE_BASEDIR:-}" ] && [ -f "$dep" ]; then
  base="${CCACHE_BASEDIR%/}/"
  {
    printf '%s\n' "$*" | sed "s|$base||g"
    "$1" --version
    sed -e 's/^[^:]*: //' -e 's/\\$//' "$dep" | tr ' ' '\n' | grep -v '^$' | sort -u \
      | xargs -d '\n' sha256sum | sed "s|$base||g"
  } | sha256sum > "$out.sum.part" && mv "$out.sum.part" "$out.sum"
fi
# Without the checksum ccache hashes the header itself: slower to hit, never wrong.
exit 0
