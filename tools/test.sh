#!/usr/bin/env bash
# Builds and runs every test; with --sanitize, under AddressSanitizer and UndefinedBehaviorSanitizer.
# On a terminal the progress is one line; in a log only failures, skips and the summary are kept.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh test
preset=default
# The browser tests play the browser build, which the sanitizers do not see: run once.
skip=()
if [ "${1:-}" = "--sanitize" ]; then preset=sanitize; skip=(-LE web); fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
status=0
if [ -t 1 ]; then
  ctest --preset "$preset" "${skip[@]}" || status=$?
else
  # Without a terminal --progress prints every test's start and result; keep the rest.
  set +e
  ctest --preset "$preset" "${skip[@]}" |
    grep --line-buffered -v -E '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$'
  status=${PIPESTATUS[0]}
  set -e
fi

# CTest names a skipped test without its reason: each says why in its own output.
tmp=Testing/Temporary
build=build/$preset
if [ -s "$build/$tmp/LastTestsDisabled.log" ]; then
  echo "Why they did not run:"
  awk -F: 'FNR == NR { sub(/^[0-9]+:/, ""); want[$0] = 1; next }
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); reason = ""; out = 0; next }
    /^Output:$/ { out = 1; getline; next }
    /^<end of output>$/ {
      if (name in want) print "  " name ": " (reason != "" ? reason : "its output gives no reason")
      out = 0; name = ""; next
    }
    out && /^SKIPPED: / { r = $0; sub(/^SKIPPED: /, "", r); reason = reason (reason != "" ? "; " : "") r }
    out && /: Skipped$/ { gt = 1; next }
    out && gt && /^\[  SKIPPED \]/ { gt = 0; next }
    out && gt && NF { reason = reason (reason != "" ? "; " : "") $0 }' \
    "$build/$tmp/LastTestsDisabled.log" "$build/$tmp/LastTest.log"
fi
exit "$status"
