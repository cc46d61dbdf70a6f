#!/usr/bin/env bash
# Builds everything with warnings as errors and runs the whole test suite, then each fuzz target
# for a few seconds under the sanitizers. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
velnari_install_deps

jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -G Ninja -DVELNARI_WERROR=ON -DVELNARI_BENCH=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The fuzz targets, built with clang and libFuzzer, each run briefly from an empty corpus plus
# the seeds kept beside it.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVELNARI_FUZZ=ON -DVELNARI_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j "$jobs"
fuzz_seconds=${VELNARI_FUZZ_SECONDS:-10}
for target in build-fuzz/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$(mktemp -d)
  seeds=tests/fuzz/seeds/${name#fuzz_}
  echo "fuzzing $name for ${fuzz_seconds}s"
  if [ -d "$seeds" ]; then
    "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 "$corpus" "$seeds" 2>&1 | tail -n 3
  else
    "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 "$corpus" 2>&1 | tail -n 3
  fi
  rm -rf "$corpus"
done
echo "all tests passed"
