#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan), seeds each from the
# shared sample files (../shared/corpus, ../shared/corpus-workbooks; skipped
# when absent) and the example data, runs each for FUZZ_SECONDS (default 60)
# and fails when any target finds a crash, hang, leak or out-of-memory.
#
#   fuzz/run.sh                 every target
#   fuzz/run.sh dbf_table ...   only those
# Environment: FUZZ_SECONDS, FUZZ_BUILD (build folder, default build-fuzz),
# FUZZ_JOBS (ninja jobs, default 2).
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
SECONDS_EACH=${FUZZ_SECONDS:-60}
BUILD=${FUZZ_BUILD:-$ROOT/build-fuzz}
SHARED=$ROOT/../shared
ALL_TARGETS=(dbf_table index_file xlsx_read xls_read session_load date_format)
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=("${ALL_TARGETS[@]}")

# Largest single allocation allowed: far more than any of these inputs
# justifies, so a reader trusting a size field from the file is caught. XLSX
# entries inflate (up to about 1000 times), so that reader gets the RSS limit.
malloc_limit() {
  case "$1" in
    xlsx_read) echo 2048 ;;
    *) echo 512 ;;
  esac
}

# Longest input per format: room for the sample files, short enough to stay fast.
max_len() {
  case "$1" in
    dbf_table | index_file) echo 65536 ;;
    xlsx_read | xls_read) echo 262144 ;;
    session_load) echo 65536 ;;
    date_format) echo 512 ;;
  esac
}

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVANE_FUZZ=ON -DQUORVANE_GUI=OFF -DQUORVANE_TESTS=OFF >/dev/null || exit 1
cmake --build "$BUILD" -j "${FUZZ_JOBS:-2}" --target "${TARGETS[@]/#/fuzz_}" || exit 1

MARK=$'\n@QVPART@\n'  # the part marker of fuzz/FuzzSupport.h
n=0
seed() {  # seed TARGET FILE...: joins the files with the part marker into one seed
  local dir=$BUILD/seeds/$1
  shift
  local out=$dir/seed-$((n += 1))
  local first=1 f
  : >"$out"
  for f in "$@"; do
    [ $first -eq 1 ] || printf '%s' "$MARK" >>"$out"
    first=0
    [ -n "$f" ] && cat "$f" >>"$out"
  done
}
# The file beside $1 with the same stem and one of the extensions (any case).
sibling() {
  local stem=${1%.*} ext f ext_of_f
  shift
  for ext in "$@"; do
    for f in "$stem".*; do
      [ -f "$f" ] || continue
      ext_of_f=${f##*.}
      [ "${ext_of_f^^}" = "$ext" ] && { echo "$f"; return; }
    done
  done
}
files() {  # files DIR PATTERN...: regular files under DIR (when present) by name patterns
  local dir=$1
  shift
  [ -d "$dir" ] || return 0
  local args=() p
  for p in "$@"; do args+=(-o -iname "$p"); done
  find "$dir" -type f \( "${args[@]:1}" \) -print0
}

rm -rf "$BUILD/seeds"
for t in "${ALL_TARGETS[@]}"; do mkdir -p "$BUILD/seeds/$t" "$BUILD/corpus/$t" "$BUILD/artifacts/$t"; done
[ -d "$SHARED/corpus" ] || echo "note: $SHARED/corpus is absent; DBF and index targets use the example data only"
while IFS= read -r -d '' f; do
  memo=$(sibling "$f" DBT FPT SMT)
  index=$(sibling "$f" MDX CDX)
  if [ -n "$index" ]; then seed dbf_table "$f" "$memo" "$index"
  elif [ -n "$memo" ]; then seed dbf_table "$f" "$memo"
  else seed dbf_table "$f"; fi
done < <(files "$SHARED/corpus" '*.dbf'; files "$ROOT/examples/data" '*.dbf')
while IFS= read -r -d '' f; do seed index_file "$f"; done < <(files "$SHARED/corpus" '*.mdx' '*.cdx')
while IFS= read -r -d '' f; do seed xlsx_read "$f"; done < <(files "$SHARED/corpus-workbooks" '*.xlsx' '*.xlsm')
while IFS= read -r -d '' f; do seed xls_read "$f"; done < <(files "$SHARED/corpus-workbooks" '*.xls')
while IFS= read -r -d '' f; do seed session_load "$f"; done < <(files "$ROOT/examples" '*.uld' '*.ulq' '*.uls' '*.ula')
i=0
while IFS= read -r line; do
  printf '%b' "$line" >"$BUILD/seeds/date_format/seed-date-$((i += 1))"
done <<'SEEDS'
2020-01-31\nyyyy-mm-dd\n2020-01-31\tx\n1999-12-01\ty
31/01/2020 13:45:10\ndd/mm/yyyy hh24:mi:ss
Jan 5, 2021\nmon dd, yyyy
05-JAN-21\ndd-mon-yy
Jan 05 2021 01:02:03:123PM\nmon dd yyyy hh:mi:ss:fffAM
2021/01/05 PM 01:02:03\nyyyy/mm/dd AM hh:mi:ss
Tue, 05 Jan 2021 10:11:12 +0200\ndy, dd mon yyyy hh24:mi:ss TZR
43831.5\nExcel DateTime
"2020-01-31T10:11:12.123+02:00"\nISODate
2020-01-31 10:11:12.1234567 +02:00\nyyyy-mm-dd hh24:mi:ss.fffffff TZR
2020-01-31-10.11.12.123456\nyyyy-mm-dd-hh24.mi.ss.ffffff
31.01.2020. 10:11:12\ndd.mm.yyyy. hh24:mi:ss
20200131101112\nyyyymmddhh24miss
SEEDS

status=0
printf '\n%-14s %12s %8s  %s\n' target executions crashes artifacts
for t in "${TARGETS[@]}"; do
  log=$BUILD/artifacts/$t.log
  before=$(ls "$BUILD/artifacts/$t" | wc -l)
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    nice -n 10 "$BUILD/fuzz/fuzz_$t" "$BUILD/corpus/$t" "$BUILD/seeds/$t" \
    -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -malloc_limit_mb="$(malloc_limit "$t")" -timeout=10 -max_len="$(max_len "$t")" \
    -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$t/" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  after=$(ls "$BUILD/artifacts/$t" | wc -l)
  crashes=$((after - before))
  [ $rc -ne 0 ] && [ $crashes -eq 0 ] && crashes=1
  printf '%-14s %12s %8s  %s\n' "$t" "${runs:-?}" "$crashes" "$([ $crashes -gt 0 ] && echo "$BUILD/artifacts/$t/ (log $log)")"
  if [ $rc -ne 0 ]; then
    status=1
    grep -m3 -E 'ERROR: |SUMMARY: |runtime error' "$log" | sed 's/^/    /'
  fi
done
exit $status
