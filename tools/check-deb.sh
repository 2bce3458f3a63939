#!/usr/bin/env bash
# Builds the Debian package from a configured build folder (default build/default) and runs
# lintian on it: any error or warning fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/default}"
cmake --build "$build" --target zorbel zorbel_assets zorbel_docs >/dev/null
packed=$(cd "$build" && cpack -G DEB 2>&1) || { echo "$packed"; exit 1; }
deb=$(ls "$build"/zorbel_*_*.deb | head -n 1)
echo "lintian $deb"
# Any error or warning fails the check.
status=0
findings=$(lintian --fail-on error,warning "$deb" 2>&1) || status=$?
grep -v "running with root privileges" <<<"$findings" || true
exit "$status"
