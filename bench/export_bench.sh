#!/bin/bash
# Export benchmark: the command-line export of two generated DBF tables to XLSX
# and to XLS, against dbfread + XlsxWriter (constant memory), dbfread + xlwt,
# and gzip -1 over the sheet XML the XLSX export produced.
#
#   bench/export_bench.sh            full size: narrow 1,000,000 rows, wide 200,000 rows
#   NARROW_ROWS=100000 WIDE_ROWS=20000 bench/export_bench.sh     a smaller run
#
# Then narrow->xls at a quarter, half and all of NARROW_ROWS, for the peak
# against the number of spill-over sheets (SPILL=0 skips it).
#
# Then narrow->xlsx and wide->xlsx at XLSX_ROWS rows (default 250,000,
# 1,000,000 and 4,000,000; sheets spill over at 1,048,576), for the peak against
# the row count, next to BASE_BIN (an earlier build) in the same run when given.
# XLSX_SCALE=0 skips it; MAIN=0 skips the first table and the spill-over one.
#
# Environment: QUORVANE_BIN (default build-f/quorvane, a Release build),
# BENCH_DIR (work folder, default a new /tmp/qv-bench.* folder; inputs and
# outputs go there, never into the repository), REFS=0 skips the Python
# references, KEEP=1 keeps the work folder.
# Needs /usr/bin/time (GNU time), gzip, /usr/bin/python3 with dbfread,
# xlsxwriter and xlwt (Debian python3-dbfread, python3-xlsxwriter, python3-xlwt).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=${QUORVANE_BIN:-$ROOT/build-f/quorvane}
PY=/usr/bin/python3
NARROW_ROWS=${NARROW_ROWS:-1000000}
WIDE_ROWS=${WIDE_ROWS:-200000}
REFS=${REFS:-1}
WORK=${BENCH_DIR:-$(mktemp -d /tmp/qv-bench.XXXXXX)}
mkdir -p "$WORK/data" "$WORK/out"
[ -x "$BIN" ] || { echo "no program at $BIN (build Release into build-f first)" >&2; exit 1; }
cleanup() { [ "${KEEP:-0}" = 1 ] || [ -n "${BENCH_DIR:-}" ] || rm -rf "$WORK"; }
trap cleanup EXIT

echo "# $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
     "load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "# program $BIN ($(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo '?'))"

# Generate once per size; the generator is deterministic.
gen() {  # kind rows
  local stamp="$WORK/data/$1.rows"
  if [ "$(cat "$stamp" 2>/dev/null)" != "$2" ]; then
    "$PY" "$ROOT/bench/gen_dbf.py" "$1" "$WORK/data" "$2"
    echo "$2" > "$stamp"
  fi
}
size_of() { stat -c %s "$@" | awk '{s+=$1} END {print s}'; }
MAIN=${MAIN:-1}
if [ "$MAIN" = 1 ]; then
gen narrow "$NARROW_ROWS"
gen wide "$WIDE_ROWS"
NARROW_BYTES=$(size_of "$WORK/data/NARROW.DBF")
WIDE_BYTES=$(size_of "$WORK/data/WIDE.DBF" "$WORK/data/WIDE.FPT")
fi

# Runs a command under GNU time; sets T_WALL T_CPU T_KB.
measure() {
  /usr/bin/time -f "%e %U %S %M" -o "$WORK/time.txt" "$@" > "$WORK/cmd.out" 2>&1 || {
    echo "FAILED: $*" >&2; tail -20 "$WORK/cmd.out" >&2; exit 1; }
  read -r T_WALL u s T_KB < <(tail -1 "$WORK/time.txt")
  T_CPU=$(awk -v u="$u" -v s="$s" 'BEGIN {printf "%.2f", u + s}')
}

session() {  # table dest limit -> session file name
  local f="$WORK/out/$1-$(basename "$2").uld"
  cat > "$f" <<EOF
[Unload]
ConvertType=TableToExcel
SourceType=Table
DestType=Excel
SourceTable=$1
DestFile=$2
SheetName=Data
SaveType=Replace
RecordLimit=$3
ReplaceExistFile=-1
ErrorsToAllow=0

[SourceDB]
DBType=DBF
Database=$WORK/data
DBFFormat=dfAuto
EOF
  echo "$f"
}

ours() {  # table ext limit
  local dest="$WORK/out/$1.$2"
  rm -f "$dest"
  local s; s=$(session "$1" "$dest" "$3")
  measure "$BIN" "session=$s" "logfile=$WORK/out/$1-$2.log"
  [ -s "$dest" ] || { echo "no output $dest; log:" >&2; tail -20 "$WORK/out/$1-$2.log" >&2; exit 1; }
  O_WALL=$T_WALL O_CPU=$T_CPU O_KB=$T_KB
}

row() {  # case tool wall cpu kb [ours wall, ours cpu]
  local ratio="" inputMB
  if [ -n "${6:-}" ]; then ratio=$(awk -v a="$6" -v b="$3" -v c="$7" -v d="$4" \
      'BEGIN {printf "%.3f / %.3f", (b > 0 ? a / b : 0), (d > 0 ? c / d : 0)}'); fi
  printf '| %-13s | %-26s | %8s | %8s | %9.1f | %-15s |\n' "$1" "$2" "$3" "$4" "$(awk -v k="$5" 'BEGIN {print k / 1024}')" "$ratio"
}

if [ "$MAIN" = 1 ]; then
echo "# inputs: narrow $NARROW_ROWS rows, $NARROW_BYTES bytes; wide $WIDE_ROWS rows, $WIDE_BYTES bytes (DBF+FPT)"
echo
echo "| case          | tool                       | wall s   | CPU s    | peak MiB  | ours/ref wall / CPU |"
echo "|---------------|----------------------------|----------|----------|-----------|-----------------|"

for spec in "narrow NARROW xlsx 1048576" "narrow NARROW xls 65536" "wide WIDE xlsx 1048576" "wide WIDE xls 65536"; do
  read -r kind table ext limit <<< "$spec"
  ours "$table" "$ext" "$limit"
  bytes=$([ "$kind" = narrow ] && echo "$NARROW_BYTES" || echo "$WIDE_BYTES")
  row "$kind->$ext" "quorvane" "$O_WALL" "$O_CPU" "$O_KB"
  if [ "$ext" = xlsx ]; then
    # The sheet XML of our own output, deflated by gzip -1: the floor for writing it.
    "$PY" -c 'import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
open(sys.argv[2], "wb").write(z.read("xl/worksheets/sheet1.xml"))' "$WORK/out/$table.xlsx" "$WORK/out/sheet1.xml"
    measure sh -c "gzip -1 -c '$WORK/out/sheet1.xml' > /dev/null"
    row "$kind->$ext" "gzip -1 sheet XML ($(( $(stat -c %s "$WORK/out/sheet1.xml") / 1048576 )) MiB)" "$T_WALL" "$T_CPU" "$T_KB" "$O_WALL" "$O_CPU"
    rm -f "$WORK/out/sheet1.xml"
  fi
  if [ "$REFS" = 1 ]; then
    lib=$([ "$ext" = xlsx ] && echo "dbfread+XlsxWriter (c.m.)" || echo "dbfread+xlwt")
    measure "$PY" "$ROOT/bench/ref_export.py" "$ext" "$WORK/data/$table.DBF" "$WORK/out/ref-$table.$ext" Data
    row "$kind->$ext" "$lib" "$T_WALL" "$T_CPU" "$T_KB" "$O_WALL" "$O_CPU"
    rm -f "$WORK/out/ref-$table.$ext"
  fi
  awk -v k="$O_KB" -v b="$bytes" 'BEGIN {printf "|               | peak / input size          |          |          | %9.2fx |                 |\n", k * 1024 / b}'
done

fi

# XLS spill-over: once a 65,536-row sheet is complete it leaves memory, so the
# peak should stay flat as the row count (and the sheet count) grows. SPILL=0 skips.
if [ "$MAIN" = 1 ] && [ "${SPILL:-1}" = 1 ]; then
  echo
  echo "| narrow->xls rows | sheets | wall s | CPU s | peak MiB | input MiB |"
  echo "|------------------|--------|--------|-------|----------|-----------|"
  for rows in $((NARROW_ROWS / 4)) $((NARROW_ROWS / 2)) "$NARROW_ROWS"; do
    dir="$WORK/spill-$rows"
    mkdir -p "$dir"
    [ -f "$dir/NARROW.DBF" ] || "$PY" "$ROOT/bench/gen_dbf.py" narrow "$dir" "$rows" > /dev/null
    dest="$WORK/out/spill-$rows.xls"
    rm -f "$dest"
    s=$(session NARROW "$dest" 65536)
    sed -i "s#^Database=.*#Database=$dir#" "$s"
    measure "$BIN" "session=$s" "logfile=$WORK/out/spill-$rows.log"
    printf '| %16s | %6s | %6s | %5s | %8.1f | %9.1f |\n' "$rows" $(( (rows + 65534) / 65535 )) "$T_WALL" "$T_CPU" \
      "$(awk -v k="$T_KB" 'BEGIN {print k / 1024}')" "$(awk -v b="$(size_of "$dir/NARROW.DBF")" 'BEGIN {print b / 1048576}')"
    rm -f "$dest"
  done
fi

# XLSX rows go out as they come: the peak should stay flat as the row count
# grows, apart from the distinct strings. One input folder per size, removed
# after use (4,000,000 wide rows take about 3 GB).
if [ "${XLSX_SCALE:-1}" = 1 ]; then
  echo
  echo "| case         | rows      | sheets | program | wall s  | CPU s   | peak MiB | input MiB |"
  echo "|--------------|-----------|--------|---------|---------|---------|----------|-----------|"
  for kind in narrow wide; do
    table=$([ "$kind" = narrow ] && echo NARROW || echo WIDE)
    for rows in ${XLSX_ROWS:-250000 1000000 4000000}; do
      dir="$WORK/scale-$kind-$rows"
      mkdir -p "$dir"
      "$PY" "$ROOT/bench/gen_dbf.py" "$kind" "$dir" "$rows" > /dev/null
      input=$(size_of "$dir"/"$table".*)
      for prog in "$BIN" ${BASE_BIN:+"$BASE_BIN"}; do
        label=$([ "$prog" = "$BIN" ] && echo this || echo base)
        dest="$WORK/out/scale-$kind-$rows.xlsx"
        rm -f "$dest"
        s=$(session "$table" "$dest" 1048576)
        sed -i "s#^Database=.*#Database=$dir#" "$s"
        measure "$prog" "session=$s" "logfile=$WORK/out/scale-$kind-$rows-$label.log"
        [ -s "$dest" ] || { echo "no output $dest" >&2; exit 1; }
        printf '| %-12s | %9s | %6s | %-7s | %7s | %7s | %8.1f | %9.1f |\n' "$kind->xlsx" "$rows" \
          $(( (rows + 1048574) / 1048575 )) "$label" "$T_WALL" "$T_CPU" \
          "$(awk -v k="$T_KB" 'BEGIN {print k / 1024}')" "$(awk -v b="$input" 'BEGIN {print b / 1048576}')"
        rm -f "$dest"
      done
      rm -rf "$dir"
    done
  done
fi
