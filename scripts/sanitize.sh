#!/usr/bin/env bash
# Builds the tests of the automation servers whose boxes serve other clients from their nested
# loop (the designation server KVFSServ, Marovelion's members that show a box, the project
# window's list pages, the Topobase display-model dialog and the catalogue's pages and commands,
# whose boxes, dialogs and controls' own signals may see their window closed) with
# AddressSanitizer and UndefinedBehaviorSanitizer (-DKORVALIN_SANITIZE=ON) in a build directory of
# their own, only the targets they need, and runs each test program whole on a private session
# bus (scripts/run_test_programs_whole.sh).
# A finding stops the program (freed memory used), so the run fails on it.
#
#   scripts/sanitize.sh                CI: the tests below
#   SANITIZE_TESTS="kvfs_popup_test" scripts/sanitize.sh
#
# KORVALIN_SANITIZE_BUILD_DIR  build directory (default build-sanitize)
# SANITIZE_TESTS               the test programs built and run (default: below)
#
# The build is optimised lightly (-O1) and carries line tables only (-g1): the sanitizers'
# reports name file and line, and the build takes far less time than a RelWithDebInfo one.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVALIN_SANITIZE_BUILD_DIR:-$here/build-sanitize}
default_tests="kvfs_nested_calls_test kvfs_popup_test kvfs_symbol_library_test kvfsserv_test kvfsserv_process_test"
default_tests+=" marovelion_nested_calls_test marovelion_project_nested_calls_test marovelion_balance_nested_calls_test marovelion_list_pages_test kv_tb_export_test marovelion_service_pack_test marovelion_balance_window_test kv_tb_display_model_test"
default_tests+=" kv_gui_test marovelion_catalogue_pages_test marovelion_catalogue_record_commands_test"
read -r -a tests <<<"${SANITIZE_TESTS:-$default_tests}"
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
compiler=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v clang++ >/dev/null 2>&1; then
  compiler=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi
cmake -S "$here" -B "$build" -G Ninja "${launcher[@]}" "${compiler[@]}" \
  -DKORVALIN_SANITIZE=ON -DKORVALIN_BUILD_FUZZ=OFF -DKORVALIN_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" >/dev/null
start=$(date +%s)
cmake --build "$build" --parallel "$(nproc)" --target "${tests[@]}"
echo "sanitize: gebaut in $(( $(date +%s) - start )) s"
# Qt and the other system libraries are not instrumented and keep memory until the end: leaks
# are not what this run looks for.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# As many programs at a time as there are cores: every test process has a session bus of its
# own (platform/testing/private_bus.h), so the server's tests no longer meet on its bus name,
# and the main run of the tests runs these programs beside the others, too.
pattern="/($(IFS='|'; echo "${tests[*]}"))\$"
rc=0
KORVALIN_BUILD_DIR="$build" "$here/scripts/run_test_programs_whole.sh" --parallel "$(nproc)" "$pattern" || rc=$?
echo "sanitize: $(( $(date +%s) - start )) s mit den Tests"
exit "$rc"
