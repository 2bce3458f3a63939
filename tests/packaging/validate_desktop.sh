#!/usr/bin/env bash
# validate_desktop.sh DIST_DIR: the desktop entry and the AppStream metainfo pass their validators.
set -euo pipefail
for tool in desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is missing (tools/setup-debian.sh test installs it)"
    exit 77
  fi
done
desktop-file-validate --no-hints "$1/com.tarnwick.Zorbel.desktop"
grep -qx 'Categories=Education;Math;Game;KidsGame;' "$1/com.tarnwick.Zorbel.desktop"
grep -q '^StartupWMClass=zorbel$' "$1/com.tarnwick.Zorbel.desktop"
appstreamcli validate --no-net --no-color "$1/com.tarnwick.Zorbel.metainfo.xml"
