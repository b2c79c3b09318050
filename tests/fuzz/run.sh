#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs them for a bounded time, the
# whole run two thirds of it and the input layer's reads one third; prints
# one line with the result, and the sanitizer's report when one found one.
#
#   tests/fuzz/run.sh [SECONDS] [CORPUS_FOLDER]
#
# Starts from the seed corpus in tests/fuzz/corpus (copied into
# CORPUS_FOLDER, default a fresh temporary folder, where new inputs are
# kept). A crash or sanitizer report stops the run with a non-zero status
# and leaves the input as crash-* in fuzz-findings/, which git ignores: add
# it to tests/fuzz/corpus as a regression case once it is fixed.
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
findings=fuzz-findings
mkdir -p "$corpus" "$findings"
cp -n tests/fuzz/corpus/* "$corpus"/
reads_corpus=$(mktemp -d)
trap 'rm -f "$log"; rm -rf "$reads_corpus"' EXIT

# fuzz TARGET SECONDS CORPUS: runs one target; prints its runs, or its
# report and returns non-zero. The tool's own console output goes to
# /dev/null; sanitizer reports stay.
fuzz() {
  "$build/tests/fuzz/$1" -max_total_time="$2" -close_fd_mask=1 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$3" >"$log" 2>&1
  local status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  if [ "$status" -ne 0 ]; then
    grep -E '^(==[0-9]+==|SUMMARY|.*runtime error|.*Test unit written)' "$log"
    echo "fuzz: $1 failed after ${runs:-?} runs (status $status)"
  fi
  return "$status"
}

reads_seconds=$(( seconds / 3 > 0 ? seconds / 3 : 1 ))
fuzz qorvalen_fuzz "$(( seconds - reads_seconds > 0 ? seconds - reads_seconds : 1 ))" "$corpus" || exit 1
whole_runs=$runs
fuzz qorvalen_fuzz_reads "$reads_seconds" "$reads_corpus" || exit 1
echo "fuzz: ${whole_runs:-?} whole runs and ${runs:-?} runs of the reads in $seconds s, no failure"
