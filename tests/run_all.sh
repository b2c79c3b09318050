#!/usr/bin/env bash
# Builds and runs every test: the suite in a normal build, in one with
# AddressSanitizer and UndefinedBehaviorSanitizer and in one with
# ThreadSanitizer, then a bounded fuzz run (QORVALEN_FUZZ_SECONDS, default
# 60; needs clang). Shows a build's output only when it warns or fails and
# the suite's only for failures, and ends with "tests: N passed, M failed"
# over the three builds and the fuzz run's line.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
passed=0
failed=0
broken=0

# suite NAME BUILD_FOLDER CMAKE_OPTION...: builds the tool and its tests and
# runs them, adding to the counts.
suite() {
  local name=$1 folder=$2
  shift 2
  if ! cmake -S . -B "$folder" "$@" >"$logs/$name.build" 2>&1 ||
     ! cmake --build "$folder" -j "$jobs" >>"$logs/$name.build" 2>&1; then
    cat "$logs/$name.build"
    echo "$name build: failed"
    broken=1
    return
  fi
  if grep -q 'warning:' "$logs/$name.build"; then
    grep -B2 -A6 'warning:' "$logs/$name.build"
    echo "$name build: warnings"
    broken=1
  fi
  ctest --test-dir "$folder" -j "$jobs" --output-on-failure >"$logs/$name.test" 2>&1
  local summary
  summary=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$logs/$name.test")
  if [ -z "$summary" ]; then
    cat "$logs/$name.test"
    echo "$name suite: no result"
    broken=1
    return
  fi
  local failures total
  failures=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$summary")
  [ "$failures" -eq 0 ] || cat "$logs/$name.test"
  passed=$((passed + total - failures))
  failed=$((failed + failures))
}

suite normal build -DQORVALEN_TESTS=ON
suite sanitize build-sanitize -DQORVALEN_TESTS=ON -DQORVALEN_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
suite thread-sanitize build-tsan -DQORVALEN_TESTS=ON -DQORVALEN_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "tests: $passed passed, $failed failed"

tests/fuzz/run.sh "${QORVALEN_FUZZ_SECONDS:-60}" || broken=1
[ "$failed" -eq 0 ] && [ "$broken" -eq 0 ]
