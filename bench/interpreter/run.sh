#!/bin/sh
# Times the interpreter loop benchmark and the same loop in Lua 5.4 in one run and prints
# nanoseconds per loop iteration for each and their ratio, three ways: the generic paths
# (decoded expressions and commands off), decoded expressions only, and both decoded. The
# loop runs twice: as built command by command ("interpreter loop") and as the run-time
# compiler makes it from source ("compiled loop"). With valgrind installed it also counts
# machine instructions per iteration of each (callgrind), which a loaded machine does not
# disturb, and of the compiled loop as qv7runtime --batch runs it.
#   bench/interpreter/run.sh [build-dir]      (default: build; configured Release)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bin="$build/bench/interpreter/bench_interpreter"
if [ ! -x "$bin" ]; then
  cmake --build "$build" --target bench_interpreter >/dev/null
fi
loops=100000
# The two switches for each way: expressions, commands.
modes="generic:0:0 expressions:1:0 decoded:1:1"
# Best of the repetitions, milliseconds per run of the whole program.
loop_ns() {
  ms=$(QV7_DECODED_EXPRESSIONS=$1 QV7_DECODED_COMMANDS=$2 "$bin" --benchmark_filter="^$3\$" \
         --benchmark_repetitions=5 --benchmark_format=csv 2>/dev/null |
       awk -F, -v b="\"$3\"" '$1 == b { if (min == "" || $4 < min) min = $4 } END { print min }')
  awk -v ms="$ms" -v n="$loops" 'BEGIN { printf "%.3f", ms * 1e6 / n }'
}
lua_ns=$(lua5.4 "$here/loop.lua" 20)
for bench in BM_InterpreterLoop:interpreter BM_CompiledLoop:compiled; do
  for m in $modes; do
    name=${m%%:*}; rest=${m#*:}
    ns=$(loop_ns "${rest%%:*}" "${rest#*:}" "${bench%%:*}")
    printf '%s loop, %-12s %s ns per iteration, %s x lua\n' "${bench#*:}" "$name:" "$ns" \
      "$(awk -v a="$ns" -v b="$lua_ns" 'BEGIN { printf "%.2f", a / b }')"
  done
done
echo "lua 5.4 loop:                   $lua_ns ns per iteration"

if command -v valgrind >/dev/null 2>&1; then
  out=$(mktemp -d)
  # Instructions inside the benchmark's runs of the program only.
  qv_ir() {
    QV7_DECODED_EXPRESSIONS=$1 QV7_DECODED_COMMANDS=$2 valgrind --tool=callgrind \
      --callgrind-out-file="$out/qv.$1$2" --toggle-collect="*$3*" "$bin" \
      --benchmark_filter="^$3\$" --benchmark_min_time=0.01 --benchmark_format=csv \
      2>/dev/null >"$out/runs.$1$2"
    runs=$(awk -F, -v b="\"$3\"" '$1 == b { print $2 }' "$out/runs.$1$2")
    ir=$(awk '/^summary:/ { print $2 }' "$out/qv.$1$2")
    awk -v ir="$ir" -v r="$runs" -v n="$loops" 'BEGIN { printf "%.0f", ir / (r * n) }'
  }
  # Lua: the difference between three and one timed rounds of the loop.
  lua_ir() {
    valgrind --tool=callgrind --callgrind-out-file="$out/lua.$1" lua5.4 "$here/loop.lua" "$1" >/dev/null 2>&1
    awk '/^summary:/ { print $2 }' "$out/lua.$1"
  }
  l=$(awk -v a="$(lua_ir 3)" -v b="$(lua_ir 1)" -v n="$loops" 'BEGIN { printf "%.0f", (a - b) / (2 * n) }')
  for bench in BM_InterpreterLoop:interpreter BM_CompiledLoop:compiled; do
    for m in $modes; do
      name=${m%%:*}; rest=${m#*:}
      ir=$(qv_ir "${rest%%:*}" "${rest#*:}" "${bench%%:*}")
      printf 'instructions per iteration, %s loop, %-12s %s, %s x lua\n' "${bench#*:}" "$name:" "$ir" \
        "$(awk -v a="$ir" -v b="$l" 'BEGIN { printf "%.2f", a / b }')"
    done
  done
  echo "instructions per iteration, lua 5.4:      $l"
  # The compiled loop as the run time itself runs it (qv7runtime --batch, its production
  # wiring: the message pump after every command, field refreshes through the screens): the
  # difference between runs of 200,000 and 100,000 iterations.
  cmake --build "$build" --target qv7runtime qvcompile >/dev/null
  printf '[Setup]\r\nMainMenu=N\r\n' >"$out/QELPRO7.INI"
  for n in 100000 200000; do
    printf '%s\n' "DEFINE I, N TYPE R" "DEFINE X TYPE N SIZE 15 DEC 4" "DEFINE S TYPE A SIZE 2" \
      "DEFINE T TYPE A SIZE 10" "I = 0" "N = 0" "X = 0" "S = \"AB\"" "WHILE I < $n" "I = I + 1" \
      "X = X + I * 2.5" "T = S - \"X\"" "IF T = \"ABX\" THEN N = N + 1" "ENDW" "QUIT" >"$out/L$n.SRC"
    (cd "$out" && "$build/bin/qvcompile" "L$n.SRC" >/dev/null 2>&1)
    valgrind --tool=callgrind --callgrind-out-file="$out/rt.$n" "$build/bin/qv7runtime" --batch \
      "$out" "/runprg:L$n.RUN" >/dev/null 2>&1
  done
  rt=$(awk -v a="$(awk '/^summary:/ { print $2 }' "$out/rt.100000")" \
           -v b="$(awk '/^summary:/ { print $2 }' "$out/rt.200000")" 'BEGIN { printf "%.0f", (b - a) / 100000 }')
  printf 'instructions per iteration, qv7runtime --batch: %s, %s x lua\n' "$rt" \
    "$(awk -v a="$rt" -v b="$l" 'BEGIN { printf "%.2f", a / b }')"
  rm -rf "$out"
fi
"$bin" --benchmark_filter=BM_CalcExpr 2>/dev/null | grep BM_ || true
