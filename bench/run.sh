#!/usr/bin/env bash
# Measures qorvalen against a plain C program, awk and the copies, as whole
# processes.
#
#   bench/run.sh [--busy] [ROUNDS]
#
# Builds a release binary and the baselines, writes the benchmark tables
# (deterministic) into $QORVALEN_BENCH_DIR (default: a folder in $TMPDIR),
# then for each value form (three decimals, seven decimals, mixed forms)
# runs qorvalen with one thread, min(8, processors) threads and the default,
# from the file, through a pipe and from the table gzipped, the C baseline
# and mawk interleaved round after round, with `cat TABLE > copy && sync
# copy`, `cat TABLE | cat > copy` and `zcat TABLE.gz > copy` (each synced
# too: the tool flushes its output before it renames it) beside them. The
# report opens with the targets and this run's ratios (medians of the
# rounds), each marked pass or miss, and the time a value; with --busy,
# then the default against one and eight threads while 2 x processors busy
# loops have run for 90 s and right after they stop (several minutes).
# Then the medians, MB/s and peak memory of every command; the paths each
# form's fields take (a build with QORVALEN_COUNT_PATHS); a profile of
# each form on one thread (with perf, when it is there); the threads from
# 1 to every processor; one conversion per processor at once, and 200
# tables of about 1 MB, under xargs -P; the scaling over four sizes, CR LF
# against LF, 10 against 2,000 columns, the tables on which threads cannot
# help (a 200 MB line, 100 MB of empty lines inside a row, rows wrapped
# over two lines), the peak memory of one number written with 300 million
# digits (from the file and zstd-compressed, beside a field of as many
# letters), the time to count the columns of a 64 MiB second line beside
# the same table with the count given, and the micro-benchmarks.
#
# The C baseline is the source named by $QORVALEN_BENCH_BASELINE (default:
# bench/naive_inverse.c), built with gcc -O2 and run as
# `BASELINE INPUT OUTPUT 5 100`.
set -euo pipefail
busy=false
if [ "${1:-}" = --busy ]; then busy=true; shift; fi
rounds=${1:-5}
baseline_source=$(realpath "${QORVALEN_BENCH_BASELINE:-$(dirname "$0")/naive_inverse.c}")
cd "$(dirname "$0")/.."
data=${QORVALEN_BENCH_DIR:-${TMPDIR:-/tmp}/qorvalen-bench}
build=build-bench
mkdir -p "$data"

for tool in mawk gcc /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool (Debian: mawk, gcc, time)" >&2; exit 1; }
done
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQORVALEN_BENCH=ON -DQORVALEN_TESTS=OFF >/dev/null
cmake --build "$build" -j >/dev/null
tool="$build/qorvalen"
baseline="$build/baseline"
gcc -O2 -w -o "$baseline" "$baseline_source"

# table NAME YEARS COLUMNS [FORM] [crlf]: makes the table once, prints its path
table() {
  local path="$data/$1.txt"
  [ -f "$path" ] || "$build/bench/make_table" "$2" "$3" "$path" "${@:4}"
  echo "$path"
}

# run_once OUTPUT COMMAND...: prints "seconds peak_kib" of one run, the
# seconds to the millisecond. The files the runs write are removed first, so
# that no run pays for freeing the last one's.
run_once() {
  local out=$1 start end; shift
  rm -f "$data"/out-*.txt "$data/copy.txt"
  start=$(date +%s%N)
  /usr/bin/time -o "$data/.time" -f "%M" "$@" >"$out" 2>/dev/null || true
  end=$(date +%s%N)
  awk -v s="$start" -v e="$end" -v kib="$(tail -1 "$data/.time")" 'BEGIN { printf "%.3f %s\n", (e - s) / 1e9, kib }'
}

# values TABLE: the values of a table of five header rows (data rows times
# the columns of its second line), counted once
values() {
  [ -f "$1.values" ] || awk 'NR == 2 { columns = NF - 4 } END { print (NR - 5) * columns }' "$1" >"$1.values"
  cat "$1.values"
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

# compare KEY NAME TABLE: one form, every command interleaved for the
# rounds: from the file, through a pipe and from a gzip file, against the C
# baseline, mawk and the copies that read and write the same bytes. Keeps
# the medians the targets need in $data/.targets-KEY.
compare() {
  local key=$1 name=$2 path=$3 q="'$tool'" out="'$data/out-q.txt'" copy="'$data/copy.txt'"
  echo "== $name: $(mb "$path") MB, $(values "$path") values, $rounds rounds interleaved =="
  local kinds="one eight all c awk cat pipe1 pipe catcat gz zcat"
  for kind in $kinds; do : >"$data/.$kind"; done
  for round in $(seq "$rounds"); do
    QORVALEN_THREADS=1 run_once /dev/null "$tool" "$path" "$data/out-q.txt" >>"$data/.one"
    QORVALEN_THREADS=$threads run_once /dev/null "$tool" "$path" "$data/out-q.txt" >>"$data/.eight"
    run_once /dev/null "$tool" "$path" "$data/out-q.txt" >>"$data/.all"
    run_once /dev/null "$baseline" "$path" "$data/out-c.txt" 5 100 >>"$data/.c"
    run_once "$data/out-a.txt" mawk -f bench/inverse.awk "$path" >>"$data/.awk"
    run_once /dev/null sh -c "cat '$path' > $copy && sync $copy" >>"$data/.cat"
    QORVALEN_THREADS=1 run_once /dev/null sh -c "cat '$path' | $q - $out" >>"$data/.pipe1"
    run_once /dev/null sh -c "cat '$path' | $q - $out" >>"$data/.pipe"
    run_once /dev/null sh -c "cat '$path' | cat > $copy && sync $copy" >>"$data/.catcat"
    run_once /dev/null "$tool" "$path.gz" "$data/out-q.txt" >>"$data/.gz"
    run_once /dev/null sh -c "zcat '$path.gz' > $copy && sync $copy" >>"$data/.zcat"
  done
  local -A m
  for kind in $kinds; do m[$kind]=$(cut -d' ' -f1 "$data/.$kind" | median); done
  echo "${m[one]} ${m[eight]} ${m[all]} ${m[c]} ${m[cat]} $(values "$path")" >"$data/.targets-$key"
  row() { printf "%-34s %8s s %8s MB/s %8s KiB peak\n" "$1" "${m[$2]}" "$(rate "$path" "${m[$2]}")" "$(peak "$data/.$2")"; }
  row "qorvalen, 1 thread" one
  row "qorvalen, $threads threads" eight
  row "qorvalen, default threads" all
  row "C baseline" c
  row mawk awk
  row "cat TABLE > copy && sync" cat
  row "cat TABLE | qorvalen -, 1 thread" pipe1
  row "cat TABLE | qorvalen -" pipe
  row "cat TABLE | cat > copy && sync" catcat
  row "qorvalen TABLE.gz" gz
  row "zcat TABLE.gz > copy && sync" zcat
  awk -v one="${m[one]}" -v all="${m[all]}" -v c="${m[c]}" -v a="${m[awk]}" -v k="${m[cat]}" \
      -v p1="${m[pipe1]}" -v p="${m[pipe]}" -v kk="${m[catcat]}" -v g="${m[gz]}" -v z="${m[zcat]}" 'BEGIN {
    printf "1 thread: %.1f times the C baseline, %.1f times mawk; through a pipe %.2f times from the file\n", c / one, a / one, p1 / one
    printf "default threads: %.1f times the C baseline, %.2f times the time of the copy\n", c / all, all / k
    printf "through a pipe: %.2f times the time of cat | cat; gzip read directly: %.2f times the time of zcat\n", p / kk, g / z }'
  echo
}

# targets: the targets table, filled in from the medians compare kept, a
# mark beside each ratio, and the nanoseconds a value
targets() {
  echo "== targets: this run's ratios (medians of $rounds interleaved rounds; \"$threads threads\" is min(8, processors)) =="
  awk -v t="$threads" '
    { one[FNR == 1 ? ++n : n] = $1; eight[n] = $2; all[n] = $3; c[n] = $4; copy[n] = $5; values[n] = $6 }
    function cell(value, limit, at_least, unit) {
      return sprintf(" | %.2f%s %s", value, unit, (at_least ? value >= limit : value <= limit) ? "pass" : "miss")
    }
    END {
      split("40 30 50", c_limit)
      print "| measure | three | seven | mixed |"
      print "|---|---:|---:|---:|"
      line = "| 1 thread vs the C baseline (>= 40x, 30x, 50x)"
      for (i = 1; i <= 3; i++) line = line cell(c[i] / one[i], c_limit[i], 1, "x")
      print line " |"
      line = "| 1 thread vs `cat T > copy && sync copy` (<= 2.5)"
      for (i = 1; i <= 3; i++) line = line cell(one[i] / copy[i], 2.5, 0, "")
      print line " |"
      line = "| " t " threads vs `cat T > copy && sync copy` (<= 1.0)"
      for (i = 1; i <= 3; i++) line = line cell(eight[i] / copy[i], 1.0, 0, "")
      print line " |"
      line = "| default vs the best of 1 and " t " threads, this machine as it is (<= 1.15)"
      for (i = 1; i <= 3; i++) line = line cell(all[i] / (one[i] < eight[i] ? one[i] : eight[i]), 1.15, 0, "")
      print line " |"
      line = "| ns a value: 1 thread, " t " threads, default"
      for (i = 1; i <= 3; i++)
        line = line sprintf(" | %.1f, %.1f, %.1f", one[i] * 1e9 / values[i], eight[i] * 1e9 / values[i], all[i] * 1e9 / values[i])
      print line " |"
    }' "$data/.targets-three" "$data/.targets-seven" "$data/.targets-mixed"
  echo
}

# situation NAME: a row of the busy table: for each form, the default
# against 1 and $threads threads, interleaved for the rounds
situation() {
  local cells="" path kind
  for path in "$three" "$seven" "$mixed"; do
    for kind in one eight all; do : >"$data/.$kind"; done
    for round in $(seq "$rounds"); do
      QORVALEN_THREADS=1 run_once /dev/null "$tool" "$path" "$data/out-q.txt" >>"$data/.one"
      QORVALEN_THREADS=$threads run_once /dev/null "$tool" "$path" "$data/out-q.txt" >>"$data/.eight"
      run_once /dev/null "$tool" "$path" "$data/out-q.txt" >>"$data/.all"
    done
    cells+=$(awk -v t="$threads" -v one="$(cut -d' ' -f1 "$data/.one" | median)" \
                 -v eight="$(cut -d' ' -f1 "$data/.eight" | median)" -v all="$(cut -d' ' -f1 "$data/.all" | median)" 'BEGIN {
      ratio = all / (one < eight ? one : eight)
      printf " | %.2f %s (1: %.2f s, %d: %.2f s, default: %.2f s)", ratio, ratio <= 1.15 ? "pass" : "miss", one, t, eight, all }')
  done
  echo "| $1$cells |"
}

# busy: the default on a machine kept busy by 2 x processors loops, after
# 90 s of them and right after they stop
busy_loops=()
busy() {
  local count=$((2 * $(nproc))) i
  echo "== default vs the best of 1 and $threads threads on a busy machine (<= 1.15; medians of $rounds interleaved rounds) =="
  echo "| situation | three | seven | mixed |"
  echo "|---|---:|---:|---:|"
  trap 'kill "${busy_loops[@]}" 2>/dev/null' EXIT
  for i in $(seq "$count"); do sh -c 'while :; do :; done' & busy_loops+=($!); done
  sleep 90
  situation "while $count busy loops have run for 90 s"
  kill "${busy_loops[@]}"
  wait "${busy_loops[@]}" 2>/dev/null || true
  trap - EXIT
  situation "right after they stop"
  echo
}

# best_of NAME TABLE THREADS [ARGS...]: the fastest of the rounds, MB/s and
# peak memory; with per_value set to the table's values, the ns a value too
best_of() {
  local name=$1 path=$2 count=$3 s ns=""; shift 3
  : >"$data/.b"
  for round in $(seq "$rounds"); do
    QORVALEN_THREADS=$count run_once /dev/null "$tool" "$path" "$data/out-b.txt" "$@" >>"$data/.b"
  done
  s=$(cut -d' ' -f1 "$data/.b" | sort -n | head -1)
  [ -n "${per_value:-}" ] && ns=$(awk -v s="$s" -v v="$per_value" 'BEGIN { printf " %6.1f ns a value", s * 1e9 / v }')
  printf "%-30s %8s MB %8s s %8s MB/s %8s KiB peak%s\n" "$name" "$(mb "$path")" "$s" "$(rate "$path" "$s")" "$(peak "$data/.b")" "$ns"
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

# The comparisons first, their report after the targets they fill in.
{
  compare three "three decimals, repeating" "$three"
  compare seven "seven decimals, mostly distinct" "$seven"
  compare mixed "mixed forms" "$mixed"
} >"$data/.compare"
targets
if $busy; then busy; fi
cat "$data/.compare"

echo "== path counts, 1 thread =="
cmake -S . -B build-bench-counts -DCMAKE_BUILD_TYPE=Release -DQORVALEN_COUNT_PATHS=ON -DQORVALEN_TESTS=OFF >/dev/null
cmake --build build-bench-counts -j >/dev/null
for path in "$three" "$seven" "$mixed"; do
  echo "$(basename "$path" .txt): $(QORVALEN_THREADS=1 build-bench-counts/qorvalen "$path" "$data/out-q.txt" 2>&1 >/dev/null |
                                    grep '^qorvalen: paths:' || echo "(no paths line)")"
done
echo

echo "== profiles =="
profile "three decimals" "$three"
profile "seven decimals" "$seven"
profile "mixed forms" "$mixed"
echo

echo "== threads, 1 to $(nproc) (fastest of $rounds) =="
for path in "$three" "$seven" "$mixed"; do
  for count in $(seq "$(nproc)"); do
    per_value=$(values "$path") best_of "$(basename "$path" .txt), $count threads" "$path" "$count"
  done
done
echo

# The vector paths, each forced in turn (a path this processor does not
# run is named on standard error, which run_once drops, and the best taken).
echo "== processor paths, 1 thread (fastest of $rounds) =="
for path in "$three" "$seven" "$mixed"; do
  for vector in sse2 avx2 avx512; do
    QORVALEN_VECTOR=$vector per_value=$(values "$path") best_of "$(basename "$path" .txt), $vector" "$path" 1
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

# at_many KIND: the wall time of converting (or copying) the 200 small
# tables under xargs -P, each with the default threads, with one, or cat
many="$data/many"
at_many() {
  local start
  rm -f "$many"/out-*.txt
  start=$(date +%s%N)
  case $1 in
    default) seq 200 | xargs -P "$(nproc)" -I{} "$tool" "$many/t{}.txt" "$many/out-{}.txt" >/dev/null ;;
    one) seq 200 | QORVALEN_THREADS=1 xargs -P "$(nproc)" -I{} "$tool" "$many/t{}.txt" "$many/out-{}.txt" >/dev/null ;;
    cat) seq 200 | xargs -P "$(nproc)" -I{} sh -c "cat '$many/t{}.txt' > '$many/out-{}.txt'" ;;
  esac
  awk -v s="$start" -v e="$(date +%s%N)" 'BEGIN { printf "%.3f\n", (e - s) / 1e9 }'
}
small=$(table hourly-1y-20c 1 20 three)
mkdir -p "$many"
for i in $(seq 200); do [ -f "$many/t$i.txt" ] || cp "$small" "$many/t$i.txt"; done
echo "== 200 tables of $(mb "$small") MB under xargs -P $(nproc), wall time of all (medians of $rounds interleaved rounds) =="
for kind in default one cat; do : >"$data/.many-$kind"; done
for round in $(seq "$rounds"); do
  for kind in default one cat; do at_many "$kind" >>"$data/.many-$kind"; done
done
rm -f "$many"/out-*.txt
awk -v d="$(median <"$data/.many-default")" -v o="$(median <"$data/.many-one")" -v c="$(median <"$data/.many-cat")" 'BEGIN {
  printf "default threads %.3f s, 1 thread %.3f s, cat T > copy %.3f s: %.2f and %.2f times the copy\n", d, o, c, d / c, o / c }'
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
