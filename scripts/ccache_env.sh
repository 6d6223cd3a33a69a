# Sourced by the build scripts with $root set: a fresh clone of the same sources hits the compiler
# cache, since paths below the checkout are hashed relative to it and the build folder is not hashed.
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$root"
  export CCACHE_NOHASHDIR=1
  # Precompiled headers and __DATE__-free sources need these to be cacheable.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
  # A precompiled header is hashed by the checksum scripts/ccache_launcher.sh writes next to it.
  export CCACHE_PCH_EXTSUM=1
fi
