#!/bin/sh
# Times the interpreter loop benchmark and the same loop in Lua 5.4 in one run and prints
# nanoseconds per loop iteration for each and their ratio, with decoded expressions off (the
# generic evaluator) and on. With valgrind installed it also counts machine instructions per
# iteration of each (callgrind), which a loaded machine does not disturb.
#   bench/interpreter/run.sh [build-dir]      (default: build; configured Release)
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
loop_ns() {
  ms=$(QV7_DECODED_EXPRESSIONS=$1 "$bin" --benchmark_filter=BM_InterpreterLoop --benchmark_repetitions=5 \
         --benchmark_format=csv 2>/dev/null |
       awk -F, '/^"BM_InterpreterLoop"/ { if (min == "" || $4 < min) min = $4 } END { print min }')
  awk -v ms="$ms" -v n="$loops" 'BEGIN { printf "%.3f", ms * 1e6 / n }'
}
generic_ns=$(loop_ns 0)
lua_ns=$(lua5.4 "$here/loop.lua" 20)
decoded_ns=$(loop_ns 1)
echo "interpreter loop, generic expressions: $generic_ns ns per iteration"
echo "interpreter loop, decoded expressions: $decoded_ns ns per iteration"
echo "lua 5.4 loop:                          $lua_ns ns per iteration"
awk -v a="$generic_ns" -v b="$lua_ns" 'BEGIN { printf "ratio generic / lua: %.2f\n", a / b }'
awk -v a="$decoded_ns" -v b="$lua_ns" 'BEGIN { printf "ratio decoded / lua: %.2f\n", a / b }'

if command -v valgrind >/dev/null 2>&1; then
  out=$(mktemp -d)
  # Instructions inside the benchmark's runs of the program only.
  qv_ir() {
    QV7_DECODED_EXPRESSIONS=$1 valgrind --tool=callgrind --callgrind-out-file="$out/qv.$1" \
      --toggle-collect='*BM_InterpreterLoop*' "$bin" --benchmark_filter=BM_InterpreterLoop \
      --benchmark_min_time=0.01 --benchmark_format=csv 2>/dev/null >"$out/runs.$1"
    runs=$(awk -F, '/^"BM_InterpreterLoop"/ { print $2 }' "$out/runs.$1")
    ir=$(awk '/^summary:/ { print $2 }' "$out/qv.$1")
    awk -v ir="$ir" -v r="$runs" -v n="$loops" 'BEGIN { printf "%.0f", ir / (r * n) }'
  }
  # Lua: the difference between three and one timed rounds of the loop.
  lua_ir() {
    valgrind --tool=callgrind --callgrind-out-file="$out/lua.$1" lua5.4 "$here/loop.lua" "$1" >/dev/null 2>&1
    awk '/^summary:/ { print $2 }' "$out/lua.$1"
  }
  g=$(qv_ir 0)
  d=$(qv_ir 1)
  l=$(awk -v a="$(lua_ir 3)" -v b="$(lua_ir 1)" -v n="$loops" 'BEGIN { printf "%.0f", (a - b) / (2 * n) }')
  rm -rf "$out"
  echo "instructions per iteration: generic $g, decoded $d, lua $l"
  awk -v g="$g" -v d="$d" -v l="$l" 'BEGIN { printf "instruction ratio: generic / lua %.2f, decoded / lua %.2f\n", g / l, d / l }'
fi
"$bin" --benchmark_filter=BM_CalcExpr 2>/dev/null | grep BM_ || true
