#!/bin/sh
# Counts with callgrind the machine instructions per iteration of the business loop and its
# parts through qv7runtime --batch, and of the same programs in Lua 5.4: each program runs as a
# whole process with N and with 2N iterations, and the difference divided by N is the count.
# Steady on a loaded machine, where the times of run.sh are not.
#   bench/business/instructions.sh [build-dir] [N]   (default: build-rel, 2000)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build-rel}" && pwd)
n=${2:-2000}
cmake --build "$build" --target qv7runtime qvcompile >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[Setup]\r\nMainMenu=N\r\n' >"$work/QELPRO7.INI"
total() { callgrind_annotate "$1" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'; }
count() {   # out-file argv...: the program's instructions
  out=$1; shift
  (cd "$work" && valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>&1)
  total "$out"
}
printf '%-8s %12s %12s %8s\n' "" "run time" "lua 5.4" "x lua"
for part in loop arith strings array calls; do
  program=$(echo "$part" | tr a-z A-Z)
  for reps in 1 2; do
    sed "s/@LOOPS@/$((n * reps))/" "$here/$program.SRC" >"$work/$program$reps.SRC"
    (cd "$work" && "$build/bin/qvcompile" "$program$reps.SRC" >/dev/null 2>&1)
  done
  q1=$(count "$work/q1" "$build/bin/qv7runtime" --batch "$work" "/runprg:${program}1.RUN")
  q2=$(count "$work/q2" "$build/bin/qv7runtime" --batch "$work" "/runprg:${program}2.RUN")
  l1=$(count "$work/l1" lua5.4 "$here/loop.lua" "$part" "$n")
  l2=$(count "$work/l2" lua5.4 "$here/loop.lua" "$part" "$((n * 2))")
  awk -v p="$part" -v q=$(( (q2 - q1) / n )) -v l=$(( (l2 - l1) / n )) \
    'BEGIN { printf "%-8s %12d %12d %7.2fx\n", p, q, l, q / l }'
done
