#!/usr/bin/env bash
# Measures qorvalen against the plain C program and awk, as whole processes.
#
#   bench/run.sh [ROUNDS]
#
# Builds a release binary and the baselines, writes the benchmark tables
# (deterministic) into $QORVALEN_BENCH_DIR (default: a folder in $TMPDIR),
# then prints MB/s, the ratios and peak memory, the scaling over four sizes,
# CR LF against LF, 10 against 2,000 columns, and the micro-benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
data=${QORVALEN_BENCH_DIR:-${TMPDIR:-/tmp}/qorvalen-bench}
build=build-bench
mkdir -p "$data"

for tool in mawk /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool (Debian: mawk, time)" >&2; exit 1; }
done
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQORVALEN_BENCH=ON -DQORVALEN_TESTS=OFF >/dev/null
cmake --build "$build" -j >/dev/null
tool="$build/qorvalen"

# table NAME YEARS COLUMNS [crlf]: makes the table once, prints its path
table() {
  local path="$data/$1.txt"
  [ -f "$path" ] || "$build/bench/make_table" "$2" "$3" "$path" ${4:-}
  echo "$path"
}

# run_once OUTPUT COMMAND...: prints "seconds peak_kib" of one run
run_once() {
  local out=$1; shift
  /usr/bin/time -o "$data/.time" -f "%e %M" "$@" >"$out" 2>/dev/null || true
  cat "$data/.time"
}

# median of the numbers on standard input
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

mb() { awk -v bytes="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", bytes / 1e6 }'; }
rate() { awk -v bytes="$(stat -c %s "$1")" -v s="$2" 'BEGIN { printf "%.0f", bytes / 1e6 / s }'; }

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
echo "compiler: $(g++ --version | head -1)"
echo

main=$(table hourly-30y-100c 30 100)
echo "== $(mb "$main") MB: 30 years hourly, 100 catchments, $rounds rounds interleaved =="
: >"$data/.q"; : >"$data/.c"; : >"$data/.a"
for round in $(seq "$rounds"); do
  run_once /dev/null "$tool" "$main" "$data/out-q.txt" >>"$data/.q"
  run_once /dev/null "$build/bench/naive_inverse" "$main" "$data/out-c.txt" 100 >>"$data/.c"
  run_once "$data/out-a.txt" mawk -f bench/inverse.awk "$main" >>"$data/.a"
done
q=$(cut -d' ' -f1 "$data/.q" | median); c=$(cut -d' ' -f1 "$data/.c" | median); a=$(cut -d' ' -f1 "$data/.a" | median)
printf "%-14s %8s s %8s MB/s %8s KiB peak\n" qorvalen "$q" "$(rate "$main" "$q")" "$(cut -d' ' -f2 "$data/.q" | sort -n | tail -1)"
printf "%-14s %8s s %8s MB/s %8s KiB peak\n" "plain C" "$c" "$(rate "$main" "$c")" "$(cut -d' ' -f2 "$data/.c" | sort -n | tail -1)"
printf "%-14s %8s s %8s MB/s %8s KiB peak\n" mawk "$a" "$(rate "$main" "$a")" "$(cut -d' ' -f2 "$data/.a" | sort -n | tail -1)"
awk -v q="$q" -v c="$c" -v a="$a" 'BEGIN { printf "qorvalen is %.1f times as fast as plain C and %.1f times as fast as mawk\n", c / q, a / q }'
echo

# best_of NAME TABLE [ARGS...]: the fastest of the rounds, MB/s and peak memory
best_of() {
  local name=$1 path=$2; shift 2
  : >"$data/.b"
  for round in $(seq "$rounds"); do run_once /dev/null "$tool" "$path" "$data/out-b.txt" "$@" >>"$data/.b"; done
  local s; s=$(cut -d' ' -f1 "$data/.b" | sort -n | head -1)
  printf "%-26s %8s MB %8s s %8s MB/s %8s KiB peak\n" "$name" "$(mb "$path")" "$s" "$(rate "$path" "$s")" \
    "$(cut -d' ' -f2 "$data/.b" | sort -n | tail -1)"
}

echo "== scaling (fastest of $rounds) =="
for years in 4 8 16 32; do best_of "$years years" "$(table "hourly-${years}y-100c" "$years" 100)"; done
echo
echo "== line ends and widths (fastest of $rounds) =="
best_of "LF, 100 columns" "$main"
best_of "CR LF, 100 columns" "$(table hourly-30y-100c-crlf 30 100 crlf)"
best_of "10 columns" "$(table hourly-30y-10c 30 10)" 5 10
best_of "2,000 columns" "$(table hourly-1y-2000c 1 2000)" 5 2000
echo
echo "== micro-benchmarks =="
"$build/bench/number_bench" --benchmark_min_time=0.5 2>/dev/null | grep -E '^(format|parse)'
