#!/usr/bin/env bash
# Configures (Ninja, clang and ccache when present) and builds the tree into build/ (or $KORVALIN_BUILD_DIR).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVALIN_BUILD_DIR:-$here/build}
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# clang where it is installed (setup.sh installs it): it compiles this tree in about two thirds
# of GCC's time, and the fuzz targets, which need it, can then share the build (scripts/fuzz.sh).
# A build directory keeps the compiler it was made with.
compiler=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v clang++ >/dev/null 2>&1; then
  compiler=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi
cmake -S "$here" -B "$build" -G Ninja "${launcher[@]}" "${compiler[@]}" "$@"
cmake --build "$build" --parallel "$(nproc)"
