#!/usr/bin/env bash
# Serves the browser build on http://127.0.0.1:8765/ for trying it (Ctrl-C ends it).
#   tools/serve-web.sh [DIR] [PORT]    DIR: build/web (default) or a folder cmake --install made
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=${1:-$here/../build/web}
exec python3 "$here/web/serve.py" --root "$root" --port "${2:-8765}"
