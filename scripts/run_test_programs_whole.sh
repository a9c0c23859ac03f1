#!/usr/bin/env bash
# Runs every built test program (build/bin/*_test) whole, all its cases in one process, as a
# developer runs one by hand; CTest runs each case in a process of its own, which hides a case
# that depends on what another one left behind. Each program gets a private session bus, the
# offscreen platform and an empty working directory. Prints the programs that fail with their
# failed cases (and those that left files in their working directory), and ends with 1 when
# any failed.
#
#   scripts/run_test_programs_whole.sh [--parallel N] [--timeout SECONDS] [--shuffle SEED] [REGEX]
#
# REGEX picks programs by name. --shuffle runs the cases of each program in the order GoogleTest
# shuffles them to with SEED (the same seed, the same order), so that a case that passes only
# after another one has run shows; the failures name the seed. Logs stay in
# $KORVALIN_BUILD_DIR/whole-runs (build/whole-runs; shuffled: whole-runs-shuffled).
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${KORVALIN_BUILD_DIR:-$here/build}")
parallel=4
limit=900
pattern=.
seed=
while [ $# -gt 0 ]; do
  case $1 in
    --parallel) parallel=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    --shuffle) seed=$2; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) pattern=$1; shift ;;
  esac
done
logs=$build/whole-runs
order=()
if [ -n "$seed" ]; then
  logs=$build/whole-runs-shuffled
  order=(--gtest_shuffle "--gtest_random_seed=$seed")
fi
rm -rf "$logs"
mkdir -p "$logs"

mapfile -t programs < <(find "$build/bin" -maxdepth 1 -type f -name '*_test' -perm -u+x | sort | grep -E -- "$pattern")
if [ ${#programs[@]} -eq 0 ]; then
  echo "no test programs under $build/bin match '$pattern'" >&2
  exit 1
fi

run_one() {
  local program=$1 logs=$2 limit=$3
  shift 3
  local name
  name=$(basename "$program")
  local start=$SECONDS
  # An empty working directory of its own: what a test leaves there is shown. The program's
  # registry variables of the caller's shell (a demo run sets them) are not passed on: the test
  # main makes every case a registry of its own, and the runner's own directories go under
  # names of the runner's (KORVALIN_BUILD_DIR, the arguments here).
  mkdir -p "$logs/$name.cwd"
  (cd "$logs/$name.cwd" &&
    timeout --kill-after=30 "$limit" dbus-run-session -- env -u KORVALIN_REGISTRY_DIR \
      -u KORVALIN_MACHINE_REGISTRY_DIR -u KORVALIN_TEST_REGISTRY_DIR QT_QPA_PLATFORM=offscreen "$program" "$@" \
      > "$logs/$name.log" 2>&1 < /dev/null)
  local rc=$?
  echo "$rc $((SECONDS - start))" > "$logs/$name.rc"
}
export -f run_one

printf '%s\n' "${programs[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {} "$logs" "$limit" "${order[@]}"

failed=0
for program in "${programs[@]}"; do
  name=$(basename "$program")
  read -r rc seconds < "$logs/$name.rc"
  if [ "$rc" -ne 0 ]; then
    failed=$((failed + 1))
    if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
      echo "FAILED $name: no end within $limit s (log: $logs/$name.log)"
    else
      echo "FAILED $name: exit code $rc after $seconds s (log: $logs/$name.log)"
    fi
    grep -E '^\[  FAILED  \] .* \([0-9]+ ms\)$' "$logs/$name.log" | sed -E 's/^\[  FAILED  \] /    /; s/ \([0-9]+ ms\)$//'
    # What the failed expectations said, for a run whose logs stay on a machine no one reaches
    # (CI): each failure with the lines that follow it, at most the first 60 lines.
    grep -E -A6 ': Failure$' "$logs/$name.log" | head -n 60 | sed 's/^/      | /'
    [ -n "$seed" ] && echo "    the same order again: $program ${order[*]}"
  fi
  if [ -n "$(ls -A "$logs/$name.cwd")" ]; then
    echo "NOTE $name left files in its working directory: $(ls -A "$logs/$name.cwd" | tr '\n' ' ')"
  fi
done
how="run whole"
[ -n "$seed" ] && how="run whole, shuffled with --gtest_random_seed=$seed"
echo "${#programs[@]} test programs $how, $failed failed"
[ "$failed" -eq 0 ]
