#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless on a private session bus.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVALIN_BUILD_DIR:-$here/build}
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
exec dbus-run-session -- env QT_QPA_PLATFORM=offscreen \
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
