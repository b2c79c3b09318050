#!/usr/bin/env bash
# Measures qorvalen against the plain C program and awk, as whole processes.
#
#   bench/run.sh [ROUNDS]
#
# Builds a release binary and the baselines, writes the benchmark tables
# (deterministic) into $QORVALEN_BENCH_DIR (default: a folder in $TMPDIR),
# then for each value form (three decimals, seven decimals, mixed forms)
# runs qorvalen with one thread and with the default threads, from the file,
# through a pipe and from the table gzipped, the C program and mawk
# interleaved round after round, with `cat TABLE > copy`, `cat TABLE | cat >
# copy` and `zcat TABLE.gz > copy` beside them, and prints the medians, MB/s,
# the ratios and peak memory; then a profile of each form on one thread
# (with perf, when it is there), the threads from 1 to every processor, one
# conversion per processor at once, the scaling over four sizes, CR LF
# against LF, 10 against 2,000 columns, the tables on which threads cannot
# help (a 200 MB line, 100 MB of empty lines inside a row, rows wrapped over
# two lines), the peak memory of one number written with 300 million digits
# (from the file and zstd-compressed, beside a field of as many letters),
# the time to count the columns of a 64 MiB second line beside the same
# table with the count given, and the micro-benchmarks.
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

# compare NAME TABLE: one form, every command interleaved for the rounds:
# from the file, through a pipe and from a gzip file, against the plain C
# program, mawk and the copies that read and write the same bytes.
compare() {
  local name=$1 path=$2 q="'$tool'" out="'$data/out-q.txt'"
  echo "== $name: $(mb "$path") MB, $rounds rounds interleaved =="
  local kinds="one all c awk cat pipe1 pipe catcat gz zcat"
  for kind in $kinds; do : >"$data/.$kind"; done
  for round in $(seq "$rounds"); do
    QORVALEN_THREADS=1 run_once /dev/null "$tool" "$path" "$data/out-q.txt" >>"$data/.one"
    run_once /dev/null "$tool" "$path" "$data/out-q.txt" >>"$data/.all"
    run_once /dev/null "$build/bench/naive_inverse" "$path" "$data/out-c.txt" 100 >>"$data/.c"
    run_once "$data/out-a.txt" mawk -f bench/inverse.awk "$path" >>"$data/.awk"
    run_once /dev/null sh -c "cat '$path' > '$data/copy.txt'" >>"$data/.cat"
    QORVALEN_THREADS=1 run_once /dev/null sh -c "cat '$path' | $q - $out" >>"$data/.pipe1"
    run_once /dev/null sh -c "cat '$path' | $q - $out" >>"$data/.pipe"
    run_once /dev/null sh -c "cat '$path' | cat > '$data/copy.txt'" >>"$data/.catcat"
    run_once /dev/null "$tool" "$path.gz" "$data/out-q.txt" >>"$data/.gz"
    run_once /dev/null sh -c "zcat '$path.gz' > '$data/copy.txt'" >>"$data/.zcat"
  done
  local -A m
  for kind in $kinds; do m[$kind]=$(cut -d' ' -f1 "$data/.$kind" | median); done
  row() { printf "%-34s %8s s %8s MB/s %8s KiB peak\n" "$1" "${m[$2]}" "$(rate "$path" "${m[$2]}")" "$(peak "$data/.$2")"; }
  row "qorvalen, 1 thread" one
  row "qorvalen, default threads" all
  row "plain C" c
  row mawk awk
  row "cat TABLE > copy" cat
  row "cat TABLE | qorvalen -, 1 thread" pipe1
  row "cat TABLE | qorvalen -" pipe
  row "cat TABLE | cat > copy" catcat
  row "qorvalen TABLE.gz" gz
  row "zcat TABLE.gz > copy" zcat
  awk -v one="${m[one]}" -v all="${m[all]}" -v c="${m[c]}" -v a="${m[awk]}" -v k="${m[cat]}" \
      -v p1="${m[pipe1]}" -v p="${m[pipe]}" -v kk="${m[catcat]}" -v g="${m[gz]}" -v z="${m[zcat]}" 'BEGIN {
    printf "1 thread: %.1f times plain C, %.1f times mawk; through a pipe %.2f times from the file\n", c / one, a / one, p1 / one
    printf "default threads: %.1f times plain C, %.2f times the time of cat\n", c / all, all / k
    printf "through a pipe: %.2f times the time of cat | cat; gzip read directly: %.2f times the time of zcat\n", p / kk, g / z }'
  echo
}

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

# profile NAME TABLE: where one thread spends its time, by function
profile() {
  command -v perf >/dev/null || { echo "(perf not found: no profile of $1)"; return; }
  echo "-- $1, 1 thread: functions over 2% of the samples"
  QORVALEN_THREADS=1 perf record -q -o "$data/.perf" "$tool" "$2" "$data/out-q.txt" >/dev/null 2>&1 || return
  perf report -q -i "$data/.perf" --no-children --sort=sym 2>/dev/null | awk '$1 + 0 >= 2 { print "  " $0 }'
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
for path in "$three" "$seven" "$mixed"; do [ -f "$path.gz" ] || gzip -6 -k "$path"; done
sync

compare "three decimals, repeating" "$three"
compare "seven decimals, mostly distinct" "$seven"
compare "mixed forms" "$mixed"

echo "== profiles =="
profile "three decimals" "$three"
profile "seven decimals" "$seven"
profile "mixed forms" "$mixed"
echo

echo "== threads, 1 to $(nproc) (fastest of $rounds) =="
for path in "$three" "$seven" "$mixed"; do
  for count in 1 2 4 8 12 "$(nproc)"; do
    [ "$count" -le "$(nproc)" ] && best_of "$(basename "$path" .txt), $count threads" "$path" "$count"
  done
done
echo

# at_once SETTING: the wall time of one conversion per processor at once,
# each of the 8-year table, with QORVALEN_THREADS=SETTING (empty: default)
at_once() {
  local path start
  path=$(table hourly-8y-100c 8 100 three)
  rm -f "$data"/out-x*.txt
  start=$(date +%s.%N)
  seq "$(nproc)" | QORVALEN_THREADS=$1 xargs -P "$(nproc)" -I{} "$tool" "$path" "$data/out-x{}.txt" >/dev/null
  awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }'
}
echo "== $(nproc) conversions at once (xargs -P $(nproc)), wall time of all =="
for round in $(seq "$rounds"); do
  echo "default threads $(at_once "") s, 1 thread $(at_once 1) s"
done
rm -f "$data"/out-x*.txt
echo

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
# A table whose one data value is written with 300 million digits, and the
# same with 300 million letters in its place (read as far as a value can
# be: the reference for what reading a long line takes); zstd-compressed
# too, when zstd is there.
long_field() {
  local path="$data/$1.txt"
  [ -f "$path" ] || { printf 'title\n00\t00\t00\t00\t101\nthird\nfourth\nfifth\n2000\t1\t1\t1\t%s' "$2"
                      head -c 300000000 /dev/zero | tr '\0' "$3"; echo; } >"$path"
  if command -v zstd >/dev/null && [ ! -f "$path.zst" ]; then zstd -q -k "$path"; fi
  echo "$path"
}
digits=$(long_field digits-300m 1 0)
letters=$(long_field letters-300m '' a)
echo "== one value of 300 million digits, 1 thread (fastest of $rounds, peak memory of all) =="
for path in "$digits" "$letters" "$digits.zst" "$letters.zst"; do
  [ -f "$path" ] && best_of "$(basename "$path")" "$path" 1
done
echo

# A second line of 64 MiB: 1,000,000 columns of 67 bytes each.
wide="$data/wide-64mib-second-line.txt"
[ -f "$wide" ] || mawk -v n=1000000 'BEGIN { pad = sprintf("%65s", ""); printf "t\nYY\tMM\tDD\tHH"
  for (i = 0; i < n; i++) printf "\t1%s", pad; printf "\n\n\n\n2000\t1\t1\t1"
  for (i = 0; i < n; i++) printf "\t2"; printf "\n" }' >"$wide"
fastest() { cut -d' ' -f1 "$data/.b" | sort -n | head -1; }
echo "== counting the columns of a 64 MiB second line, 1 thread (fastest of $rounds) =="
best_of "1,000,000 columns, counted" "$wide" 1
counted=$(fastest)
best_of "1,000,000 columns, given" "$wide" 1 5 1000000
awk -v c="$counted" -v g="$(fastest)" 'BEGIN { printf "counted: %.2f times the time with the count given\n", c / g }'
echo

echo "== micro-benchmarks =="
"$build/bench/number_bench" --benchmark_min_time=0.5 2>/dev/null | grep -E '^(format|parse)'
