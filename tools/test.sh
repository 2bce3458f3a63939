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
# Each test's result and output, to say below why any test was skipped.
results=$(mktemp "${TMPDIR:-/tmp}/zorbel-tests-XXXXXX.xml")
trap 'rm -f "$results"' EXIT
if [ -t 1 ]; then
  ctest --preset "$preset" "${skip[@]}" --output-junit "$results" || status=$?
else
  # Without a terminal --progress prints every test's start and result; keep the rest.
  set +e
  ctest --preset "$preset" "${skip[@]}" --output-junit "$results" |
    grep --line-buffered -v -E '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$'
  status=${PIPESTATUS[0]}
  set -e
fi

# CTest names a skipped test without its reason: each says why in its own output.
if [ -s "$results" ]; then
  python3 - "$results" <<'PY'
import sys
import xml.etree.ElementTree as ET

skipped = [t for t in ET.parse(sys.argv[1]).getroot().iter("testcase") if t.find("skipped") is not None]
if skipped:
    print("Why they did not run:")
for t in skipped:
    lines = (t.findtext("system-out") or "").splitlines()
    reasons = [l.split(": ", 1)[1] for l in lines if l.startswith(("SKIPPED: ", "SKIP: "))]
    # GoogleTest writes "FILE:LINE: Skipped" and the message on the lines after it.
    for i, l in enumerate(lines):
        if l.endswith(": Skipped"):
            for m in lines[i + 1:]:
                if not m.strip() or m.startswith("[  SKIPPED ]"):
                    break
                reasons.append(m.strip())
    print(f"  {t.get('name')}: {'; '.join(reasons) or 'its output gives no reason'}")
PY
fi
exit "$status"
