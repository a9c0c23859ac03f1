#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on its seed corpus
# (platform/*/fuzz/<name>_corpus, lib/fuzz/<name>_corpus, app/*/fuzz/<name>_corpus,
# server/fuzz/<name>_corpus, topobase/fuzz/<name>_corpus). A crash fails the run; the input
# that caused it is kept under <corpus>/crashes (short run: build-fuzz/crashes) and belongs in
# the seed corpus once fixed.
#
#   scripts/fuzz.sh                         CI: 20 s per target on a throw-away copy of the seeds
#   FUZZ_SECONDS=600 FUZZ_CORPUS_DIR=/path FUZZ_PARALLEL=1 nice scripts/fuzz.sh
#                                           long run: 10 min per target, all targets at once;
#                                           the corpus grows in /path/<name> and is reused next time
#
# FUZZ_SECONDS    seconds per target (default 20)
# FUZZ_CORPUS_DIR keep each target's corpus in this directory (seeds are added to it); default:
#                 a temporary copy of the seeds, removed afterwards
# FUZZ_PARALLEL   1: run the targets at the same time, one process each
# FUZZ_JOBS       run this many targets at a time (default 1; FUZZ_PARALLEL=1: all of them),
#                 so that the time of a run grows by a share of each new target only
# FUZZ_SEED       libFuzzer's seed of the mutations; the short run (no FUZZ_CORPUS_DIR) takes 1, so
#                 that a run that fails can be repeated as it ran, and that a longer run with the same
#                 seed on this machine goes through every input a slower machine's run tries
# FUZZ_TARGETS    only these targets (names as in the seed folders: "expression cdx")
# KORVALIN_FUZZ_BUILD_DIR  build directory (default build-fuzz, fuzz targets only); the main
#                 build directory ($KORVALIN_BUILD_DIR, default build) puts the fuzz targets
#                 beside the tests, so that a run of both (CI) compiles the libraries once
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVALIN_FUZZ_BUILD_DIR:-$here/build-fuzz}
main_build=${KORVALIN_BUILD_DIR:-$here/build}
seconds=${FUZZ_SECONDS:-20}
parallel=${FUZZ_PARALLEL:-0}
jobs=${FUZZ_JOBS:-1}
seed=${FUZZ_SEED:-}
[ -z "$seed" ] && [ -z "${FUZZ_CORPUS_DIR:-}" ] && seed=1
seed_option=()
[ -n "$seed" ] && seed_option=(-seed="$seed")
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ "$(realpath -m "$build")" = "$(realpath -m "$main_build")" ]; then
  options=(-DKORVALIN_BUILD_FUZZ=ON)
else
  options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVALIN_BUILD_TESTS=OFF -DKORVALIN_BUILD_FUZZ=ON)
fi
cmake -S "$here" -B "$build" -G Ninja "${launcher[@]}" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${options[@]}" >/dev/null
# A target's short name: kv_xbase_cdx_fuzz is "cdx", kv_zip_table_archive_fuzz "table_archive".
target_name() { local n=${1#kv_xbase_}; n=${n#kv_zip_}; n=${n#marovelion_}; echo "${n%_fuzz}"; }
mapfile -t targets < <(cmake --build "$build" --target help | sed -n 's/^\([a-z_]*_fuzz\):.*/\1/p')
if [ -n "${FUZZ_TARGETS:-}" ]; then
  wanted=()
  for t in "${targets[@]}"; do
    name=$(target_name "$t")
    [[ " $FUZZ_TARGETS " == *" $name "* ]] && wanted+=("$t")
  done
  targets=("${wanted[@]}")
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: keine Fuzz-Ziele"
  exit 0
fi
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "${FUZZ_CORPUS_DIR:-}" ]; then
  mkdir -p "$FUZZ_CORPUS_DIR"
  store=$(cd "$FUZZ_CORPUS_DIR" && pwd)
  crashes="$store/crashes"
else
  store="$work"
  crashes="$build/crashes"
fi
mkdir -p "$crashes"

# Runs one target; its log goes to $work/<target>.log, its exit status is the fuzzer's.
run_target() {
  local t=$1 name corpus seeds dictfile dict=()
  name=$(target_name "$t")
  corpus="$store/$name"
  mkdir -p "$corpus"
  seeds=$(find "$here/platform" "$here/lib" "$here/app" "$here/server" "$here/topobase" -type d -path "*/fuzz/${name}_corpus" | head -n 1)
  # A kept corpus keeps what it grew; the seeds are added to it, never replace it.
  [ -n "$seeds" ] && cp -rn "$seeds"/. "$corpus"/
  dictfile=$(find "$here/platform" "$here/lib" "$here/app" "$here/server" "$here/topobase" -path "*/fuzz/${name}.dict" | head -n 1)
  [ -n "$dictfile" ] && dict=(-dict="$dictfile")
  (cd "$work" && "$build/bin/$t" "${dict[@]}" "${seed_option[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 \
     -artifact_prefix="$crashes/$name-" -print_final_stats=1 "$corpus" >"$work/$t.log" 2>&1)
}

report() {
  local t=$1 status=$2
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$work/$t.log"
    echo "fuzz: die Eingabe liegt in $crashes"
    echo "fuzz: $t fehlgeschlagen"
    return 1
  fi
  grep -E '^#[0-9]+.*DONE' "$work/$t.log" | tail -n 1 || true
  sed -n 's/^stat::number_of_executed_units: */  Eingaben: /p' "$work/$t.log" | tail -n 1
}

failed=0
[ "$parallel" = 1 ] && jobs=${#targets[@]}
if [ "$jobs" -gt 1 ]; then
  # In groups of $jobs; every report of a group before the next group starts.
  for ((first = 0; first < ${#targets[@]}; first += jobs)); do
    group=("${targets[@]:first:jobs}")
    declare -A pids=()
    for t in "${group[@]}"; do
      echo "fuzz: $t für ${seconds}s"
      run_target "$t" & pids[$t]=$!
    done
    for t in "${group[@]}"; do
      status=0; wait "${pids[$t]}" || status=$?
      echo "fuzz: $t:"
      report "$t" "$status" || failed=1
    done
  done
else
  for t in "${targets[@]}"; do
    echo "fuzz: $t für ${seconds}s"
    status=0; run_target "$t" || status=$?
    report "$t" "$status" || exit 1
  done
fi
exit "$failed"
