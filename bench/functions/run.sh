#!/bin/sh
# Times the compiled function loop and the same loop in Lua 5.4 in one run and prints
# nanoseconds per loop iteration for each and their ratio.
#   bench/functions/run.sh [build-dir]      (default: build; configured RelWithDebInfo)
# bench/support/loop_instructions.sh functions counts instructions per iteration instead (callgrind).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bin="$build/bench/functions/bench_functions"
if [ ! -x "$bin" ]; then
  cmake --build "$build" --target bench_functions >/dev/null
fi
loops=100000
qv_ms=$("$bin" --benchmark_filter=BM_FunctionLoop --benchmark_repetitions=5 \
          --benchmark_format=csv 2>/dev/null |
        awk -F, '/^"BM_FunctionLoop"/ { if (min == "" || $4 < min) min = $4 } END { print min }')
qv_ns=$(awk -v ms="$qv_ms" -v n="$loops" 'BEGIN { printf "%.3f", ms * 1e6 / n }')
lua_ns=$(lua5.4 "$here/loop.lua" 10)
echo "function loop:    $qv_ns ns per iteration"
echo "lua 5.4 loop:     $lua_ns ns per iteration"
awk -v a="$qv_ns" -v b="$lua_ns" 'BEGIN { printf "ratio (run time / lua): %.2f\n", a / b }'
