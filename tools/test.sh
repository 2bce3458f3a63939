#!/usr/bin/env bash
# Builds and runs every test; with --sanitize, under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh test
preset=default
# The browser tests play the browser build, which the sanitizers do not see: run once.
skip=()
if [ "${1:-}" = "--sanitize" ]; then preset=sanitize; skip=(-LE web); fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" "${skip[@]}"
