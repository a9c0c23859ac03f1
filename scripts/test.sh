#!/usr/bin/env bash
# Installs what is missing, builds, runs every test program whole (all its cases in one
# process, about forty seconds), then every test headless on a private session bus through
# CTest, whose summary closes the output.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVALIN_BUILD_DIR:-$here/build}
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
whole=0
KORVALIN_BUILD_DIR="$build" "$here/scripts/run_test_programs_whole.sh" --parallel "$(nproc)" || whole=$?
dbus-run-session -- env QT_QPA_PLATFORM=offscreen \
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
exit "$whole"
