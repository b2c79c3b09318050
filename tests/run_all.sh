#!/usr/bin/env bash
# Builds and runs every test: the suite in a normal build and in one with
# AddressSanitizer and UndefinedBehaviorSanitizer, then a bounded fuzz run
# (QORVALEN_FUZZ_SECONDS, default 60; needs clang).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -DQORVALEN_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

tests/fuzz/run.sh "${QORVALEN_FUZZ_SECONDS:-60}"
