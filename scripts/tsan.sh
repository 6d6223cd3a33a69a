#!/usr/bin/env bash
# Builds the embedded store's, the store thread's and the budget's tests, and the tests of the HTTP
# road (the network thread, its callers and the proxy lookup, the clients that call through them),
# with ThreadSanitizer in build-tsan/ and runs them. Fails when a test fails, when ThreadSanitizer
# itself gives up, or when it reports a race whose racing stacks reach our code (a frame in src/ or
# tests/). Extra arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
source "$root/scripts/ccache_env.sh"

build="$root/build-tsan"
# The reports Qt's and GLib's own locking causes (see the file); /dev/null shows them all.
suppressions="${FOLVARIN_TSAN_SUPPRESSIONS:-$root/scripts/tsan.supp}"

tests=()
for f in "$root"/tests/platform/tst_embedded_store*.cpp "$root"/tests/planning/tst_pressupostos_*.cpp; do
  tests+=("$(basename "$f" .cpp)")
done
# The HTTP road: BoundedReply and its network thread (plain, TLS and HTTP/2 peers, floods), the
# hosted backend's REST client, the quotes, the release feed, the proxies, a start against a flood,
# and the largest answer the suite reads. Other tests that reach a fake server through the REST
# client (pages, backups, the budget's summaries) add no road of their own.
tests+=(tst_bounded_reply tst_https_road tst_flooded_answers tst_fake_http_server tst_http_quote_service
  tst_rest_backend_protocol tst_backend_behaviour tst_largest_year_answer tst_release_feed tst_proxy_roads
  tst_flooded_start_up)
# The hand-off that carries background work and its result between a pool and the window's thread.
tests+=(tst_background_work)

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DFOLVARIN_TSAN=ON \
  -DFOLVARIN_TESTS=ON >/dev/null
bash "$root/scripts/pch_guard.sh" "$build"
cmake --build "$build" -j 4 --target folvarin_platform_tests folvarin_planning_tests folvarin_app_tests folvarin

reports="$build/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
# Each test process writes its reports to reports/report.<pid>; the verdict is taken from them below.
export TSAN_OPTIONS="suppressions=$suppressions halt_on_error=0 exitcode=0 history_size=4 second_deadlock_stack=1 log_path=$reports/report"
export QT_QPA_PLATFORM=offscreen

pattern="^($(IFS='|'; echo "${tests[*]}"))\$"
run=(ctest -R "$pattern" -j 4 --no-tests=error --output-on-failure "$@")
# ThreadSanitizer wants its fixed memory layout; some kernels randomise mappings into it.
if command -v setarch >/dev/null; then
  run=(setarch "$(uname -m)" -R "${run[@]}")
fi
cd "$build"
status=0
"${run[@]}" || status=$?

# One line per report: "ours" when a stack of the racing accesses (not a thread's creation, not the
# memory block's allocation) has a frame in src/ or tests/; then where the report is, the first
# racing access's own frame (an interceptor's caller: ours, or a library's) and the first frame of ours.
verdicts="$reports/verdicts.txt"
: >"$verdicts"
for f in "$reports"/report.*; do
  [ -e "$f" ] || continue
  awk -v file="$(basename "$f")" '
    # A frame: "#N function file:line:col (module+0xoffset) (BuildId: ...)"; the file is <null>
    # where there is no line table (the libraries, and the interceptors linked into our programs).
    function frame(line,   rest) {
      sub(/ \(BuildId: [0-9a-f]+\)$/, "", line)
      module = line
      sub(/.*\(/, "", module)
      sub(/\+0x[0-9a-f]+\)$/, "", module)
      rest = line
      sub(/ \([^()]*\)$/, "", rest)
      where = rest
      sub(/.* /, "", where)
      fn = rest
      sub(/^ *#[0-9]+ /, "", fn)
      sub(/ [^ ]*$/, "", fn)
    }
    function flush() {
      if (open)
        print (ours ? "ours" : "libraries"), file ":" start, "| racing access in " top (ours ? " | our frame: " first : "")
      open = 0
    }
    /^WARNING: ThreadSanitizer:/ { flush(); open = 1; ours = 0; blocks = 0; top = ""; first = ""; start = NR; next }
    /^SUMMARY: ThreadSanitizer/ { flush(); next }
    open && /^  [A-Z]/ {
      access = ($0 !~ /^  (Thread T|Location is)/ && $0 !~ /created at:$/)
      blocks += access
      next
    }
    open && access && /^ +#[0-9]+ / {
      frame($0)
      if (blocks == 1 && top == "" && !(where == "<null>" && module ~ /folvarin/))
        top = (where == "<null>") ? module : where
      if (where ~ /(^|\/)(src|tests)\// && where !~ /^\/usr\//) {
        if (!ours)
          first = where " (" substr(fn, 1, 80) ")"
        ours = 1
      }
    }
    END { flush() }
  ' "$f" >>"$verdicts"
done

ours=$(grep -c '^ours' "$verdicts" || true)
others=$(grep -c '^libraries' "$verdicts" || true)
# A process where ThreadSanitizer gave up (a failed check of its own) ended early, its exit code
# the one given above: its test proves nothing.
broken=$(grep -l -E '^(FATAL: )?ThreadSanitizer: (CHECK failed|.*Dying)' "$reports"/report.* 2>/dev/null || true)
if [ -n "$broken" ]; then
  echo "ThreadSanitizer gave up in:" >&2
  echo "$broken" >&2
  status=1
fi
if [ "$ours" -gt 0 ]; then
  echo "Races that reach our code (full reports in $reports):" >&2
  grep '^ours' "$verdicts" >&2
fi
if [ "$others" -gt 0 ]; then
  echo "Reports inside the libraries only (not ours; see scripts/tsan.supp):"
  grep '^libraries' "$verdicts"
fi
verdict=passed
if [ "$status" -ne 0 ] || [ "$ours" -gt 0 ]; then
  verdict=FAILED
fi
echo "ThreadSanitizer: ${#tests[@]} tests $( [ "$status" -eq 0 ] && echo passed || echo "with failures" ), $ours races in our code, $others reports inside the libraries: $verdict"
[ "$verdict" = passed ]
