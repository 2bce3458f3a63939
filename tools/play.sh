#!/usr/bin/env bash
# Builds the game and plays it in a window (under Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh play
cmake --preset play >/dev/null
cmake --build --preset play --target zorbel
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running under xvfb-run (nothing will be seen; use --headless for automation)."
  exec xvfb-run -a -s '-screen 0 1280x1024x24' ./build/play/zorbel "$@"
fi
exec ./build/play/zorbel "$@"
