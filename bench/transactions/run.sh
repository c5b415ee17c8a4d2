#!/bin/sh
# 5,000 SAVEs from a compiled program run by qv7runtime --batch, with and without TRANSX
# around them, on a keyed file and an xBase table; alternating rounds, medians, the ratios.
#   bench/transactions/run.sh [build-dir] [rounds]     (default: build, 3 rounds)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-3}
cmake --build "$build" --target bench_transactions qv7runtime qvcompile >/dev/null
exec "$build/bench/transactions/bench_transactions" "$build/bin/qv7runtime" \
  "$build/bin/qvcompile" "$rounds"
