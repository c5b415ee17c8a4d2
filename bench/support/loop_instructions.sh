#!/bin/sh
# Counts with callgrind the machine instructions per loop iteration of a loop benchmark (the
# instructions inside ExeRunPrg, one run of the program's loop) and of its Lua 5.4 loop, and
# prints both and their ratio. Slow (minutes), but steady on a loaded machine.
#   bench/support/loop_instructions.sh findloop|functions [build-dir]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
name=$1
build=$(cd "${2:-$root/build}" && pwd)
case $name in
  findloop) bin=$build/bench/findloop/bench_findloop filter=BM_FindLoop ;;
  functions) bin=$build/bench/functions/bench_functions filter=BM_FunctionLoop ;;
  *) echo "usage: $0 findloop|functions [build-dir]" >&2; exit 2 ;;
esac
loops=100000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -shared -fPIC -O2 -o "$work/mapsize_cap.so" "$here/mapsize_cap.c" -ldl
total() { callgrind_annotate "$1" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'; }
# One and two runs of the loop: the difference leaves out what the program does before it.
for reps in 1 2; do
  LD_PRELOAD=$work/mapsize_cap.so valgrind --tool=callgrind --callgrind-out-file="$work/qv.$reps" \
    --toggle-collect='qv::core::ExeRunPrg()' "$bin" --benchmark_filter="$filter" --benchmark_min_time=0.01 \
    --benchmark_repetitions=$reps --benchmark_format=csv >"$work/qv.$reps.csv" 2>/dev/null
  runs=$(awk -F, -v f="\"$filter\"" '$1 == f { n += $2 } END { print n }' "$work/qv.$reps.csv")
  [ "$runs" = "$reps" ] || { echo "expected $reps runs of the loop, got $runs" >&2; exit 1; }
done
for reps in 0 1; do
  valgrind --tool=callgrind --callgrind-out-file="$work/lua.$reps" lua5.4 "$root/bench/$name/loop.lua" $reps >/dev/null 2>&1
done
qv=$(( ($(total "$work/qv.2") - $(total "$work/qv.1")) / loops ))
lua=$(( ($(total "$work/lua.1") - $(total "$work/lua.0")) / loops ))
echo "$name: $qv instructions per iteration"
echo "lua 5.4 loop: $lua instructions per iteration"
awk -v a="$qv" -v b="$lua" 'BEGIN { printf "ratio (run time / lua): %.2f\n", a / b }'
