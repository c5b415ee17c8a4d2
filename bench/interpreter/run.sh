#!/bin/sh
# Times the interpreter loop benchmark and the same loop in Lua 5.4 in one run and prints
# nanoseconds per loop iteration for each and their ratio.
#   bench/interpreter/run.sh [build-dir]      (default: build; configured RelWithDebInfo)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
bin="$build/bench/interpreter/bench_interpreter"
if [ ! -x "$bin" ]; then
  cmake --build "$build" --target bench_interpreter >/dev/null
fi
loops=100000
# Best of the repetitions, milliseconds per run of the whole program.
qv_ms=$("$bin" --benchmark_filter=BM_InterpreterLoop --benchmark_repetitions=5 \
          --benchmark_format=csv 2>/dev/null |
        awk -F, '/^"BM_InterpreterLoop"/ { if (min == "" || $4 < min) min = $4 } END { print min }')
qv_ns=$(awk -v ms="$qv_ms" -v n="$loops" 'BEGIN { printf "%.3f", ms * 1e6 / n }')
lua_ns=$(lua5.4 "$here/loop.lua" 20)
echo "interpreter loop: $qv_ns ns per iteration"
echo "lua 5.4 loop:     $lua_ns ns per iteration"
awk -v a="$qv_ns" -v b="$lua_ns" 'BEGIN { printf "ratio (interpreter / lua): %.2f\n", a / b }'
"$bin" --benchmark_filter=BM_CalcExpr 2>/dev/null | grep BM_ || true
