#!/usr/bin/env bash
# Installs what is missing, builds, lays out a demo installation and starts Marovelion on it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVALIN_BUILD_DIR:-$here/build}
demo=${KORVALIN_DEMO_DIR:-$here/demo}
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
cmake --install "$build" --prefix "$demo"
echo "demo: Installation unter $demo"
exec "$demo/DBK/Marovelion"
