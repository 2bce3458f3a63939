#!/usr/bin/env bash
# Installs the Debian 12 packages a task needs, when any is missing.
#   tools/setup-debian.sh play   build and play the game
#   tools/setup-debian.sh test   ...and build and run the tests
#   tools/setup-debian.sh ci     ...and fuzz and memory-check (clang, valgrind)
set -euo pipefail
packages=(cmake g++ make pkg-config libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libcairo2-dev libmp3lame-dev libpixman-1-dev
  fonts-quicksand fonts-comfortaa xdg-utils xvfb xauth)
case "${1:-test}" in
  play) ;;
  test) packages+=(libgtest-dev libgmock-dev libbenchmark-dev chromium poppler-utils desktop-file-utils appstream python3) ;;
  ci) packages+=(libgtest-dev libgmock-dev libbenchmark-dev chromium poppler-utils desktop-file-utils appstream python3 clang-14
                 libclang-rt-14-dev valgrind dpkg-dev file lintian) ;;
  *) echo "usage: $0 [play|test|ci]" >&2; exit 2 ;;
esac
# The report's axe test needs npm; a Node.js of another source may bring its own.
if [ "${1:-test}" != play ] && ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
# The report's accessibility test runs axe-core, which Debian does not package: the version the
# lockfile pins, from the npm registry, into a cache outside the checkout (never at build time).
if [ "${1:-test}" != play ]; then
  lock="$(cd "$(dirname "$0")/.." && pwd)/tests/report/axe"
  cache="${XDG_CACHE_HOME:-$HOME/.cache}/zorbel-axe"
  if ! command -v npm >/dev/null 2>&1; then
    echo "npm is not installed: the report's axe test will be skipped" >&2
  elif ! cmp -s "$lock/package-lock.json" "$cache/package-lock.json" || [ ! -f "$cache/node_modules/axe-core/axe.min.js" ]; then
    echo "Installing axe-core (npm, as $lock/package-lock.json pins it) into $cache"
    mkdir -p "$cache"
    cp "$lock/package.json" "$lock/package-lock.json" "$cache/"
    npm ci --prefix "$cache" --ignore-scripts --no-audit --no-fund --loglevel=error ||
      echo "axe-core could not be installed: the report's axe test will be skipped" >&2
  fi
fi
