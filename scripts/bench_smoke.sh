#!/usr/bin/env bash
# Runs every benchmark program of the build once at a small size, as CI does: a run fails on
# a crash, on a case that reports an error (a count that does not match what it made, a call
# that failed: bench/checked_run.h) and on xbase_bench's own checks of rows found. It times
# nothing; the figures it prints mean nothing at these sizes.
#
#   scripts/bench_smoke.sh          the benchmarks of $KORVALIN_BUILD_DIR (default build)
#
# Each program runs on a session bus of its own, on the offscreen platform, in an empty
# directory of its own that also holds its temporary files, registry and configuration; a program missing from the build fails the run, so that a benchmark
# that stops building is seen.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${KORVALIN_BUILD_DIR:-$here/build}")
bin=$build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Google Benchmark runs a case until it has taken this long; one short round is enough here.
brief=--benchmark_min_time=0.01
declare -A args=(
  [xbase_bench]="--rows=2000 --seeks=2000 --shared_seeks=1000 --commit_ops=100"
  [com_roundtrip_bench]="$brief"
  [kvfs_lookup_bench]="$brief"
  [catalogue_window_bench]="$brief"
  [balance_window_bench]="--objects=300 $brief"
  [tb_export_bench]="--entities=200"
)
failed=0
for program in xbase_bench com_roundtrip_bench kvfs_lookup_bench catalogue_window_bench balance_window_bench \
               tb_export_bench; do
  if [ ! -x "$bin/$program" ]; then
    echo "bench: $program fehlt in $bin"
    failed=1
    continue
  fi
  mkdir -p "$work/$program/registry" "$work/$program/config"
  start=$SECONDS
  read -r -a options <<<"${args[$program]}"
  (cd "$work/$program" &&
    timeout --kill-after=30 300 dbus-run-session -- env QT_QPA_PLATFORM=offscreen TMPDIR="$work/$program" \
      KORVALIN_REGISTRY_DIR="$work/$program/registry" XDG_CONFIG_HOME="$work/$program/config" \
      "$bin/$program" "${options[@]}" >"$work/$program.log" 2>&1 </dev/null)
  rc=$?
  if [ "$rc" -ne 0 ]; then
    tail -n 40 "$work/$program.log"
    echo "bench: $program fehlgeschlagen (Exit-Code $rc nach $((SECONDS - start)) s)"
    failed=1
  else
    echo "bench: $program in Ordnung ($((SECONDS - start)) s)"
  fi
done
exit "$failed"
