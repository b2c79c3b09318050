#!/usr/bin/env bash
# Measures qorvalen against the plain C program and awk, as whole processes.
#
#   bench/run.sh [ROUNDS]
#
# Builds a release binary and the baselines, writes the benchmark tables
# (deterministic) into $QORVALEN_BENCH_DIR (default: a folder in $TMPDIR),
# then for each value form (three decimals, seven decimals, mixed forms)
# runs qorvalen with one thread and with all threads, the C program and mawk
# interleaved round after round, with `cat TABLE > copy` beside them, and
# prints the medians, MB/s, the ratios and peak memory; then the scaling
# over four sizes, CR LF against LF, 10 against 2,000 columns, the tables
# on which threads cannot help (a 200 MB line, 100 MB of empty lines inside
# a row, rows wrapped over two lines), and the micro-benchmarks.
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

# table NAME YEARS COLUMNS [FORM] [crlf]: makes the table once, prints its path
table() {
  local path="$data/$1.txt"
  [ -f "$path" ] || "$build/bench/make_table" "$2" "$3" "$path" "${@:4}"
  echo "$path"
}

# run_once OUTPUT COMMAND...: prints "seconds peak_kib" of one run. The
# files the runs write are removed first, so that no run pays for freeing
# the last one's.
run_once() {
  local out=$1; shift
  rm -f "$data"/out-*.txt "$data/copy.txt"
  /usr/bin/time -o "$data/.time" -f "%e %M" "$@" >"$out" 2>/dev/null || true
  tail -1 "$data/.time"
}

# median of the numbers on standard input
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

mb() { awk -v bytes="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", bytes / 1e6 }'; }
rate() { awk -v bytes="$(stat -c %s "$1")" -v s="$2" 'BEGIN { printf "%.0f", bytes / 1e6 / s }'; }
peak() { cut -d' ' -f2 "$1" | sort -n | tail -1; }

threads=$(nproc); [ "$threads" -gt 8 ] && threads=8
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores; all threads: $threads"
echo "compiler: $(g++ --version | head -1)"
echo

# compare NAME TABLE: one form, every command interleaved for the rounds
compare() {
  local name=$1 path=$2
  echo "== $name: $(mb "$path") MB, $rounds rounds interleaved =="
  local kinds="one all c awk cat"
  for kind in $kinds; do : >"$data/.$kind"; done
  for round in $(seq "$rounds"); do
    QORVALEN_THREADS=1 run_once /dev/null "$tool" "$path" "$data/out-q.txt" >>"$data/.one"
    run_once /dev/null "$tool" "$path" "$data/out-q.txt" >>"$data/.all"
    run_once /dev/null "$build/bench/naive_inverse" "$path" "$data/out-c.txt" 100 >>"$data/.c"
    run_once "$data/out-a.txt" mawk -f bench/inverse.awk "$path" >>"$data/.awk"
    run_once /dev/null sh -c "cat '$path' > '$data/copy.txt'" >>"$data/.cat"
  done
  local one all c a k
  one=$(cut -d' ' -f1 "$data/.one" | median); all=$(cut -d' ' -f1 "$data/.all" | median)
  c=$(cut -d' ' -f1 "$data/.c" | median); a=$(cut -d' ' -f1 "$data/.awk" | median)
  k=$(cut -d' ' -f1 "$data/.cat" | median)
  printf "%-22s %8s s %8s MB/s %8s KiB peak\n" "qorvalen, 1 thread" "$one" "$(rate "$path" "$one")" "$(peak "$data/.one")"
  printf "%-22s %8s s %8s MB/s %8s KiB peak\n" "qorvalen, $threads threads" "$all" "$(rate "$path" "$all")" "$(peak "$data/.all")"
  printf "%-22s %8s s %8s MB/s %8s KiB peak\n" "plain C" "$c" "$(rate "$path" "$c")" "$(peak "$data/.c")"
  printf "%-22s %8s s %8s MB/s %8s KiB peak\n" mawk "$a" "$(rate "$path" "$a")" "$(peak "$data/.awk")"
  printf "%-22s %8s s\n" "cat TABLE > copy" "$k"
  awk -v one="$one" -v all="$all" -v c="$c" -v a="$a" -v k="$k" 'BEGIN {
    printf "1 thread: %.1f times plain C, %.1f times mawk\n", c / one, a / one
    printf "all threads: %.1f times plain C, %.1f times mawk, %.2f times the time of cat\n", c / all, a / all, all / k }'
  echo
}

# Every table first, then written out, so that no run waits on the disk
# taking them.
three=$(table hourly-30y-100c 30 100 three)
seven=$(table seven-18y-100c 18 100 seven)
mixed=$(table mixed-30y-100c 30 100 mixed)
for years in 4 8 16 32; do table "hourly-${years}y-100c" "$years" 100 three >/dev/null; done
table hourly-30y-100c-crlf 30 100 three crlf >/dev/null
table hourly-30y-10c 30 10 three >/dev/null
table hourly-1y-2000c 1 2000 three >/dev/null
table hourly-30y-100c-wrapped 30 100 three wrapped >/dev/null
# with_inserted NAME FILLER_BYTES FILLER_CHAR LAST_VALUES: the 8-year table
# with a row after its first half whose values 1 to 100 hold FILLER_BYTES of
# the filler before the last LAST_VALUES of them.
with_inserted() {
  local path="$data/$1.txt" base; base=$(table hourly-8y-100c 8 100 three)
  if [ ! -f "$path" ]; then
    local half=$(( $(wc -l <"$base") / 2 ))
    { head -n "$half" "$base"; printf '2010 1 1 1 %s ' "$(seq -s ' ' $((100 - $4)))"
      head -c "$2" /dev/zero | tr '\0' "$3"; printf ' %s\n' "$(seq -s ' ' $((101 - $4)) 100)"
      tail -n +"$((half + 1))" "$base"; } >"$path"
  fi
  echo "$path"
}
# A row whose rest of line is 200 MB of blanks, and one whose last value
# comes after 100 MB of empty lines.
long_line=$(with_inserted hourly-8y-100c-long-line 200000000 ' ' 0)
gap=$(with_inserted hourly-8y-100c-gap 100000000 '\n' 1)
sync

compare "three decimals, repeating" "$three"
compare "seven decimals, mostly distinct" "$seven"
compare "mixed forms" "$mixed"

# best_of NAME TABLE THREADS [ARGS...]: the fastest of the rounds, MB/s and peak memory
best_of() {
  local name=$1 path=$2 count=$3; shift 3
  : >"$data/.b"
  for round in $(seq "$rounds"); do
    QORVALEN_THREADS=$count run_once /dev/null "$tool" "$path" "$data/out-b.txt" "$@" >>"$data/.b"
  done
  local s; s=$(cut -d' ' -f1 "$data/.b" | sort -n | head -1)
  printf "%-30s %8s MB %8s s %8s MB/s %8s KiB peak\n" "$name" "$(mb "$path")" "$s" "$(rate "$path" "$s")" "$(peak "$data/.b")"
}

echo "== scaling, three decimals (fastest of $rounds) =="
for years in 4 8 16 32; do
  path=$(table "hourly-${years}y-100c" "$years" 100 three)
  best_of "$years years, 1 thread" "$path" 1
  best_of "$years years, $threads threads" "$path" "$threads"
done
echo
echo "== line ends and widths, $threads threads (fastest of $rounds) =="
best_of "LF, 100 columns" "$(table hourly-30y-100c 30 100 three)" "$threads"
best_of "CR LF, 100 columns" "$(table hourly-30y-100c-crlf 30 100 three crlf)" "$threads"
best_of "10 columns" "$(table hourly-30y-10c 30 10 three)" "$threads" 5 10
best_of "2,000 columns, counted" "$(table hourly-1y-2000c 1 2000 three)" "$threads"
echo
echo "== where threads cannot help: 1 thread against $threads (fastest of $rounds) =="
for name in long-line gap wrapped plain; do
  case $name in
    long-line) path=$long_line ;;
    gap) path=$gap ;;
    wrapped) path=$(table hourly-30y-100c-wrapped 30 100 three wrapped) ;;
    plain) path=$(table hourly-30y-100c 30 100 three) ;;
  esac
  best_of "$name, 1 thread" "$path" 1
  best_of "$name, $threads threads" "$path" "$threads"
done
echo
echo "== micro-benchmarks =="
"$build/bench/number_bench" --benchmark_min_time=0.5 2>/dev/null | grep -E '^(format|parse)'
