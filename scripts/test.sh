#!/usr/bin/env bash
# Installs what is missing, builds, runs every test program whole (all its cases in one
# process), then through CTest, each in a process of its own, the cases that need one (label
# "own_process", see kv_add_test in cmake/Korvalin.cmake), headless on a private session bus;
# CTest's summary closes the output.
#
# KORVALIN_SHUFFLE_SEED=N  runs every program whole once more, its cases shuffled with seed N
#                          (scripts/run_test_programs_whole.sh --shuffle): a case that passes
#                          only after another one has run shows there
# KORVALIN_CTEST_ALL=1     CTest runs every case in a process of its own, as CI did before
#                          (about eight minutes more on two cores)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVALIN_BUILD_DIR:-$here/build}
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
whole=0
KORVALIN_BUILD_DIR="$build" "$here/scripts/run_test_programs_whole.sh" --parallel "$(nproc)" || whole=$?
if [ -n "${KORVALIN_SHUFFLE_SEED:-}" ]; then
  KORVALIN_BUILD_DIR="$build" "$here/scripts/run_test_programs_whole.sh" --parallel "$(nproc)" \
    --shuffle "$KORVALIN_SHUFFLE_SEED" || whole=$?
fi
select=(-L own_process)
[ "${KORVALIN_CTEST_ALL:-0}" = 1 ] && select=()
dbus-run-session -- env QT_QPA_PLATFORM=offscreen \
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300 "${select[@]}"
exit "$whole"
