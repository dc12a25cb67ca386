#!/usr/bin/env bash
# Hardening: the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# then a short run of every fuzz target from its seed corpus. Any report fails.
# VORN_FUZZ_SECONDS sets each target's run (default 40).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"
fuzz_seconds="${VORN_FUZZ_SECONDS:-40}"

# clang's UndefinedBehaviorSanitizer also checks references to unaligned members.
export CC=clang CXX=clang++

echo "== sanitizer build and test suite"
cmake -S . -B out/sanitize -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DVORN_BENCH=OFF
cmake --build out/sanitize -j "$jobs"
ctest --test-dir out/sanitize --output-on-failure --timeout 600 -j "$jobs"

echo "== fuzz targets"
cmake -S . -B out/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=ON -DVORN_FUZZ=ON \
  -DBUILD_TESTING=OFF -DVORN_BENCH=OFF
cmake --build out/fuzz -j "$jobs" --target vorn_fuzz
# Each run starts from the committed seeds in a scratch copy and works in its own
# directory, so the tree stays as it is. The targets that read source text get the
# dictionary of the languages' spellings, made from the compiler's symbol table
# (the test suite above checks that it is up to date).
dictionary="$PWD/fuzz/lumo.dict"
run_dir="$PWD/out/fuzz-run"
rm -rf "$run_dir"
for target in "$PWD"/out/fuzz/bin/*_fuzz; do
  name="$(basename "$target" _fuzz)"
  work="$run_dir/$name"
  mkdir -p "$work/corpus" "$work/tmp"
  cp fuzz/corpus/"$name"/* "$work/corpus/"
  options=()
  case "$name" in compile | orchestration) options=(-dict="$dictionary") ;; esac
  echo "-- $name: ${fuzz_seconds}s"
  if ! (cd "$work" && TMPDIR="$work/tmp" "$target" "${options[@]}" -max_total_time="$fuzz_seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 corpus >log 2>&1); then
    tail -n 60 "$work/log"
    echo "fuzz target $name failed; its input is in $work/" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "$work/log" || true
done
echo "== hardening passed"
