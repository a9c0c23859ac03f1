#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (FUZZ_SECONDS, default 20) on a copy of its seed corpus. A crash fails the run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVALIN_FUZZ_BUILD_DIR:-$here/build-fuzz}
seconds=${FUZZ_SECONDS:-20}
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$here" -B "$build" -G Ninja "${launcher[@]}" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVALIN_BUILD_TESTS=OFF -DKORVALIN_BUILD_FUZZ=ON >/dev/null
mapfile -t targets < <(cmake --build "$build" --target help | sed -n 's/^\([a-z_]*_fuzz\):.*/\1/p')
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: keine Fuzz-Ziele"
  exit 0
fi
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in "${targets[@]}"; do
  name=${t#kv_xbase_}; name=${name%_fuzz}
  corpus="$work/$name"
  mkdir -p "$corpus"
  seeds=$(find "$here/platform" -type d -path "*/fuzz/${name}_corpus" | head -n 1)
  [ -n "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  dict=()
  dictfile=$(find "$here/platform" -path "*/fuzz/${name}.dict" | head -n 1)
  [ -n "$dictfile" ] && dict=(-dict="$dictfile")
  echo "fuzz: $t für ${seconds}s"
  (cd "$work" && "$build/bin/$t" "${dict[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 \
     -print_final_stats=0 "$corpus" 2>"$work/$t.log") || { tail -n 60 "$work/$t.log"; echo "fuzz: $t fehlgeschlagen"; exit 1; }
  grep -E '^#[0-9]+.*DONE' "$work/$t.log" | tail -n 1 || true
done
