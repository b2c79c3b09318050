#!/usr/bin/env bash
# Sets up, builds and runs every test, from a fresh Debian 12 machine on.
# First installs the packages below that are missing, when it may (as root,
# or through sudo without a password); where it may not, it names them and
# the command that installs them, and stops before building. Then runs the
# suite in a normal build, in one with AddressSanitizer and
# UndefinedBehaviorSanitizer and in one with ThreadSanitizer; then the
# Windows program, cross-built with MinGW-w64: its unit tests and every test
# that starts the tool, under Wine; then a bounded fuzz run
# (QORVALEN_FUZZ_SECONDS, default 60). Prints one line per stage with its
# time, a build's output only when it warns or fails and the suite's only for
# failures, and ends with the skips counted by their reason per stage, then
# "tests: N passed, M failed, K skipped" over them all, and the fuzz run's
# line.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
: >"$logs/skips"
passed=0
failed=0
skipped=0
broken=0

# Debian's names for what the builds and the tests need. Wine needs its
# preloader (wine64-preloader): without it, Wine now and then fails to start
# a program at all (status 1, nothing printed), which would fail a test at
# random. googletest holds the sources that the Windows build compiles.
# dpkg-dev (dpkg-shlibdeps) and file find the .deb's dependencies, and
# dpkg-dev (dpkg-source) unpacks the sources of the Windows build's
# compression libraries.
packages=(cmake g++ pkg-config libgtest-dev libtsan2 clang libclang-rt-14-dev groff-base man-db e2fsprogs dpkg-dev file
          zlib1g-dev libbz2-dev liblzma-dev libzstd-dev gzip bzip2 xz-utils zstd
          g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 wine64-preloader googletest)

# set_up: installs the missing packages where it may. Returns non-zero, after
# naming them and the command that installs them, where it may not or the
# installation failed.
set_up() {
  if ! command -v dpkg >/dev/null; then
    echo "set-up: not a Debian system, so the packages are not checked: ${packages[*]}"
    return 0
  fi
  local missing=() package
  for package in "${packages[@]}"; do
    # Installed, not merely known: a removed package keeps its status entry.
    [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" = "install ok installed" ] || missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null || ! sudo -n true 2>/dev/null; then
      local how="sudo apt-get update && sudo apt-get install ${missing[*]}"
      command -v sudo >/dev/null || how="as root: apt-get update && apt-get install ${missing[*]}"
      local count="${#missing[@]} packages are"
      [ ${#missing[@]} -ne 1 ] || count="1 package is"
      echo "set-up: missing packages: ${missing[*]}"
      echo "set-up: install them with: $how"
      echo "tests: not run: $count missing, and installing needs root or sudo without a password"
      return 1
    fi
    as_root=(sudo)
  fi
  local start=$SECONDS
  echo "set-up: installing ${missing[*]}"
  if ! "${as_root[@]}" apt-get update >"$logs/set-up" 2>&1 ||
     ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" >>"$logs/set-up" 2>&1; then
    cat "$logs/set-up"
    echo "tests: not run: installing ${missing[*]} failed"
    return 1
  fi
  echo "set-up: $((SECONDS - start)) s"
}

# build NAME BUILD_FOLDER CMAKE_OPTION...: configures and builds, showing the
# output when it fails or warns. Returns non-zero when it failed.
build() {
  local name=$1 folder=$2 start=$SECONDS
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
  echo "$name build: $((SECONDS - start)) s"
}

# skip_reasons JUNIT_FILE: prints the reason of each skipped test, one a
# line: its GTEST_SKIP message up to the first ": ", where the details of
# one case begin.
skip_reasons() {
  awk '
    /<testcase / { skipped = 0; reason = ""; next_is_reason = 0 }
    /<skipped/ { skipped = 1 }
    next_is_reason { reason = $0; next_is_reason = 0 }
    /: Skipped$/ { next_is_reason = 1 }
    /<\/testcase>/ && skipped {
      if (reason ~ /^\[  SKIPPED/ || reason == "") reason = "no reason given"
      sub(/: .*/, "", reason)
      gsub(/&quot;/, "\"", reason); gsub(/&apos;/, "\047", reason)
      gsub(/&lt;/, "<", reason); gsub(/&gt;/, ">", reason); gsub(/&amp;/, "\\&", reason)
      print reason
    }' "$1"
}

# run_tests NAME CTEST_OPTION...: runs tests with ctest, adding to the counts
# and to the skips' reasons.
run_tests() {
  local name=$1 start=$SECONDS
  shift
  ctest -j "$jobs" --output-on-failure --output-junit "$logs/$name.xml" "$@" >"$logs/$name.test" 2>&1
  local summary
  summary=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$logs/$name.test")
  if [ -z "$summary" ]; then
    cat "$logs/$name.test"
    echo "$name tests: no result"
    broken=1
    return
  fi
  local failures total skips
  failures=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$summary")
  skip_reasons "$logs/$name.xml" | sed "s/^/$name\t/" >>"$logs/skips"
  skips=$(grep -c "^$name"$'\t' "$logs/skips")
  [ "$failures" -eq 0 ] || cat "$logs/$name.test"
  passed=$((passed + total - failures - skips))
  failed=$((failed + failures))
  skipped=$((skipped + skips))
  echo "$name tests: $((total - failures - skips)) passed, $failures failed, $skips skipped in $((SECONDS - start)) s"
}

# skips_told: the skips as "COUNT: REASON, in the STAGE run", the stages with
# the same count of one reason told together, in the order they came.
skips_told() {
  [ -s "$logs/skips" ] || return 0
  awk -F '\t' '
    { if (!(($1, $2) in count)) order[++kinds] = $1 SUBSEP $2; count[$1, $2]++ }
    END {
      for (k = 1; k <= kinds; k++) {
        split(order[k], part, SUBSEP)
        group = part[2] SUBSEP count[order[k]]
        if (group in stages) stages[group] = stages[group] SUBSEP part[1]
        else { groups[++ngroups] = group; stages[group] = part[1] }
      }
      for (g = 1; g <= ngroups; g++) {
        split(groups[g], part, SUBSEP)
        n = split(stages[groups[g]], stage, SUBSEP)
        where = stage[1]
        for (s = 2; s <= n; s++) where = where (s == n ? " and " : ", ") stage[s]
        text = text (g > 1 ? "; " : "") \
          (n == 1 ? part[2] ": " part[1] ", in the " where " run" \
                  : part[2] * n ": " part[1] ", " part[2] " in each of the " where " runs")
      }
      printf "%s\n", text
    }' "$logs/skips"
}

# suite NAME BUILD_FOLDER CMAKE_OPTION...: builds the tool and its tests and
# runs them.
suite() {
  local name=$1 folder=$2
  shift 2
  build "$name" "$folder" -DQORVALEN_TESTS=ON "$@" && run_tests "$name" --test-dir "$folder"
}

# windows: cross-builds the Windows program and its unit tests, and runs
# them and the normal build's tests that start the tool, under Wine, in a
# prefix of its own made once in the build folder, expecting the formats
# that build reads. (Wine's own zlib1.dll cannot be turned off to show that
# the program needs none: Debian's Wine loads it for its user32.dll. The
# Windows build's test of the program's imports shows it.)
windows() {
  for tool in x86_64-w64-mingw32-g++-posix wine; do
    command -v "$tool" >/dev/null || { echo "windows: $tool is missing"; broken=1; return; }
  done
  build windows build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DQORVALEN_TESTS=ON || return
  export WINEPREFIX=$PWD/build-windows/wineprefix WINEDEBUG=-all
  unset DISPLAY WAYLAND_DISPLAY
  # The prefix's first start prints its own noise: kept out of the results.
  [ -d "$WINEPREFIX" ] || wine cmd /c exit >"$logs/wineprefix" 2>&1 || true
  run_tests windows-unit --test-dir build-windows
  export QORVALEN_TEST_PROGRAM="wine $PWD/build-windows/qorvalen.exe"
  QORVALEN_TEST_PROGRAM_FORMATS=$(sed -n 's/^QORVALEN_COMPRESSED_FORMATS:INTERNAL=//p' build-windows/CMakeCache.txt)
  export QORVALEN_TEST_PROGRAM_FORMATS
  run_tests windows-program --test-dir build -L program
  unset QORVALEN_TEST_PROGRAM QORVALEN_TEST_PROGRAM_FORMATS
  wineserver -k >/dev/null 2>&1 || true
}

set_up || exit 1
suite normal build
suite sanitize build-sanitize -DQORVALEN_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
suite thread-sanitize build-tsan -DQORVALEN_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo
windows
# The reasons go on a line of their own: the verdict line stays the plain
# "N passed, M failed, K skipped" that CI reads.
reasons=$(skips_told)
[ -z "$reasons" ] || echo "skipped: $reasons"
echo "tests: $passed passed, $failed failed, $skipped skipped"

tests/fuzz/run.sh "${QORVALEN_FUZZ_SECONDS:-60}" || broken=1
[ "$failed" -eq 0 ] && [ "$broken" -eq 0 ]
