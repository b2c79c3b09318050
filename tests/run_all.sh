#!/usr/bin/env bash
# Builds and runs every test: the suite in a normal build, in one with
# AddressSanitizer and UndefinedBehaviorSanitizer and in one with
# ThreadSanitizer; then the Windows program, cross-built with MinGW-w64: its
# unit tests and every test that starts the tool, under Wine; then a bounded
# fuzz run (QORVALEN_FUZZ_SECONDS, default 60; needs clang). Shows a build's
# output only when it warns or fails and the suite's only for failures, and
# ends with "tests: N passed, M failed, K skipped" over them all and the fuzz
# run's line.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
passed=0
failed=0
skipped=0
broken=0

# build NAME BUILD_FOLDER CMAKE_OPTION...: configures and builds, showing the
# output when it fails or warns. Returns non-zero when it failed.
build() {
  local name=$1 folder=$2
  shift 2
  if ! cmake -S . -B "$folder" "$@" >"$logs/$name.build" 2>&1 ||
     ! cmake --build "$folder" -j "$jobs" >>"$logs/$name.build" 2>&1; then
    cat "$logs/$name.build"
    echo "$name build: failed"
    broken=1
    return 1
  fi
  if grep -q 'warning:' "$logs/$name.build"; then
    grep -B2 -A6 'warning:' "$logs/$name.build"
    echo "$name build: warnings"
    broken=1
  fi
}

# run_tests NAME CTEST_OPTION...: runs tests with ctest, adding to the counts.
run_tests() {
  local name=$1
  shift
  ctest -j "$jobs" --output-on-failure "$@" >"$logs/$name.test" 2>&1
  local summary
  summary=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$logs/$name.test")
  if [ -z "$summary" ]; then
    cat "$logs/$name.test"
    echo "$name suite: no result"
    broken=1
    return
  fi
  local failures total skips
  failures=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$summary")
  skips=$(grep -c '(Skipped)$' "$logs/$name.test" || true)
  [ "$failures" -eq 0 ] || cat "$logs/$name.test"
  passed=$((passed + total - failures - skips))
  failed=$((failed + failures))
  skipped=$((skipped + skips))
}

# suite NAME BUILD_FOLDER CMAKE_OPTION...: builds the tool and its tests and
# runs them.
suite() {
  local name=$1 folder=$2
  shift 2
  build "$name" "$folder" "$@" && run_tests "$name" --test-dir "$folder"
}

# windows: cross-builds the Windows program and its unit tests, and runs
# them and the normal build's tests that start the tool, under Wine, in a
# prefix of its own made once in the build folder.
windows() {
  for tool in x86_64-w64-mingw32-g++-posix wine; do
    command -v "$tool" >/dev/null || { echo "windows: $tool is missing (.ci/run installs it)"; broken=1; return; }
  done
  # Without its preloader, Wine now and then fails to start a program at all
  # (status 1, nothing printed; "failed to map the shared user data" when its
  # messages are on), which would fail a test at random.
  if command -v dpkg >/dev/null && ! dpkg -s wine64-preloader >/dev/null 2>&1; then
    echo "windows: wine64-preloader is missing (.ci/run installs it)"
    broken=1
    return
  fi
  build windows build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DQORVALEN_TESTS=ON || return
  export WINEPREFIX=$PWD/build-windows/wineprefix WINEDEBUG=-all
  unset DISPLAY WAYLAND_DISPLAY
  # The prefix's first start prints its own noise: kept out of the results.
  [ -d "$WINEPREFIX" ] || wine cmd /c exit >"$logs/wineprefix" 2>&1 || true
  run_tests windows-unit --test-dir build-windows
  export QORVALEN_TEST_PROGRAM="wine $PWD/build-windows/qorvalen.exe"
  run_tests windows-program --test-dir build -L program
  unset QORVALEN_TEST_PROGRAM
  wineserver -k >/dev/null 2>&1 || true
}

suite normal build -DQORVALEN_TESTS=ON
suite sanitize build-sanitize -DQORVALEN_TESTS=ON -DQORVALEN_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
suite thread-sanitize build-tsan -DQORVALEN_TESTS=ON -DQORVALEN_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo
windows
echo "tests: $passed passed, $failed failed, $skipped skipped"

tests/fuzz/run.sh "${QORVALEN_FUZZ_SECONDS:-60}" || broken=1
[ "$failed" -eq 0 ] && [ "$broken" -eq 0 ]
