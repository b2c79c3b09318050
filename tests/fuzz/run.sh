#!/usr/bin/env bash
# Builds the fuzz target with clang and runs it for a bounded time; prints
# one line with the result, and the sanitizer's report when it found one.
#
#   tests/fuzz/run.sh [SECONDS] [CORPUS_FOLDER]
#
# Starts from the seed corpus in tests/fuzz/corpus (copied into
# CORPUS_FOLDER, default a fresh temporary folder, where new inputs are
# kept). A crash or sanitizer report stops the run with a non-zero status
# and leaves the input as crash-* in the current folder: add it to
# tests/fuzz/corpus as a regression case once it is fixed.
set -uo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
corpus=${2:-$(mktemp -d)}
build=build-fuzz
log=$(mktemp)
trap 'rm -f "$log"' EXIT

if ! { CC=clang CXX=clang++ cmake -S . -B "$build" -DQORVALEN_FUZZ=ON -DQORVALEN_TESTS=OFF \
         -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build "$build" -j; } >"$log" 2>&1; then
  cat "$log"
  echo "fuzz: the build failed"
  exit 1
fi
mkdir -p "$corpus"
cp -n tests/fuzz/corpus/* "$corpus"/
# The tool's own console output goes to /dev/null; sanitizer reports stay.
"$build/tests/fuzz/qorvalen_fuzz" -max_total_time="$seconds" -close_fd_mask=1 -print_final_stats=1 \
  "$corpus" >"$log" 2>&1
status=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
if [ "$status" -eq 0 ]; then
  echo "fuzz: ${runs:-?} runs in $seconds s, no failure"
else
  grep -E '^(==[0-9]+==|SUMMARY|.*runtime error|.*Test unit written)' "$log"
  echo "fuzz: failed after ${runs:-?} runs (status $status)"
fi
exit "$status"
